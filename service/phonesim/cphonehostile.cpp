/*
 * Plays a misbehaving phone against a peer for tests. run picks a mode; each mode connects through
 * a CPhoneLink, misbehaves, and prints what the peer did. The exit code is 0 when the attempt
 * could be made, whatever the peer did, 1 when connecting or getting an answer failed, and 2 for
 * an unknown mode. flood and dribble share reportClose, which keeps timing from the moment sending
 * began.
 */
#include "cphonehostile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

#include "cphonelink.h"
#include "cphonesender.h"

namespace {

void say(const QString &line)
{
    // Flushed at once, so a test reading stdout through a pipe sees each line as it is printed.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool isClosed(QTcpSocket &socket)
{
    // Any state other than connected counts as closed, including a socket that is still closing.
    return socket.state() != QAbstractSocket::ConnectedState;
}

// Waits until the peer closes; prints when, or "open".
int reportClose(QTcpSocket &socket, const QElapsedTimer &since, int seconds)
{
    // Polls in 100 ms steps and discards whatever the peer sends. The limit counts from since, so
    // time spent sending already uses part of it; a caller that has used up all the seconds gets
    // its line without further waiting.
    while (!isClosed(socket) && since.elapsed() < seconds * 1000) {
        socket.waitForReadyRead(100);
        socket.readAll();
    }
    // Milliseconds are shown as seconds to one decimal: 2140 ms prints "closed after 2.1 s".
    say(isClosed(socket) ? QStringLiteral("closed after %1 s").arg(since.elapsed() / 1000.0, 0, 'f', 1)
                         : QStringLiteral("open"));
    return 0;
}

int fail(const QString &line)
{
    say(line);
    return 1;
}

} // namespace

CPhoneHostile::CPhoneHostile(const QString &host, quint16 port, const QString &account, int seconds)
    : m_host(host)
    , m_port(port)
    , m_account(account)
    , m_seconds(seconds)
{ }

int CPhoneHostile::run(const QString &mode) const
{
    if (mode == QLatin1String("oversize"))
        return flood(QByteArray(CTransferFrame::kBegin) + "{\"code\":0,\"data\":{\"file\":\""
                     + QByteArray(1024 * 1024, 'x'));
    if (mode == QLatin1String("garbage")) {
        QByteArray bytes(64 * 1024, '\0');
        // A fixed seed gives the same 64 KiB on every run.
        QRandomGenerator generator(7);
        for (char &c : bytes)
            c = char(generator.bounded(256));
        return flood(bytes.replace('&', '%'));
    }
    if (mode == QLatin1String("slowloris"))
        return dribble();
    if (mode == QLatin1String("wrong-account"))
        return wrongAccount();
    say("unknown mode " + mode);
    return 2;
}

int CPhoneHostile::flood(const QByteArray &bytes) const
{
    CPhoneLink link;
    if (!link.connectTo(m_host, m_port))
        return fail("no connection");
    QElapsedTimer since;
    since.start();
    // Sends chunks of 4096 bytes, each given up to 1 s to leave, and stops early once the peer
    // closes.
    for (int at = 0; at < bytes.size() && !isClosed(link.socket()); at += 4096) {
        link.socket().write(bytes.mid(at, 4096));
        link.socket().waitForBytesWritten(1000);
    }
    return reportClose(link.socket(), since, m_seconds);
}

int CPhoneHostile::dribble() const
{
    CPhoneLink link;
    if (!link.connectTo(m_host, m_port))
        return fail("no connection");
    IMMessage registration;
    registration.method = "register";
    registration.userfrom = registration.userto = m_account;
    const QByteArray frame = registration.toFrame(QDateTime::currentSecsSinceEpoch());
    QElapsedTimer since;
    since.start();
    // The last byte is never sent, so the message stays incomplete. The loop also stops when
    // m_seconds, counted from since, have passed.
    for (int at = 0; at < frame.size() - 1 && !isClosed(link.socket()) && since.elapsed() < m_seconds * 1000; ++at) {
        link.socket().write(frame.mid(at, 1));
        link.socket().waitForBytesWritten(1000);
        // Waiting up to 200 ms for the peer after each byte sets the pace.
        link.socket().waitForReadyRead(200);
    }
    return reportClose(link.socket(), since, m_seconds);
}

int CPhoneHostile::wrongAccount() const
{
    CPhoneLink link;
    if (!link.connectTo(m_host, m_port))
        return fail("no connection");
    IMMessage registration;
    registration.method = "register";
    registration.userfrom = registration.userto = "intruder-" + m_account;
    registration.platformfrom = CPhoneSender::kPlatformPhone;
    IMMessage answer;
    // Only the arrival of an answer matters here; its status is not looked at.
    if (!link.send(registration) || !link.waitAnswer(registration.seqid, &answer))
        return fail("no answer");
    // As the account itself, and from itself to the account.
    for (const QString &from : {m_account, registration.userfrom}) {
        IMMessage request;
        request.method = "exchange";
        request.userfrom = from;
        request.userto = m_account;
        request.platformfrom = CPhoneSender::kPlatformPhone;
        request.ipaddr = "127.0.0.1";
        request.ipport = 1;
        if (!link.send(request) || !link.waitAnswer(request.seqid, &answer))
            return fail("no answer");
        // One line per request; judging the status is left to the test.
        say(QStringLiteral("answer %1").arg(answer.status));
    }
    // Reached only when both requests were answered, whatever their status.
    return 0;
}
