/*
 * Drives the phone's sending side with blocking calls on a CPhoneLink. sendDirect offers the file
 * in a send message and waits for the answer with that seqid. It then streams the file as raw
 * bytes in 256 KiB chunks. When receiveBack set a count, it takes that many files back on the same
 * connection. sendThroughRelay registers the account, then sends either a send offer carrying a
 * download url, or an exchange whose answer gives the PC's address for sendDirect. Failures return
 * 1, and local file problems return 2.
 */
#include "cphonesender.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <limits>

#include "cphonefiles.h"

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;
constexpr qint64 kMaxReceiveBytes = 512 * 1024 * 1024;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int fail(const QString &line, int code = 1)
{
    say(line);
    return code;
}

} // namespace

CPhoneSender::CPhoneSender(const QString &account, const QString &filePath)
    : m_account(account)
    , m_filePath(filePath)
{ }

int CPhoneSender::sendDirect(const QString &host, quint16 port) const
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read " + m_filePath, 2);
    // The message's filesize is a qint32, so a larger file cannot be described.
    if (file.size() > std::numeric_limits<qint32>::max())
        return fail("too big for a send message", 2);
    CPhoneLink link;
    if (!link.connectTo(host, port))
        return fail("no connection");
    IMMessage offer;
    offer.method = "send";
    offer.userfrom = offer.userto = m_account;
    offer.platformfrom = kPlatformPhone;
    offer.platformto = IMMessage::kPlatformPC;
    offer.file = QFileInfo(m_filePath).fileName();
    offer.filesize = qint32(file.size());
    offer.filedesc = "Image file";
    IMMessage answer;
    // waitAnswer skips any other messages until the answer to this seqid arrives.
    if (!link.send(offer) || !link.waitAnswer(offer.seqid, &answer))
        return fail("no answer");
    say(QStringLiteral("answer %1").arg(answer.status));
    // Any status other than 200 ends with 1, before a single byte of the file is sent.
    if (answer.status != 200)
        return 1;
    // Streamed: big files never sit in memory whole.
    qint64 sent = 0;
    // The loop reads until read returns nothing, adding each chunk's size to sent only after that
    // chunk was written.
    for (QByteArray chunk; !(chunk = file.read(kChunkBytes)).isEmpty(); sent += chunk.size()) {
        if (!link.writeRaw(chunk))
            return fail("cut off");
    }
    // A short total means the file shrank or a read failed, so the PC got fewer bytes than were
    // offered.
    if (sent != offer.filesize)
        return fail("cannot read " + m_filePath, 2);
    say(QStringLiteral("sent %1").arg(sent));
    const int code = takeOffers(link);
    link.socket().disconnectFromHost();
    return code;
}

void CPhoneSender::receiveBack(const QString &outDir, int count)
{
    m_backDir = outDir;
    m_backCount = count;
}

int CPhoneSender::takeOffers(CPhoneLink &link) const
{
    // With a count of 0, no offers are waited for and the result is 0.
    for (int n = 0; n < m_backCount; ++n) {
        IMMessage offer;
        do {
            // Waits up to 60 seconds for each message; responses and methods other than send are
            // skipped.
            if (!link.wait(&offer, 60000))
                return fail("no offer");
        } while (offer.isResponse || offer.method != QLatin1String("send"));
        say(QStringLiteral("offer %1 %2").arg(offer.file).arg(offer.filesize));
        if (!takeFile(link, offer))
            return fail("cut off");
    }
    return 0;
}

bool CPhoneSender::takeFile(CPhoneLink &link, const IMMessage &offer) const
{
    // Sizes from 0 to 512 MiB are accepted. An offer that does not fit is answered 500, and false
    // then ends takeOffers.
    const bool fits = offer.filesize >= 0 && offer.filesize <= kMaxReceiveBytes;
    if (!link.send(IMMessage::responseTo(offer, fits ? 200 : 500, IMMessage::localUid())) || !fits)
        return fits;
    const QString path = CPhoneFiles::freePath(m_backDir, offer.file);
    // The part file takes the final name only when every byte is there.
    QFile part(path + ".part");
    if (!part.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        return false;
    for (qint64 left = offer.filesize; left > 0;) {
        // Reading at most what is left keeps any bytes after the file in the link for the next
        // offer. An empty chunk means nothing arrived within readRaw's wait.
        const QByteArray chunk = link.readRaw(qMin(left, kChunkBytes));
        if (chunk.isEmpty() || part.write(chunk) != chunk.size()) {
            part.remove();
            return false;
        }
        left -= chunk.size();
    }
    part.close();
    if (!part.rename(path))
        return false;
    say(QStringLiteral("received %1 %2").arg(QFileInfo(path).fileName()).arg(QFileInfo(path).size()));
    return true;
}

int CPhoneSender::sendThroughRelay(const QString &relayHost, quint16 relayPort, const QString &url) const
{
    CPhoneLink link;
    if (!link.connectTo(relayHost, relayPort))
        return fail("no connection");
    IMMessage registration;
    registration.method = "register";
    registration.userfrom = registration.userto = m_account;
    registration.platformfrom = kPlatformPhone;
    IMMessage answer;
    if (!link.send(registration) || !link.waitAnswer(registration.seqid, &answer))
        return fail("no answer");
    say(QStringLiteral("register %1").arg(answer.status));
    IMMessage request;
    request.userfrom = request.userto = m_account;
    request.platformfrom = kPlatformPhone;
    // An empty url chooses exchange. The request carries the link's local address, and the
    // answer's ipaddr and ipport are where sendDirect then connects.
    if (url.isEmpty()) {
        request.method = "exchange";
        request.ipaddr = link.socket().localAddress().toString();
        request.ipport = link.socket().localPort();
    } else {
        request.method = "send";
        request.file = QFileInfo(m_filePath).fileName();
        request.filesize = qint32(QFileInfo(m_filePath).size());
        request.filedesc = "Image file";
        request.url = url;
    }
    if (!link.send(request) || !link.waitAnswer(request.seqid, &answer))
        return fail("no answer");
    say(QStringLiteral("%1 %2").arg(url.isEmpty() ? "exchange" : "answer").arg(answer.status));
    if (answer.status != 200)
        return 1;
    // An offer through the relay with a url ends at 0 once it is answered 200; no file bytes go
    // over the relay.
    return url.isEmpty() ? sendDirect(answer.ipaddr, answer.ipport) : 0;
}
