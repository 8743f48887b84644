/*
 * Builds the compressed cache document piece by piece. The constructor compresses the text up to
 * the list's opening bracket, add compresses each settled item in order, and writeTo finishes a
 * copy of the compressor with the unsettled items and the closing text. The result is
 * qCompress-shaped: the big-endian length of the whole JSON text, then a zlib stream.
 */
#include "cthumbcachestream.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QtEndian>
#include <limits>
#include <zlib.h>

namespace {
// The level the cache has always been written at (as qCompress(text, 1)):
// the Base64 PNGs gain little from more.
constexpr int kLevel = 1;
constexpr int kChunk = 64 * 1024;

// Feeds text to the compressor and appends what it gives to out.
bool compressInto(z_stream *stream, const QByteArray &text, int flush, QByteArray *out)
{
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    stream->avail_in = uInt(text.size());
    do {
        const int at = out->size();
        out->resize(at + kChunk);
        stream->next_out = reinterpret_cast<Bytef *>(out->data() + at);
        stream->avail_out = kChunk;
        const int result = deflate(stream, flush);
        out->resize(at + kChunk - int(stream->avail_out));
        if (result == Z_STREAM_ERROR)
            return false;
    } while (stream->avail_out == 0);
    return stream->avail_in == 0;
}
} // namespace

CThumbCacheStream::CThumbCacheStream(const QString &folder, int itemCount)
    : m_folder(folder)
    , m_count(itemCount)
    , m_stream(std::make_unique<z_stream>())
{
    // The document with an empty list, split where the items go.
    const QJsonObject root{{"version", "1.0"}, {"filepath", folder}, {"imagecount", itemCount}, {"list", QJsonArray()}};
    const QByteArray text = QJsonDocument(root).toJson(QJsonDocument::Compact);
    const QByteArray emptyList("\"list\":[]");
    // split lands on the ']', so head ends with '[' and the tail starts with ']'. QJsonObject
    // keeps its keys sorted, so the real key comes after filepath, and lastIndexOf cannot pick a
    // copy inside the path.
    const int split = text.lastIndexOf(emptyList) + emptyList.size() - 1;
    const QByteArray head = text.left(split);
    m_tail = text.mid(split);
    m_textBytes = head.size();
    m_ok = deflateInit(m_stream.get(), kLevel) == Z_OK;
    if (m_ok)
        m_ok = compressInto(m_stream.get(), head, Z_NO_FLUSH, &m_compressed);
}

CThumbCacheStream::~CThumbCacheStream()
{
    deflateEnd(m_stream.get());
}

QByteArray CThumbCacheStream::itemText(const QJsonObject &item, int position) const
{
    const QByteArray text = QJsonDocument(item).toJson(QJsonDocument::Compact);
    return position > 0 ? ',' + text : text;
}

void CThumbCacheStream::add(const QJsonObject &item)
{
    const QByteArray text = itemText(item, m_added++);
    m_textBytes += text.size();
    if (m_ok)
        m_ok = compressInto(m_stream.get(), text, Z_NO_FLUSH, &m_compressed);
}

bool CThumbCacheStream::writeTo(QIODevice *out, const QJsonArray &items) const
{
    // The constructor fixed imagecount in the document, so any other item count is refused.
    if (!m_ok || items.size() != m_count)
        return false;
    QByteArray rest;
    for (int position = m_added; position < m_count; ++position)
        rest += itemText(items.at(position).toObject(), position);
    rest += m_tail;
    z_stream copy;
    // Finishing a copy leaves m_stream open for further adds, which is why writeTo can be const.
    if (deflateCopy(&copy, m_stream.get()) != Z_OK)
        return false;
    QByteArray end;
    const bool compressed = compressInto(&copy, rest, Z_FINISH, &end);
    deflateEnd(&copy);
    // As qCompress: the text's length first, big-endian.
    const qint64 length = m_textBytes + rest.size();
    // The length header holds 32 bits, so a text over 4 GiB is refused.
    if (!compressed || length > std::numeric_limits<quint32>::max())
        return false;
    char header[4];
    qToBigEndian(quint32(length), header);
    return out->write(header, sizeof header) == sizeof header && out->write(m_compressed) == m_compressed.size()
        && out->write(end) == end.size();
}
