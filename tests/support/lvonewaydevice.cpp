/*
 * Serves a byte array through QIODevice either as a sequential, read-only stream that advances
 * m_at as it is read, or as a seekable QBuffer.
 */
#include "lvonewaydevice.h"

#include <QBuffer>
#include <cstring>

LvOneWayDevice::LvOneWayDevice(const QByteArray &bytes)
    : m_bytes(bytes)
{ }

bool LvOneWayDevice::isSequential() const
{
    return true;
}

qint64 LvOneWayDevice::bytesAvailable() const
{
    // Adds the bytes QIODevice has already buffered, so a reader sees the true remainder.
    return m_bytes.size() - m_at + QIODevice::bytesAvailable();
}

std::unique_ptr<QIODevice> LvOneWayDevice::open(const QByteArray &bytes, bool oneWay)
{
    std::unique_ptr<QIODevice> device;
    if (oneWay) {
        device.reset(new LvOneWayDevice(bytes));
    } else {
        auto *buffer = new QBuffer;
        buffer->setData(bytes);
        device.reset(buffer);
    }
    device->open(QIODevice::ReadOnly);
    return device;
}

qint64 LvOneWayDevice::readData(char *data, qint64 size)
{
    const qint64 count = qMin(size, m_bytes.size() - m_at);
    memcpy(data, m_bytes.constData() + m_at, size_t(count));
    m_at += count;
    return count;
}

qint64 LvOneWayDevice::writeData(const char *, qint64)
{
    return -1;
}
