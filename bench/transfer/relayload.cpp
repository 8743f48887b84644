/*
 * Simulates relay clients, one PC per account and many phones, from a single thread with
 * nonblocking sockets on one epoll set. connectAll connects and registers the clients in batches;
 * run then has every phone keep one "send" offer on its way, each PC answers the offers it gets,
 * and each answer makes its phone record the latency and send the next offer. pump is the loop
 * every phase waits in, and onEvent, onReadable and onPayload are the path each event takes. The
 * first error kept by fail stops every later pump, and frames are built once with a placeholder
 * seqid that is patched for each message.
 */
#include "relayload.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "immessage.h"

namespace {

// Platform sent by phones in their register and offers; PCs send IMMessage::kPlatformPC.
constexpr int kPlatformPhone = 2;
// Same length as every seqid sendOffer makes (36 characters), so patching it in with replace keeps
// a frame's other bytes in place.
const QByteArray kPlaceholder = "00000000-0000-4000-8000-000000000000";

// One clock started on first use; sentNs, m_countFromNs and the end of a run all read it, so they
// compare directly.
QElapsedTimer &benchClock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

// The text of a string member of an indented message, found by its key.
QByteArray member(const QByteArray &payload, const char *key)
{
    // Relies on the indented form with one space after the colon, for example "seqid": "…"; gives
    // empty when the key or the closing quote is missing, and does no unescaping.
    const QByteArray marker = QByteArray("\"") + key + "\": \"";
    const int from = payload.indexOf(marker);
    if (from < 0)
        return QByteArray();
    const int start = from + marker.size();
    const int end = payload.indexOf('"', start);
    return end < 0 ? QByteArray() : payload.mid(start, end - start);
}

QByteArray frameOf(const IMMessage &message)
{
    return message.toFrame(QDateTime::currentSecsSinceEpoch());
}

} // namespace

LvRelayLoad::LvRelayLoad(int accounts, int phones)
    : m_accounts(accounts)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
{
    // The first accounts indices are the PCs, one per account; phones go round the accounts, so
    // with 100 accounts phones 100, 101 and 200 belong to accounts 0, 1 and 0.
    for (int i = 0; i < accounts + phones; ++i) {
        auto client = std::make_unique<Client>();
        client->index = i;
        client->pc = i < accounts;
        client->account = client->pc ? i : (i - accounts) % accounts;
        m_clients.push_back(std::move(client));
    }
}

