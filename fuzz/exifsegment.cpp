/*
 * Walks a JPEG's marker segments after the start marker and returns the first APP1 body beginning
 * "Exif\0\0", or the input unchanged if it is not a JPEG or has no such segment before the scan.
 */
#include "exifsegment.h"

QByteArray exifSegment(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xD8"))
        return bytes;
    int pos = 2;
    while (pos + 4 <= bytes.size() && uchar(bytes[pos]) == 0xFF) {
        const int marker = uchar(bytes[pos + 1]);
        const int length = uchar(bytes[pos + 2]) << 8 | uchar(bytes[pos + 3]);
        // A segment length counts its own two bytes, so a value below 2 is malformed, and the
        // start-of-scan marker ends the headers.
        if (marker == 0xDA || length < 2)
            break;
        const QByteArray body = bytes.mid(pos + 4, length - 2);
        if (marker == 0xE1 && body.startsWith(QByteArray("Exif\0\0", 6)))
            return body;
        pos += 2 + length;
    }
    return bytes;
}
