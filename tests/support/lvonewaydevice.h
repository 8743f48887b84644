#pragma once

#include <QIODevice>
#include <memory>

// Bytes that can be read once, front to back, as from a pipe: a reader given
// one cannot seek back or learn the size ahead.
class LvOneWayDevice : public QIODevice
{
public:
    explicit LvOneWayDevice(const QByteArray &bytes);
    bool isSequential() const override;
    qint64 bytesAvailable() const override;

    // The bytes opened for reading, in a seekable buffer or one way.
    static std::unique_ptr<QIODevice> open(const QByteArray &bytes, bool oneWay);

protected:
    qint64 readData(char *data, qint64 size) override;
    qint64 writeData(const char *, qint64) override;

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};
