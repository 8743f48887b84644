#pragma once

#include <QByteArray>
#include <QString>

// Saving a picture the user turned in the view. A JPEG is turned without
// decoding: TurboJPEG moves its DCT blocks, the EXIF orientation the view
// applied is folded into the same move and reset to "normal", and every other
// marker (EXIF, ICC profile, comments) is copied. A JPEG whose edge blocks
// would not survive the move, and every other format, can only be re-encoded;
// the caller asks the user first. Files are replaced through QSaveFile.
class CLosslessTurn
{
public:
    enum Result { Saved, NeedsReencode, Failed };

    // turn: the user's turn, clockwise degrees (a multiple of 90, negative
    // allowed); withOrientation: the view applied the file's EXIF orientation.
    static Result saveLossless(const QString &path, int turn, bool withOrientation);
    // Decodes, turns and encodes again in the file's format at quality (-1: the
    // writer's default); a JPEG keeps its markers, its orientation reset.
    static bool saveReencoded(const QString &path, int turn, bool withOrientation, int quality);

    // The one move (a TurboJPEG transform code) that first applies an EXIF
    // orientation (1…8; anything else counts as 1) and then turns clockwise.
    static int transformFor(int orientation, int turn);
    // The transformed JPEG, or empty when it cannot be done without loss.
    static QByteArray transformJpeg(const QByteArray &jpeg, int transform);

private:
    static bool writeFile(const QString &path, const QByteArray &bytes);
};
