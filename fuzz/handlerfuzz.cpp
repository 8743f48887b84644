/*
 * Drives a handler over a private copy of the bytes. It asks once for the transformation and
 * format options, then reads up to four pages, moving on with jumpToNextImage. A page whose
 * reported size is invalid or over MaxFuzzPixels is skipped unread, and a read that succeeds with
 * a null picture traps.
 */
#include "handlerfuzz.h"

#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QVariant>

namespace HandlerFuzz {

namespace {

const int MaxPages = 4;

bool smallEnough(const QImageIOHandler &handler)
{
    const QSize size = handler.option(QImageIOHandler::Size).toSize();
    return size.isValid() && qint64(size.width()) * size.height() <= MaxFuzzPixels;
}

} // namespace

void readAll(QImageIOHandler &handler, const QByteArray &bytes)
{
    // A copy, because QBuffer takes a non-const array.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    handler.setDevice(&buffer);
    if (!handler.canRead())
        return;
    handler.option(QImageIOHandler::ImageTransformation);
    handler.option(QImageIOHandler::ImageFormat);
    for (int page = 0; page < MaxPages; ++page) {
        if (page > 0 && !handler.jumpToNextImage())
            return;
        if (!smallEnough(handler))
            continue;
        QImage image;
        if (handler.read(&image) && image.isNull())
            __builtin_trap();
    }
}

} // namespace HandlerFuzz
