#pragma once

// Library-internal interface of loading, saving, colour and format conversion;
// shared by the library's sources and the tests.

#include <QByteArray>
#include <QString>

#include "qimagemill.h"

// The lcms2 pixel type of a format, or 0 when lcms2 has none (premultiplied ones included).
uint lcms_type_for_format(QImage::Format format);
// Folder of the shipped profiles: the program's folder plus "/share/color/icc/".
QString icc_profile_dir();

// The 8-bit run-length picture file (".zrle").
bool zrle_read(const QString &fileName, QImageMill &image);
bool zrle_write(const QString &fileName, const QImageMill &image);
// Encodes the rows into buffer; the byte count, or -1 when the buffer is too small.
int Rle_Encode(const QImageMill &image, uchar *buffer, int bufferSize);
// Decodes run-length data into the rows; never writes outside the image.
// Returns false when the data ends early or does not fit the image.
bool Rle_Decode(QImageMill &image, const uchar *data, int size);

// Orientation flags of a reader (mirror 1, flip 2, rotate-90 4) applied to a big image.
void apply_transformation(QImageMill &image, int flags);

QImageMill convert_big_image(const QImageMill &source, QImage::Format format, Qt::ImageConversionFlags flags);
bool convert_big_image_inplace(QImageMill &image, QImage::Format format, Qt::ImageConversionFlags flags);

// Load refuses pictures above this many pixels before reading them (45876 squared).
const qint64 MaxLoadPixels = 2104607376LL;
