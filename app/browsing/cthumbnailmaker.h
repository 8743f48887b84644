#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

// Makes the 128-pixel thumbnail of one folder item, decoding at a reduced size
// where the format allows it. Safe to run on several threads at once. The
// decode and the encoding are apart so that a worker process can decode and
// the program encode what it hands back.
class CThumbnailMaker
{
public:
    static constexpr int kThumbSide = 128;
    // A format that cannot decode reduced makes the whole picture first; larger
    // ones get no thumbnail, as several decode at once for one folder.
    static constexpr qint64 kMaxFullDecodePixels = 150 * 1000 * 1000;
    // Pictures of at most this many pixels are kept at their own size.
    static constexpr int kSmallPicture = 16384;

    enum class Outcome { Made, Unreadable, Failed };

    // Fills "w", "h", "imgdata" and "checked" of the item; an item whose
    // picture cannot be read stays unchecked. For PDF and AI files the
    // first page, fitted to the thumbnail size, is also put into documentPage;
    // AI files are rendered from a copy under appDataPath.
    static void make(QJsonObject &item, const QString &appDataPath, QImage *documentPage = nullptr);

    // The decode alone: the picture to encode (at most kSmallPicture pixels),
    // "w" and "h" set on the item for plain pictures, and the document page.
    static Outcome decode(QJsonObject &item, const QString &appDataPath, QImage *picture, QImage *documentPage);
    // The decode's picture encoded into the item ("imgdata", "checked"), or
    // the log line of a picture that could not be made.
    static void finish(QJsonObject &item, Outcome outcome, const QImage &picture);

    static bool isDocument(const QString &suffix) { return suffix == "pdf" || suffix == "ai"; }

private:
    static QImage readPicture(const QString &path, const QString &appDataPath, QJsonObject &item);
    static QImage readDocumentPage(const QString &path, const QString &suffix, const QString &appDataPath);
    static QImage readFirstPage(const QString &pdfPath, const QString &appDataPath);
};
