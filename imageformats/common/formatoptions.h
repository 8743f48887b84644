#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>
#include <QVariant>
#include <functional>
#include <initializer_list>

// What a handler's header says of its picture; the defaults where it cannot be read.
struct FormatHeader
{
    QSize size;
    QImage::Format format = QImage::Format_Invalid;
    int transformation = 0;
};

// A handler's canRead(): true while it holds a picture or when the device starts like one of its files (canRead);
// it then names its format, as the toolkit's handlers do.
bool canReadFormat(const QImageIOHandler &handler, bool holdsPicture, bool (*canRead)(QIODevice *), const char *format);

// Every handler supports SubType, Gamma, Size and ImageFormat; own are the options it adds.
bool supportsFormatOption(QImageIOHandler::ImageOption option, std::initializer_list<QImageIOHandler::ImageOption> own);

// The options every handler answers alike: it names itself a row handler, gives back its gamma (a write told a gamma
// above 9 counts its bytes only) and tells size, format and transformation from its header, which is read only when
// one of those is asked for. Null for any other option.
QVariant formatOption(QImageIOHandler::ImageOption option, float gamma, const std::function<FormatHeader()> &header);
