/*
 * Test helpers for the JPEG reader: one read through LvJpegHandler with an optional scaled size, a
 * painted diagonal gradient, and a swap of Qt's message handler that collects every logged message
 * until the previous handler is put back.
 */
#include "jpegtesthelpers.h"

#include <QLinearGradient>
#include <QPainter>

#include "lvjpeghandler.h"

namespace {
QStringList g_log;
QtMessageHandler g_previous = nullptr;

void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_log << message;
}
} // namespace

namespace JpegTest {

Read readWith(QIODevice *device, const QSize &scaled)
{
    LvJpegHandler handler;
    handler.setDevice(device);
    // An invalid size, such as a default QSize, leaves the handler's unscaled read.
    if (scaled.isValid())
        handler.setOption(QImageIOHandler::ScaledSize, scaled);
    Read read;
    read.ok = handler.read(&read.image);
    return read;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(230, 40, 90));
    gradient.setColorAt(1, QColor(20, 160, 240));
    painter.fillRect(image.rect(), gradient);
    return image;
}

void startCatchingLog()
{
    g_log.clear();
    g_previous = qInstallMessageHandler(keepLog);
}

QStringList stopCatchingLog()
{
    qInstallMessageHandler(g_previous);
    return g_log;
}

} // namespace JpegTest
