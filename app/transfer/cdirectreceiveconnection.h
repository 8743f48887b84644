#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>

#include "cdirectlimits.h"
#include "cdirectoutgoing.h"
#include "ctransferframereader.h"
#include "immessage.h"

class QTcpSocket;

// One phone's direct connection to the program: it reads the phone's
// messages, hands a "send" offer up and, once it is accepted, writes exactly
// the offered number of bytes into a part file in the download folder, which
// takes a free name there only when complete. Bytes after the file are read
// as messages again. A peer that sends junk, an oversize frame, or dribbles
// is dropped. The program may offer the phone files on it too, one at a time
// while nothing comes in. Main thread only.
class CDirectReceiveConnection : public QObject
{
    Q_OBJECT
public:
    CDirectReceiveConnection(QTcpSocket *socket, const QString &folder, const CDirectLimits &limits,
                             QObject *parent = nullptr);
    ~CDirectReceiveConnection() override;

    // Answers the offer last handed up; true when the file is now awaited.
    bool answer(const QString &guid, bool accept);
    QTcpSocket *socket() const { return m_socket; }
    // Offers the phone a file (see CDirectOutgoing); false while a file comes
    // in, an offer of the phone's awaits its answer, or one of ours is under way.
    bool offerFile(const QString &seqid, const QByteArray &frame, const QString &filePath, qint64 size);
    bool canOffer() const;
    // Ends the connection once a file coming in or going out is through;
    // the phone's offers are no longer taken.
    void closeWhenIdle();

signals:
    void offered(const IMMessage &offer);
    void fileReceived(const QString &guid, const QString &path);
    void fileFailed(const QString &guid);
    void progress(const QString &guid, qint64 done, qint64 total);
    void sendProgress(const QString &seqid, qint64 sent, qint64 total);
    void fileSent(const QString &seqid, bool ok, int status);
    void closed();

private:
    void onReadyRead();
    void readMessages();
    void handleMessage(const IMMessage &message);
    void writeFileBytes(const QByteArray &bytes);
    void finishFile();
    void drop();
    void closeIfIdle();

    QTcpSocket *m_socket;
    QString m_folder;
    CDirectLimits m_limits;
    CTransferFrameReader m_reader;
    QTimer m_deadline;
    IMMessage m_offer;
    bool m_offerOpen = false;
    QFile m_part;
    QString m_name;
    qint64 m_remaining = 0;
    qint64 m_invalidBytes = 0;
    CDirectOutgoing *m_outgoing;
    bool m_closing = false;
};
