#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

// The messages between the program and a page worker process. Each is a
// frame: its length as 4 little-endian bytes, then that many bytes. A request
// asks for one page at a resolution or for the page count; a reply carries the
// page as packed RGB rows, the count, or why there is neither. The worker
// rendered a document of unknown origin, so a reply is read as untrusted:
// every size is checked against what the page plug-in can give before the
// program allocates anything, and the rows go straight into the picture.
class CPageWorkerProtocol
{
public:
    static constexpr int kHeaderBytes = 4;
    // A document path and two numbers.
    static constexpr quint32 kMaxRequestBytes = 64 * 1024;
    // The plug-in draws at most 100 megapixels a page; its rounding of a
    // reduced resolution may add a row and a column.
    static constexpr qint64 kMaxPixels = 101000000;
    // PDF allows 14 400 points a side: 200 inches at 300 dpi is 60 000 pixels.
    static constexpr int kMaxSide = 1 << 20;
    static constexpr int kMaxPages = 1 << 20;
    static constexpr quint32 kMaxReplyBytes = quint32(9 + 3 * kMaxPixels);

    enum class Kind : char {
        Page = 'p',
        NoPage = 'e',
        Count = 'n',
        // The worker could not load the plug-in, or found no entry point in it.
        NotLoaded = 'l',
        NotResolved = 'r',
    };
    struct Request
    {
        Kind kind = Kind::Page;
        int index = 0;
        int dpi = 0;
        QString document;
    };
    struct Reply
    {
        Kind kind = Kind::NoPage;
        QImage page;
        int count = 0;
    };
    // Fills into with exactly size bytes; false when they cannot be had.
    using Reader = std::function<bool(char *into, qint64 size)>;

    static QByteArray frame(const QByteArray &body);
    // The body length a frame header announces, or -1 past max.
    static qint64 bodyLength(const char header[kHeaderBytes], quint32 max);

    static QByteArray request(const Request &request);
    static bool parseRequest(const QByteArray &body, Request *request);

    // The whole frame of a reply without pixels (all kinds but Page).
    static QByteArray replyFrame(Kind kind, int count = 0);
    // The frame header and page head that go before a page's rows.
    static QByteArray pageHead(int width, int height);
    // Reads one reply frame through read; false for anything out of bounds or
    // cut short.
    static bool readReply(const Reader &read, Reply *reply);

private:
    static bool readPage(const Reader &read, qint64 length, Reply *reply);
};
