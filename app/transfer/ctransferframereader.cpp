#include "ctransferframereader.h"

#include <QIODevice>

#include "immessage.h"

CTransferFrameReader::CTransferFrameReader(int maxPayload)
    : m_maxPayload(maxPayload)
{ }

bool CTransferFrameReader::append(const QByteArray &data)
{
    if (data.size() > room())
        return false;
    m_buffer.append(data);
    return true;
}

bool CTransferFrameReader::next(QByteArray *payload)
{
    const QByteArray begin = QByteArray::fromRawData(CTransferFrame::kBegin, CTransferFrame::kBeginSize);
    const QByteArray end = QByteArray::fromRawData(CTransferFrame::kEnd, CTransferFrame::kEndSize);
    for (;;) {
        const int at = m_buffer.indexOf(begin);
        if (at < 0) {
            // Keeps what may be the start of a marker cut by the read.
            drop(qMax(0, int(m_buffer.size()) - (CTransferFrame::kBeginSize - 1)));
            return false;
        }
        drop(at);
        const int endAt = m_buffer.indexOf(end, CTransferFrame::kBeginSize);
        if (endAt < 0) {
            // A full buffer holds no end marker of a payload within the limit.
            if (m_buffer.size() < capacity())
                return false;
            // Too long to be a message: resynchronise on a later begin marker.
            ++m_oversizeFrames;
            drop(CTransferFrame::kBeginSize);
            continue;
        }
        // A begin marker inside means the earlier frame was cut: the later one counts.
        const int lastBegin = m_buffer.lastIndexOf(begin, endAt - CTransferFrame::kBeginSize);
        if (lastBegin > 0) {
            drop(lastBegin);
            continue;
        }
        const int size = endAt - CTransferFrame::kBeginSize;
        if (size > m_maxPayload) {
            ++m_oversizeFrames;
            drop(endAt + CTransferFrame::kEndSize);
            continue;
        }
        *payload = m_buffer.mid(CTransferFrame::kBeginSize, size);
        m_buffer.remove(0, endAt + CTransferFrame::kEndSize);
        return true;
    }
}

QByteArray CTransferFrameReader::takeBuffered()
{
    QByteArray rest;
    rest.swap(m_buffer);
    return rest;
}

void CTransferFrameReader::drop(int count)
{
    if (count <= 0)
        return;
    m_droppedBytes += count;
    m_buffer.remove(0, count);
}

void CTransferFrameReader::readMessages(QIODevice *device, const std::function<void(const IMMessage &)> &handle)
{
    while (device->bytesAvailable() > 0) {
        append(device->read(room()));
        QByteArray payload;
        IMMessage message{IMMessage::Blank()};
        while (next(&payload))
            if (IMMessage::parse(payload, &message))
                handle(message);
    }
}
