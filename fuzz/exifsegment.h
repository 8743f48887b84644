#pragma once

#include <QByteArray>

// The body of the first "Exif" APP1 segment when bytes are a JPEG (so whole
// pictures serve as seeds), else the bytes themselves.
QByteArray exifSegment(const QByteArray &bytes);
