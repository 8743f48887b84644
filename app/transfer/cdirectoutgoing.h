#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>

#include "immessage.h"

class QTcpSocket;

// One file this program offers a phone on a direct connection: the "send"
// frame is written, the phone's answer awaited, and on 200 the file's bytes
// follow raw, a chunk at a time as the socket drains, so a big file costs no
// more memory than a small one. The connection's owner hands it the answers
// it reads. Main thread only.
class CDirectOutgoing : public QObject
{
    Q_OBJECT
public:
    static constexpr int kAnswerTimeoutMs = 30000;

    explicit CDirectOutgoing(QTcpSocket *socket, QObject *parent = nullptr);

    // Offers the first size bytes of filePath under seqid with frame (whose
    // filesize is size); false when an offer is still under way or the file
    // cannot be read.
    bool start(const QString &seqid, const QByteArray &frame, const QString &filePath, qint64 size);
    bool isBusy() const { return !m_seqid.isEmpty(); }
    // True when message is the answer to the offer (it is then taken).
    bool takeAnswer(const IMMessage &message);
    // The connection ended: a file not wholly written has failed.
    void connectionLost();

signals:
    void progress(const QString &seqid, qint64 sent, qint64 total);
    // ok when the phone took the offer and every byte was written.
    void finished(const QString &seqid, bool ok, int status);

private:
    void writeNextChunk();
    void finish(bool ok);

    QTcpSocket *m_socket;
    QTimer m_answerTimer;
    QFile m_file;
    QString m_seqid;
    qint64 m_size = 0;
    qint64 m_sent = 0;
    int m_status = 0;
};
