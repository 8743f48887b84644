#pragma once

#include <QByteArray>

// The header segments of a JPEG (those before the first scan), for saving a
// turned picture: the EXIF orientation set to "normal" once the pixels carry
// the turn, and a new encoding given the original's metadata. Every length
// and offset read from the bytes is checked against the data it points into.
class CJpegMarkers
{
public:
    // True when an orientation tag was found and written; the bytes keep their length.
    static bool resetOrientation(QByteArray &jpeg);
    // A new encoding with the original's EXIF, ICC and comment segments in
    // place of its own; unchanged when either header is malformed.
    static QByteArray withMetadataOf(const QByteArray &encoded, const QByteArray &original);
};
