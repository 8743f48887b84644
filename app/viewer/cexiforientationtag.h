#pragma once

#include <QByteArray>

// Sets the orientation tag of a JPEG's EXIF block to "normal" in place, once
// the pixels themselves carry the turn. Every offset read from the bytes is
// checked against the segment it points into.
class CExifOrientationTag
{
public:
    // True when a tag was found and written; the bytes keep their length.
    static bool resetToNormal(QByteArray &jpeg);
};
