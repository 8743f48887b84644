#pragma once

#include <QByteArray>
#include <functional>

#include "ctransferframe.h"

struct IMMessage;
class QIODevice;

// Cuts message payloads out of a stream of untrusted bytes. It never holds
// more than capacity() bytes: a frame longer than the limit is dropped and the
// reader looks for the next begin marker; bytes outside frames are dropped.
// Feed it at most room() bytes at a time, then take frames with next() until
// it answers false.
class CTransferFrameReader
{
public:
    explicit CTransferFrameReader(int maxPayload = CTransferFrame::kDefaultMaxPayload);

    int capacity() const { return m_maxPayload + CTransferFrame::kBeginSize + CTransferFrame::kEndSize; }
    int room() const { return capacity() - int(m_buffer.size()); }
    // False (nothing taken) when data is more than room().
    bool append(const QByteArray &data);
    // The next whole payload, or false when more bytes are needed.
    bool next(QByteArray *payload);
    // What follows the last frame taken (a direct transfer's file bytes); the
    // reader is empty afterwards.
    QByteArray takeBuffered();
    // Reads all that device has, room() at a time, and hands every payload
    // that parses as a message to handle, in order; the others are dropped.
    void readMessages(QIODevice *device, const std::function<void(const IMMessage &)> &handle);

    qint64 droppedBytes() const { return m_droppedBytes; }
    int oversizeFrames() const { return m_oversizeFrames; }

private:
    void drop(int count);

    QByteArray m_buffer;
    int m_maxPayload;
    qint64 m_droppedBytes = 0;
    int m_oversizeFrames = 0;
};
