/*
 * Helpers that let every handler answer canRead(), supportsOption() and option() the same way.
 * formatOption() calls its header function only for size, format or transformation.
 */
#include "formatoptions.h"

#include <algorithm>

#include "qimagemill.h"

bool canReadFormat(const QImageIOHandler &handler, bool holdsPicture, bool (*canRead)(QIODevice *), const char *format)
{
    // A handler that already holds a picture skips the device probe.
    if (holdsPicture || canRead(handler.device())) {
        handler.setFormat(format);
        return true;
    }
    return false;
}

bool supportsFormatOption(QImageIOHandler::ImageOption option, std::initializer_list<QImageIOHandler::ImageOption> own)
{
    return option == QImageIOHandler::SubType || option == QImageIOHandler::Gamma || option == QImageIOHandler::Size
        || option == QImageIOHandler::ImageFormat || std::find(own.begin(), own.end(), option) != own.end();
}

QVariant formatOption(QImageIOHandler::ImageOption option, float gamma, const std::function<FormatHeader()> &header)
{
    switch (option) {
    case QImageIOHandler::Gamma:
        return gamma;
    case QImageIOHandler::Size:
        return header().size;
    case QImageIOHandler::ImageFormat:
        return header().format;
    // Transformation is answered here for every handler, but supportsFormatOption() lists it only
    // when a handler passes it in own.
    case QImageIOHandler::ImageTransformation:
        return header().transformation;
    case QImageIOHandler::SubType:
        return QByteArray(QIMAGEMILL_ROW_HANDLER);
    default:
        return QVariant();
    }
}
