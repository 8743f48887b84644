/*
 * Qt plugin entry point that reports read-only support for EPS and PostScript content and creates
 * LvEpsHandler objects.
 */
#pragma once

#include <QImageIOPlugin>

class LvEpsPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "lveps.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override;
    QImageIOHandler *create(QIODevice *device, const QByteArray &format = QByteArray()) const override;
};