LvRelayLoad::~LvRelayLoad()
{
    for (const auto &client : m_clients)
        if (client->fd >= 0)
            ::close(client->fd);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

QByteArray LvRelayLoad::account(int index)
{
    return "bench-" + QByteArray::number(index) + "@example.com";
}

bool LvRelayLoad::connectAll(quint16 pcPort, quint16 phonePort, QString *error)
{
    // In batches of PCs or of phones: the relay's listen backlog is short.
    const int count = int(m_clients.size());
    for (int first = 0; first < count;) {
        // Batches of at most 100 that never cross from PCs to phones: with 150 accounts they are
        // [0,100) and [100,150) on pcPort, then [150,250) and so on on phonePort.
        const int last = qMin(first + 100, first < m_accounts ? m_accounts : count);
        if (!connectRange(first, last, first < m_accounts ? pcPort : phonePort, error))
            return false;
        first = last;
    }
    return true;
}

bool LvRelayLoad::connectRange(int first, int last, quint16 port, QString *error)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = first; i < last; ++i) {
        Client &client = *m_clients[size_t(i)];
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The simulated clients add no delay of their own.
        const int one = 1;
        setsockopt(client.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event event = {};
        // EPOLLOUT is watched from the start because the first writable event is how onEvent
        // learns the nonblocking connect has completed.
        event.events = EPOLLIN | EPOLLOUT;
        // The client's index, which pump uses to find it in m_clients.
        event.data.u32 = quint32(i);
        // A nonblocking connect normally returns EINPROGRESS; only other failures end the batch.
        if (client.fd < 0 || epoll_ctl(m_epoll, EPOLL_CTL_ADD, client.fd, &event) != 0
            || (::connect(client.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
                && errno != EINPROGRESS)) {
            *error = QStringLiteral("client %1 cannot connect: %2").arg(i).arg(qt_error_string(errno));
            return false;
        }
    }
    // Builds a predicate that is true once every client of this batch has the given flag set.
    const auto all = [&](bool Client::*flag) {
        return [this, first, last, flag] {
            for (int i = first; i < last; ++i)
                if (!(m_clients[size_t(i)].get()->*flag))
                    return false;
            return true;
        };
    };
    if (!pump(all(&Client::connected), 10000)) {
        *error = QStringLiteral("clients %1-%2 could not connect %3").arg(first).arg(last).arg(m_result.error);
        return false;
    }
    // Registers go out only after the whole batch is connected; onPayload sets registered when a
    // 200 answer to the register arrives.
    for (int i = first; i < last; ++i) {
        Client &client = *m_clients[size_t(i)];
        IMMessage registration;
        registration.method = "register";
        registration.userfrom = registration.userto = account(client.account);
        registration.platformfrom = client.pc ? IMMessage::kPlatformPC : kPlatformPhone;
        registration.uidfrom = QStringLiteral("BENCH-%1").arg(i);
        write(client, frameOf(registration));
    }
    if (!pump(all(&Client::registered), 10000)) {
        *error = QStringLiteral("clients %1-%2 not registered %3").arg(first).arg(last).arg(m_result.error);
        return false;
    }
    return true;
}

// The 20 ms epoll wait lets done, the error and the timeout be checked even when no event comes.
// True only when done holds without any error.
bool LvRelayLoad::pump(const std::function<bool()> &done, qint64 timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    epoll_event events[256];
    while (!done()) {
        if (!m_result.error.isEmpty() || timer.elapsed() > timeoutMs)
            return false;
        const int n = epoll_wait(m_epoll, events, 256, 20);
        for (int i = 0; i < n; ++i)
            onEvent(*m_clients[events[i].data.u32], events[i].events);
    }
    return m_result.error.isEmpty();
}

void LvRelayLoad::onEvent(Client &client, quint32 events)
{
    // A hangup or error on any one client fails the whole load.
    if (events & (EPOLLERR | EPOLLHUP))
        return fail(QStringLiteral("the relay closed client %1").arg(client.index));
    // The first writable event only marks the connect done; write watching is switched off so the
    // level-triggered EPOLLOUT does not fire on every wait.
    if ((events & EPOLLOUT) && !client.connected) {
        client.connected = true;
        watchWrites(client, false);
    } else if (events & EPOLLOUT) {
        // A later EPOLLOUT is watched only while bytes are queued; the queue is emptied first so
        // that write() sends them rather than appending them behind themselves.
        const QByteArray rest = client.unsent;
        client.unsent.clear();
        watchWrites(client, false);
        write(client, rest);
    }
    if (events & EPOLLIN)
        onReadable(client);
}

void LvRelayLoad::onReadable(Client &client)
{
    char buffer[65536];
    for (;;) {
        // Reads until read() returns a negative value (EAGAIN once the socket is drained), taking
        // no more than the reader reports room for.
        const ssize_t n = ::read(client.fd, buffer, size_t(qMin(client.reader.room(), int(sizeof buffer))));
        if (n == 0)
            return fail(QStringLiteral("the relay closed client %1").arg(client.index));
        if (n < 0)
            return;
        client.reader.append(QByteArray::fromRawData(buffer, int(n)));
        QByteArray payload;
        // Every complete payload in the reader is handled before the next read.
        while (client.reader.next(&payload))
            onPayload(client, payload);
    }
}

void LvRelayLoad::write(Client &client, const QByteArray &bytes)
{
    // While bytes are queued, new ones go behind them, so frames leave in order.
    if (!client.unsent.isEmpty()) {
        client.unsent += bytes;
        return;
    }
    const ssize_t n = ::write(client.fd, bytes.constData(), size_t(bytes.size()));
    // A failed write counts as nothing taken; the rest is queued and EPOLLOUT watched until
    // onEvent sends it.
    const int taken = n < 0 ? 0 : int(n);
    if (taken < bytes.size()) {
        client.unsent = bytes.mid(taken);
        watchWrites(client, true);
    }
}

void LvRelayLoad::watchWrites(Client &client, bool on)
{
    epoll_event event = {};
    // EPOLL_CTL_MOD replaces the whole event set, so EPOLLIN is always kept.
    event.events = on ? EPOLLIN | EPOLLOUT : EPOLLIN;
    event.data.u32 = quint32(client.index);
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, client.fd, &event);
}

LvRelayLoad::Result LvRelayLoad::run(double warmupSeconds, double seconds)
{
    m_result = Result();
    // Counting starts after the warm-up; endNs closes the measured window that follows it.
    m_countFromNs = benchClock().nsecsElapsed() + qint64(warmupSeconds * 1e9);
    const qint64 endNs = m_countFromNs + qint64(seconds * 1e9);
    m_sending = true;
    // Each phone sends its first offer here; after that, only an answer makes it send another.
    for (const auto &client : m_clients)
        if (!client->pc)
            sendOffer(*client);
    // The loop's timeout is the whole run plus a second; an error it meets stays in m_result.
    pump([endNs] { return benchClock().nsecsElapsed() >= endNs; }, qint64((warmupSeconds + seconds) * 1000) + 1000);
    m_sending = false;
    // The measured window without the warm-up, which the caller divides the answered count by.
    m_result.seconds = seconds;
    // The offers on their way are let finish, uncounted.
    const auto drained = [this] {
        for (const auto &client : m_clients)
            if (!client->waiting.isEmpty())
                return false;
        return true;
    };
    // With m_sending off no new offers leave; each phone's last offer gets up to 10 s to be
    // answered, counted only in answeredAll.
    if (!pump(drained, 10000) && m_result.error.isEmpty())
        m_result.error = QStringLiteral("offers still unanswered 10 s after the end");
    return m_result;
}

