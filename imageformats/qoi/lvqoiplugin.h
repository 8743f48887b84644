/*
 * Declares the Qt image-format plugin for QOI, loaded through Qt's handler factory interface with
 * its metadata read from lvqoi.json.
 */
#pragma once

#include <QImageIOPlugin>

class LvQoiPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "lvqoi.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
