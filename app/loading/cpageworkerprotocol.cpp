/*
 * Builds and parses the worker's frames. Requests are written by request() and frame() and read by
 * parseRequest(). Replies are written by replyFrame(), or by pageHead() followed by the rows, and
 * read by readReply() and readPage(). All integers are 32-bit little-endian.
 */
#include "cpageworkerprotocol.h"

#include <QtEndian>

namespace {
void putInt(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

qint32 intAt(const char *bytes)
{
    return qFromLittleEndian<qint32>(bytes);
}

// Request: kind, index, dpi, then the document path in UTF-8.
constexpr int kRequestHead = 9;
// Page reply: kind, width, height, then the rows.
constexpr int kPageHead = 9;
// A count reply holds the kind byte and the 4-byte count.
constexpr int kCountReply = 5;
} // namespace

QByteArray CPageWorkerProtocol::frame(const QByteArray &body)
{
    QByteArray out;
    putInt(out, qint32(body.size()));
    // Example: a 15-byte body goes out as 0F 00 00 00 followed by the body.
    return out + body;
}

qint64 CPageWorkerProtocol::bodyLength(const char header[kHeaderBytes], quint32 max)
{
    // The length is read unsigned, so a length with the top bit set is a huge value and is
    // refused, not taken as negative.
    const quint32 length = qFromLittleEndian<quint32>(header);
    return length > max ? -1 : qint64(length);
}

QByteArray CPageWorkerProtocol::request(const Request &request)
{
    QByteArray body(1, char(request.kind));
    putInt(body, request.index);
    putInt(body, request.dpi);
    // Example: page 2 at 150 dpi of "/a.pdf" is 'p', 02 00 00 00, 96 00 00 00 and the 6 path
    // bytes, a 15-byte body.
    return body + request.document.toUtf8();
}

bool CPageWorkerProtocol::parseRequest(const QByteArray &body, Request *request)
{
    if (body.size() < kRequestHead || body.size() > int(kMaxRequestBytes))
        return false;
    const Kind kind = Kind(body[0]);
    // Only request kinds are accepted here; reply kinds are refused.
    if (kind != Kind::Page && kind != Kind::Count)
        return false;
    request->kind = kind;
    request->index = intAt(body.constData() + 1);
    request->dpi = intAt(body.constData() + 5);
    request->document = QString::fromUtf8(body.mid(kRequestHead));
    // An empty path is refused, so the worker never opens a document without a name.
    return !request->document.isEmpty();
}

QByteArray CPageWorkerProtocol::replyFrame(Kind kind, int count)
{
    QByteArray body(1, char(kind));
    if (kind == Kind::Count)
        putInt(body, count);
    return frame(body);
}

QByteArray CPageWorkerProtocol::pageHead(int width, int height)
{
    QByteArray out;
    // Example: a 100 × 50 page announces 9 + 15 000 = 15 009 bytes.
    putInt(out, qint32(kPageHead + qint64(width) * height * 3));
    out.append(char(Kind::Page));
    putInt(out, width);
    putInt(out, height);
    return out;
}

bool CPageWorkerProtocol::readReply(const Reader &read, Reply *reply)
{
    char header[kHeaderBytes];
    if (!read(header, kHeaderBytes))
        return false;
    // kMaxReplyBytes bounds the length before any body byte is read; the -1 it gives past that
    // fails the length test below.
    const qint64 length = bodyLength(header, kMaxReplyBytes);
    char kind = 0;
    if (length < 1 || !read(&kind, 1))
        return false;
    *reply = Reply();
    reply->kind = Kind(kind);
    switch (reply->kind) {
    case Kind::Page:
        return readPage(read, length, reply);
    case Kind::Count: {
        char count[4];
        if (length != kCountReply || !read(count, 4))
            return false;
        reply->count = intAt(count);
        // The count must also be in range, even when its length is right.
        return reply->count >= 0 && reply->count <= kMaxPages;
    }
    case Kind::NoPage:
    case Kind::NotLoaded:
    case Kind::NotResolved:
        // These kinds carry no data beyond the kind byte.
        return length == 1;
    }
    // An unknown kind byte fails.
    return false;
}

// The size is checked against the body's length and the page bounds before
// the picture is made; each row is read into it as it comes.
bool CPageWorkerProtocol::readPage(const Reader &read, qint64 length, Reply *reply)
{
    char size[8];
    if (length < kPageHead || !read(size, 8))
        return false;
    const qint32 width = intAt(size);
    const qint32 height = intAt(size + 4);
    // The length must equal exactly the rows announced, so neither extra nor missing bytes are
    // accepted.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || qint64(width) * height > kMaxPixels
        || length != kPageHead + qint64(width) * height * 3)
        return false;
    QImage page(width, height, QImage::Format_RGB888);
    // A picture that cannot be allocated counts as a failed reply.
    if (page.isNull())
        return false;
    for (int y = 0; y < height; ++y) {
        if (!read(reinterpret_cast<char *>(page.scanLine(y)), qint64(width) * 3))
            return false;
    }
    reply->page = page;
    return true;
}