void LvRelayLoad::onPayload(Client &client, const QByteArray &payload)
{
    // The first payload each client gets must be the 200 answer to its register.
    if (!client.registered) {
        IMMessage answer;
        if (!IMMessage::parse(payload, &answer) || answer.origmethod != QLatin1String("register")
            || answer.status != 200)
            return fail("a register was not answered 200: " + QString::fromUtf8(payload));
        client.registered = true;
    } else if (client.pc) {
        pcOffered(client, payload);
    } else {
        phoneAnswered(client, payload);
    }
}

void LvRelayLoad::pcOffered(Client &client, const QByteArray &payload)
{
    const QByteArray uid = member(payload, "uidfrom");
    // One answer frame is cached per phone uid: the first offer from a phone is fully parsed and
    // checked, later ones only by the text checks below.
    auto known = client.answers.constFind(uid);
    if (known == client.answers.constEnd()) {
        IMMessage offer;
        if (!IMMessage::parse(payload, &offer) || offer.method != QLatin1String("send")
            || offer.userto != QString::fromUtf8(account(client.account)))
            return fail("the PC was brought something else than an offer: " + QString::fromUtf8(payload));
        // The offer's seqid is set to the placeholder before the response is built, so the cached
        // frame can be patched with each offer's own seqid below.
        offer.seqid = QString::fromLatin1(kPlaceholder);
        known = client.answers.insert(uid, frameOf(IMMessage::responseTo(offer, 200, "BENCH-PC")));
    }
    const QByteArray seqid = member(payload, "seqid");
    // Every offer must be a send whose seqid has the placeholder's length.
    if (!payload.contains("\"method\": \"send\"") || seqid.size() != kPlaceholder.size())
        return fail("the PC was brought something else than an offer: " + QString::fromUtf8(payload));
    QByteArray answer = *known;
    answer.replace(answer.indexOf(kPlaceholder), kPlaceholder.size(), seqid);
    write(client, answer);
}

void LvRelayLoad::phoneAnswered(Client &client, const QByteArray &payload)
{
    // Each phone fully parses only its first answer; later ones are matched by seqid and status
    // text.
    if (!client.checked) {
        IMMessage answer;
        if (!IMMessage::parse(payload, &answer) || !answer.isResponse || answer.origmethod != QLatin1String("send"))
            return fail("the phone was brought something else than an answer: " + QString::fromUtf8(payload));
        client.checked = true;
    }
    // The answer must carry the seqid this phone waits for; clearing waiting is what the drain in
    // run checks.
    if (member(payload, "seqid") != client.waiting || !payload.contains("\"status\": 200"))
        return fail("the phone's offer was not answered 200: " + QString::fromUtf8(payload));
    client.waiting.clear();
    ++m_result.answeredAll;
    const qint64 now = benchClock().nsecsElapsed();
    // Only offers sent after the warm-up and answered while sending count toward answered and the
    // latencies; answeredAll counts every answer, including warm-up and drain.
    if (client.sentNs >= m_countFromNs && m_sending) {
        ++m_result.answered;
        m_result.latencyMs.append((now - client.sentNs) / 1e6);
    }
    if (m_sending)
        sendOffer(client);
}

void LvRelayLoad::sendOffer(Client &client)
{
    // The offer frame is built once per phone and only its seqid changes.
    if (client.offer.isEmpty()) {
        IMMessage offer;
        offer.method = "send";
        offer.userfrom = offer.userto = account(client.account);
        offer.platformfrom = kPlatformPhone;
        offer.platformto = IMMessage::kPlatformPC;
        offer.file = "bench.jpg";
        offer.filesize = 100000;
        offer.filedesc = "Image file";
        offer.url = "http://127.0.0.1/files/bench.jpg";
        offer.seqid = QString::fromLatin1(kPlaceholder);
        offer.uidfrom = QStringLiteral("BENCH-%1").arg(client.index);
        client.offer = frameOf(offer);
    }
    // A seqid of its own for every offer: the phone's number and a count.
    client.waiting = QByteArray::number(client.index, 16).rightJustified(8, '0') + "-0000-4000-8000-"
        + QByteArray::number(++client.sequence, 16).rightJustified(12, '0');
    QByteArray frame = client.offer;
    frame.replace(frame.indexOf(kPlaceholder), kPlaceholder.size(), client.waiting);
    // Taken just before the write, so the latency includes sending the frame.
    client.sentNs = benchClock().nsecsElapsed();
    write(client, frame);
}

void LvRelayLoad::fail(const QString &error)
{
    // Keeps only the first error, cut to 600 characters; once set, every pump returns false.
    if (m_result.error.isEmpty())
        m_result.error = error.left(600);
}
