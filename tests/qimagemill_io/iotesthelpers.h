#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "qimagemill.h"

namespace IoTest {
// Puts our plug-ins first, as the program does, and the shipped colour profiles
// where the library looks for them (beside the running program).
void setUpProgramFolder();
QString testFile(const QString &relative);
// A plain copy of any image, big ones included.
QImage plain(const QImageMill &image);
// Largest difference of any channel between two ARGB32 pictures of one size, or 256.
int maxDifference(const QImage &a, const QImage &b);
double meanDifference(const QImage &a, const QImage &b);
// ImageMagick's decode of file (after its arguments) as ARGB32, or a null image.
QImage magick(const QString &file, const QStringList &arguments);
}
