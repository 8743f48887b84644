#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>

#include "ccustomtcpsocket.h"
#include "ctransferframereader.h"
#include "immessage.h"

// Sends one file to a phone over a direct connection: connect (with the
// socket's time-out), offer it with "send", and on the answer 200 write the
// file's bytes. The file is streamed in chunks as the socket drains, so a big
// file costs no more memory than a small one. Main thread only.
class CDirectFileSender : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnswerTimeoutMs = 30000;

    CDirectFileSender(const QString &account, const QString &filePath, QObject *parent = nullptr);

    // The offer's seqid, the transfer's guid.
    QString guid() const { return m_offer.seqid; }
    void setGuid(const QString &guid) { m_offer.seqid = guid; }
    void start(const QString &host, quint16 port);

signals:
    void connected(bool ok);
    void answered(int status);
    void progress(qint64 sent, qint64 total);
    // ok when every byte was written and the peer did not cut the connection.
    void finished(bool ok, int status);

private:
    void onConnected();
    void onReadyRead();
    void onBytesWritten();
    void onError();
    void writeNextChunk();
    void finish(bool ok);

    CCustomTcpSocket m_socket;
    CTransferFrameReader m_reader;
    QTimer m_answerTimer;
    QFile m_file;
    IMMessage m_offer;
    int m_status = 0;
    qint64 m_sent = 0;
    bool m_done = false;
    bool m_connected = false;
};
