#pragma once

#include <QObject>

#include "ccustomtcpsocket.h"
#include "cdirectoutgoing.h"
#include "ctransferframereader.h"

// A direct connection this program opens to a phone (with the socket's
// connect time-out). Files are offered on it one at a time; it stays open
// until close() or until the phone ends it. Main thread only.
class CDirectFileSender : public QObject
{
    Q_OBJECT
public:
    explicit CDirectFileSender(QObject *parent = nullptr);
    ~CDirectFileSender() override;

    void connectTo(const QString &host, quint16 port);
    bool isConnected() const { return m_connected; }
    // A connection that is up, carries no offer now and is not closing.
    bool isIdle() const { return m_connected && !m_closing && !m_outgoing.isBusy(); }
    // As CDirectOutgoing::start, once connected.
    bool offerFile(const QString &seqid, const QByteArray &frame, const QString &filePath, qint64 size);
    // Ends the connection after what is queued on it.
    void close();
    // Ends it once the file under way (if any) is through; no more offers.
    // One still connecting is given up.
    void closeWhenIdle();

signals:
    // ok false: no connection (refused, time-out).
    void connected(bool ok);
    void progress(const QString &seqid, qint64 sent, qint64 total);
    void fileSent(const QString &seqid, bool ok, int status);
    // A connection that was up has ended.
    void closed();

private:
    void onReadyRead();
    void onError();

    CCustomTcpSocket m_socket;
    CTransferFrameReader m_reader;
    CDirectOutgoing m_outgoing;
    bool m_connected = false;
    bool m_ended = false;
    bool m_closing = false;
};
