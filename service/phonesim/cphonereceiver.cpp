/*
 * Runs the phone's receiving side on the Qt event loop. start opens a listening server and, when a
 * relay host is given, connects and registers there. Relay frames are parsed in onRelayReadyRead
 * and answered in onRelayMessage. Each direct connection gets its own Incoming record, whose frame
 * reader looks for a send offer. Once an offer is accepted, raw bytes go into a .part file until
 * the offered size is reached. Each received file, and each answered relay send, goes through
 * finished, which ends the event loop once count is reached.
 */
#include "cphonereceiver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>

#include "cphonefiles.h"
#include "cphonesender.h"
#include "cphoneservice.h"

namespace {

// Each line is flushed at once so that a process reading stdout sees it as it is printed.
void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

CPhoneReceiver::CPhoneReceiver(const Options &options)
    : m_options(options)
{
    connect(&m_server, &QTcpServer::newConnection, this, &CPhoneReceiver::onNewConnection);
}

// The sockets go with the server member after the table of incoming files:
// their last "disconnected" must not reach this half-destroyed receiver.
CPhoneReceiver::~CPhoneReceiver()
{
    for (auto it = m_incoming.constBegin(); it != m_incoming.constEnd(); ++it) {
        it.key()->disconnect(this);
        // A half-received file is deleted, so no .part file is left behind when the receiver ends
        // mid-transfer.
        if (it.value()->file)
            it.value()->file->remove();
        delete it.value()->file;
        delete it.value();
    }
    if (m_relay)
        m_relay->disconnect(this);
}

bool CPhoneReceiver::start()
{
    // Port 0 lets the system pick a free port; it is printed so that callers can learn it.
    if (!QDir().mkpath(m_options.outDir) || !m_server.listen(QHostAddress(m_options.listenAddress), 0))
        return false;
    say(QStringLiteral("receiving on %1:%2").arg(m_options.listenAddress).arg(m_server.serverPort()));
    // Without a relay host, only direct connections are taken.
    if (m_options.relayHost.isEmpty())
        return true;
    m_relay = new QTcpSocket(this);
    connect(m_relay, &QTcpSocket::readyRead, this, &CPhoneReceiver::onRelayReadyRead);
    connect(m_relay, &QTcpSocket::disconnected, this, [] { say("relay closed"); });
    m_relay->connectToHost(m_options.relayHost, m_options.relayPort);
    if (!m_relay->waitForConnected(5000))
        return false;
    IMMessage registration;
    registration.method = "register";
    registration.userfrom = registration.userto = m_options.account;
    registration.platformfrom = CPhoneSender::kPlatformPhone;
    // The registration is written without waiting; its answer arrives later as a response and is
    // only printed by onRelayMessage.
    m_relay->write(registration.toFrame(QDateTime::currentSecsSinceEpoch()));
    return true;
}

void CPhoneReceiver::onRelayReadyRead()
{
    while (m_relay->bytesAvailable() > 0) {
        // Reading at most room() bytes keeps the reader's buffer within bounds. The outer loop
        // repeats until the socket is empty, and the inner loop drains every complete frame,
        // skipping payloads that fail to parse.
        m_relayReader.append(m_relay->read(m_relayReader.room()));
        QByteArray payload;
        IMMessage message;
        while (m_relayReader.next(&payload)) {
            if (IMMessage::parse(payload, &message))
                onRelayMessage(message);
        }
    }
}

void CPhoneReceiver::onRelayMessage(const IMMessage &message)
{
    if (message.isResponse) {
        say(QStringLiteral("%1 %2").arg(message.origmethod).arg(message.status));
        return;
    }
    // The answer starts as a 200 response to the message, sent under this process's local uid.
    IMMessage answer = IMMessage::responseTo(message, 200, IMMessage::localUid());
    if (message.method == QLatin1String("exchange")) {
        answer.status = m_options.exchangeStatus;
        answer.ipaddr = m_options.announceHost.isEmpty() ? m_options.listenAddress : m_options.announceHost;
        answer.ipport = m_options.announceHost.isEmpty() ? m_server.serverPort() : m_options.announcePort;
        say(QStringLiteral("exchange from %1 answered %2").arg(message.ipaddr).arg(answer.status));
    } else if (message.method == QLatin1String("send")) {
        say(QStringLiteral("offer %1 %2").arg(message.file, message.url));
    } else {
        // Other methods get no answer and are not counted.
        return;
    }
    // The delayed answer is written by the timer; the lambda holds its own copy of answer because
    // the local one is gone by then.
    if (message.method == QLatin1String("exchange") && m_options.answerDelayMs > 0) {
        QTimer::singleShot(m_options.answerDelayMs, this,
                           [this, answer] { m_relay->write(answer.toFrame(QDateTime::currentSecsSinceEpoch())); });
        return;
    }
    m_relay->write(answer.toFrame(QDateTime::currentSecsSinceEpoch()));
    if (message.method == QLatin1String("send")) {
        // Flushing puts the answer on the wire before the download waits in its own event loop.
        m_relay->flush();
        fetchOffered(message);
        finished();
    }
}

// An offer with a download address is fetched, as a phone would.
void CPhoneReceiver::fetchOffered(const IMMessage &offer)
{
    // Without --fetch or a url, the offer is only answered, yet it still counts towards count.
    if (!m_options.fetch || offer.url.isEmpty())
        return;
    const QString path = CPhoneFiles::freePath(m_options.outDir, offer.file);
    if (CPhoneService::download(offer.url, path, m_options.maxFileBytes))
        say(QStringLiteral("downloaded %1 %2").arg(QFileInfo(path).fileName()).arg(QFileInfo(path).size()));
    else
        say("download failed " + offer.url);
}

void CPhoneReceiver::onNewConnection()
{
    // All pending connections are taken in one call, since a single signal can stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_incoming.insert(socket, new Incoming);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onDirectReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // take removes the entry. A file still open here means the peer left before the
            // offered size arrived, so its part file is deleted.
            Incoming *incoming = m_incoming.take(socket);
            if (incoming && incoming->file) {
                incoming->file->remove();
                say("cut off " + incoming->name);
            }
            if (incoming)
                delete incoming->file;
            delete incoming;
            socket->deleteLater();
        });
    }
}

