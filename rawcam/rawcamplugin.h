#pragma once

#include <QImageIOPlugin>

// Camera RAW decoding for the image reader. Registered now so the program folder
// carries it; it claims no device until the RAW decoder lands.
class RawcamPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "rawcam.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
