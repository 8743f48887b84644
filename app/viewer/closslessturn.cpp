/*
 * Saves a user's quarter-turn of a picture, either losslessly through TurboJPEG's block transforms
 * or by decoding and encoding again. Turns and mirrors are modelled as 2 × 2 integer matrices, so
 * transformFor can fold the file's EXIF orientation and the user's turn into one TurboJPEG code.
 * saveLossless reads the file, transforms it with that code, resets the orientation tag and writes
 * it, and answers NeedsReencode when that route is closed. saveReencoded is the fallback; both
 * write through writeFile.
 */
#include "closslessturn.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTransform>
#include <turbojpeg.h>

#include "cjpegmarkers.h"
#include "exifreader.h"
#include "shell/kslog.h"

namespace {
// A quarter-turn or mirror as the 2 × 2 matrix it applies to (x right, y down).
struct Move
{
    // Maps the point (x, y) to (a x + b y, c x + d y).
    int a, b, c, d;
    bool operator==(const Move &o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
    // Plain matrix product: (p * q) applied to a point applies q first, then p.
    Move operator*(const Move &o) const
    {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d};
    }
};

// TurboJPEG's transforms; an EXIF orientation o asks for kMoves[kOrientationMove[o]].
const struct
{
    int code;
    Move move;
} kMoves[] = {
    {TJXOP_NONE, {1, 0, 0, 1}},      {TJXOP_HFLIP, {-1, 0, 0, 1}},       {TJXOP_VFLIP, {1, 0, 0, -1}},
    {TJXOP_TRANSPOSE, {0, 1, 1, 0}}, {TJXOP_TRANSVERSE, {0, -1, -1, 0}}, {TJXOP_ROT90, {0, -1, 1, 0}},
    {TJXOP_ROT180, {-1, 0, 0, -1}},  {TJXOP_ROT270, {0, 1, -1, 0}},
};
// Indexed by the EXIF orientation itself, so entry 0 is padding and entry 1 is the identity.
const int kOrientationCode[] = {TJXOP_NONE,      TJXOP_NONE,  TJXOP_HFLIP,      TJXOP_ROT180, TJXOP_VFLIP,
                                TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};

Move moveOf(int code)
{
    for (const auto &entry : kMoves) {
        if (entry.code == code)
            return entry.move;
    }
    // An unknown code counts as no move.
    return kMoves[0].move;
}

int quarterTurns(int turn)
{
    // Divides toward zero, then wraps into 0…3: -90 gives (-1 % 4 + 4) % 4 = 3, and 450 gives 1.
    return ((turn / 90) % 4 + 4) % 4;
}

bool isJpeg(const QByteArray &bytes)
{
    // Only the SOI marker is checked; other formats go the re-encode way.
    return bytes.size() > 3 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xD8;
}

} // namespace

int CLosslessTurn::transformFor(int orientation, int turn)
{
    // Example: orientation 6 maps to ROT90, and a turn of 90 adds another ROT90; the product {-1,
    // 0, 0, -1} is found as ROT180.
    const int code = orientation >= 1 && orientation <= 8 ? kOrientationCode[orientation] : TJXOP_NONE;
    Move total = moveOf(code);
    // Each turn multiplies on the left, so it applies after the orientation and any earlier turn.
    for (int i = 0; i < quarterTurns(turn); ++i)
        total = moveOf(TJXOP_ROT90) * total;
    for (const auto &entry : kMoves) {
        if (entry.move == total)
            return entry.code;
    }
    return TJXOP_NONE;
}

QByteArray CLosslessTurn::transformJpeg(const QByteArray &jpeg, int transform)
{
    tjhandle handle = tjInitTransform();
    if (!handle)
        return {};
    tjtransform move{};
    move.op = transform;
    // Partial edge blocks cannot move without loss: refuse instead of trimming.
    move.options = TJXOPT_PERFECT;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    // One transform and no flags; TurboJPEG allocates out, and its bytes are copied into result
    // before tjFree releases them.
    const int failed = tjTransform(handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                                   static_cast<unsigned long>(jpeg.size()), 1, &out, &outSize, &move, 0);
    QByteArray result;
    if (!failed && out)
        result = QByteArray(reinterpret_cast<const char *>(out), int(outSize));
    else
        KSLog::write(QStringLiteral("lossless turn refused: ") + QString::fromUtf8(tjGetErrorStr2(handle)));
    tjFree(out);
    tjDestroy(handle);
    return result;
}

CLosslessTurn::Result CLosslessTurn::saveLossless(const QString &path, int turn, bool withOrientation)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failed;
    const QByteArray original = file.readAll();
    file.close();
    if (!isJpeg(original))
        return NeedsReencode;
    ExifReader exif;
    // Without the setting or readable EXIF, the orientation counts as 1, so only the user's turn
    // applies.
    const int orientation = withOrientation && exif.readJpegInfo(path) ? exif.getInfo().orientation : 1;
    // With no move and orientation 1, the file is left unwritten and counts as saved.
    const int transform = transformFor(orientation, turn);
    // A turn that undoes the orientation still has the tag to reset.
    if (transform == TJXOP_NONE && orientation == 1)
        return Saved;
    QByteArray turned = transformJpeg(original, transform);
    // Empty when TurboJPEG refused, e.g. partial edge blocks under TJXOPT_PERFECT; the caller then
    // decides on a re-encode.
    if (turned.isEmpty())
        return NeedsReencode;
    // The pixels now carry the orientation, so the tag must read normal, or a viewer would apply
    // it a second time.
    if (withOrientation)
        CJpegMarkers::resetOrientation(turned);
    return writeFile(path, turned) ? Saved : Failed;
}

bool CLosslessTurn::saveReencoded(const QString &path, int turn, bool withOrientation, int quality)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = file.readAll();
    file.close();
    QBuffer source;
    source.setData(original);
    QImageReader reader(&source);
    // With auto-transform, the decoded pixels already carry the EXIF orientation, so the rotation
    // below adds only the user's turn.
    reader.setAutoTransform(withOrientation);
    // Taken before decoding; the writer encodes in this same format.
    const QByteArray format = reader.format();
    const QImage picture = reader.read();
    if (picture.isNull())
        return false;
    const QImage turned = picture.transformed(QTransform().rotate(quarterTurns(turn) * 90));
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    writer.setQuality(quality);
    if (!writer.write(turned))
        return false;
    QByteArray bytes = encoded.data();
    // The Qt encoder writes its own header, so the original's EXIF, ICC and comments are spliced
    // in, and the tag is reset when the pixels already include it.
    if (isJpeg(original) && isJpeg(bytes)) {
        bytes = CJpegMarkers::withMetadataOf(bytes, original);
        if (withOrientation)
            CJpegMarkers::resetOrientation(bytes);
    }
    return writeFile(path, bytes);
}

bool CLosslessTurn::writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // The old file is replaced only when every byte is written and commit succeeds; an uncommitted
    // QSaveFile leaves it untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