void CPhoneReceiver::onDirectReadyRead(QTcpSocket *socket)
{
    Incoming &incoming = *m_incoming.value(socket);
    while (socket->bytesAvailable() > 0) {
        // After an offer is accepted, the bytes are file content; reading only up to remaining
        // leaves anything past the file on the socket.
        if (incoming.file) {
            writeFileBytes(incoming, socket->read(incoming.remaining));
            continue;
        }
        incoming.reader.append(socket->read(incoming.reader.room()));
        QByteArray payload;
        IMMessage offer;
        // Frame parsing stops as soon as an offer opens a file, because the bytes that follow in
        // the buffer are file data.
        while (!incoming.file && incoming.reader.next(&payload)) {
            if (IMMessage::parse(payload, &offer) && !offer.isResponse && offer.method == QLatin1String("send"))
                acceptOffer(socket, incoming, offer);
        }
    }
}

void CPhoneReceiver::acceptOffer(QTcpSocket *socket, Incoming &incoming, const IMMessage &offer)
{
    // A size of 0, or one above maxFileBytes, is answered 500; the connection stays open and
    // frames are still read.
    const bool fits = offer.filesize > 0 && offer.filesize <= m_options.maxFileBytes;
    const IMMessage answer = IMMessage::responseTo(offer, fits ? 200 : 500, IMMessage::localUid());
    socket->write(answer.toFrame(QDateTime::currentSecsSinceEpoch()));
    if (!fits)
        return;
    incoming.name = CPhoneFiles::freePath(m_options.outDir, offer.file);
    // The part file takes the final name only when every byte is there.
    incoming.file = new QFile(incoming.name + ".part");
    // NewOnly fails when a file of that name already exists, which leaves the record without a
    // file.
    if (!incoming.file->open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        delete incoming.file;
        incoming.file = nullptr;
        return;
    }
    incoming.remaining = offer.filesize;
    // Bytes the reader buffered after the offer frame are the start of the file, so they are
    // written before anything new is read.
    writeFileBytes(incoming, incoming.reader.takeBuffered());
}

void CPhoneReceiver::writeFileBytes(Incoming &incoming, const QByteArray &bytes)
{
    // Only bytes up to remaining are file data. With remaining 100 and a 150-byte read, 100 bytes
    // are written and 50 are left over.
    const QByteArray part = bytes.left(int(qMin<qint64>(bytes.size(), incoming.remaining)));
    incoming.file->write(part);
    incoming.remaining -= part.size();
    if (incoming.remaining > 0)
        return;
    incoming.file->close();
    incoming.file->rename(incoming.name);
    delete incoming.file;
    incoming.file = nullptr;
    say(QStringLiteral("received %1 %2").arg(QFileInfo(incoming.name).fileName()).arg(QFileInfo(incoming.name).size()));
    // Those leftover 50 bytes go back to the frame reader, so another offer can follow on the same
    // connection.
    incoming.reader.append(bytes.mid(part.size(), incoming.reader.room()));
    finished();
}

void CPhoneReceiver::finished()
{
    // With count 3, the third completion is the one that goes on to end the process.
    if (++m_done < m_options.count)
        return;
    // The last answer must reach the relay before the process ends.
    if (m_relay && m_relay->state() == QAbstractSocket::ConnectedState) {
        m_relay->flush();
        // The loop keeps waiting, two seconds at most per step, while any bytes remain unwritten.
        while (m_relay->bytesToWrite() > 0 && m_relay->waitForBytesWritten(2000)) { }
    }
    // This ends QCoreApplication::exec in receive, which returns exit code 0.
    QCoreApplication::exit(0);
}
