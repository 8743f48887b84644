#pragma once

#include <QByteArray>
#include <QColorSpace>
#include <QImage>
#include <QString>

#include "cthumbnailmaker.h"

// The messages between the program and a thumbnail worker process. Each is a
// frame: its length as 4 little-endian bytes, then that many bytes. A request
// names the file and the application-data folder; a reply carries the decode's
// outcome, the size it read and the picture and document page as plain pixels,
// so the program never decodes compressed bytes a worker wrote. A reply comes
// from a process that decoded bytes of unknown origin: it is read as
// untrusted, every count checked against what a thumbnail can need.
class CThumbnailWorkerProtocol
{
public:
    static constexpr int kHeaderBytes = 4;
    // Two paths.
    static constexpr quint32 kMaxRequestBytes = 64 * 1024;
    // A thumbnail has at most this many pixels (the maker's small picture),
    // and so has a document page fitted to the thumbnail size.
    static constexpr int kMaxPixels = CThumbnailMaker::kSmallPicture;
    static constexpr int kMaxColours = 256;
    static constexpr int kMaxTexts = 256;
    // All keys and values of one picture together: a decompression bomb in a
    // PNG text chunk honestly gives megabytes, which the thumbnail keeps.
    static constexpr int kMaxTextBytes = 16 * 1024 * 1024;
    static constexpr int kMaxProfileBytes = 4 * 1024 * 1024;
    // Two pictures of the largest kind with their texts and profiles.
    static constexpr quint32 kMaxReplyBytes =
        2 * (kMaxPixels * 8 + kMaxColours * 4 + kMaxTexts * 8 + kMaxTextBytes + kMaxProfileBytes + 64) + 64;

    struct Reply
    {
        CThumbnailMaker::Outcome outcome = CThumbnailMaker::Outcome::Unreadable;
        // The size the reader gave, for pictures that are not documents or previews.
        bool hasSize = false;
        int width = 0;
        int height = 0;
        QImage picture;
        QImage documentPage;
    };

    static QByteArray frame(const QByteArray &body);
    // The body length a frame header announces, or -1 past max.
    static qint64 bodyLength(const char header[kHeaderBytes], quint32 max);

    static QByteArray request(const QString &file, const QString &appDataPath);
    static bool parseRequest(const QByteArray &body, QString *file, QString *appDataPath);

    static QByteArray reply(const Reply &reply);
    // False for a body that is not a well-formed reply within the bounds.
    static bool parseReply(const QByteArray &body, Reply *reply);

private:
    static void putImage(QByteArray &out, const QImage &image);
    static void putColorSpace(QByteArray &out, const QColorSpace &space);
};
