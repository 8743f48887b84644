/*
 * Runs one hiredis asynchronous connection on the Qt event loop. open() starts a connect and
 * installs hooks through which hiredis asks for read and write interest. Reads get a socket
 * notifier, while writes are folded into one queued flush per event-loop pass, so commands given
 * together leave in one write. Static callbacks find the link through the context's data pointer.
 * lost() drops the context and notifiers and starts the one-second retry, and a subscriber link
 * resends SUBSCRIBE on every connect.
 */
#include "credislink.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <vector>

namespace {

// Null after the destructor has detached the context; every callback checks for that.
CRedisLink *linkOf(const redisAsyncContext *context)
{
    return static_cast<CRedisLink *>(context->data);
}

} // namespace

CRedisLink::CRedisLink(const QString &host, int port, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_port(port)
{
    // Single shot: each failure starts it once, and open() either succeeds or starts it again.
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &CRedisLink::open);
    open();
}

CRedisLink::~CRedisLink()
{
    if (m_context) {
        redisAsyncContext *context = m_context;
        // Cleared before the free so the reply and disconnect callbacks hiredis runs during it
        // find no link: user callbacks are dropped and lost() is not called on a dying object.
        context->data = nullptr;
        m_context = nullptr;
        redisAsyncFree(context);
    }
}

void CRedisLink::command(const QList<QByteArray> &words, const Reply &done)
{
    if (!isConnected()) {
        done(nullptr);
        return;
    }
    std::vector<const char *> argv;
    std::vector<size_t> lengths;
    for (const QByteArray &w : words) {
        argv.push_back(w.constData());
        lengths.push_back(size_t(w.size()));
    }
    // The heap copy rides as hiredis's privdata; onReply deletes it after the answer, and it is
    // deleted here when hiredis refuses the command.
    auto *callback = new Reply(done);
    if (redisAsyncCommandArgv(m_context, &CRedisLink::onReply, callback, int(argv.size()), argv.data(), lengths.data())
        != REDIS_OK) {
        delete callback;
        done(nullptr);
    }
}

void CRedisLink::subscribe(const QList<QByteArray> &channels, const Message &onMessage)
{
    m_channels = channels;
    m_onMessage = onMessage;
    if (isConnected())
        sendSubscribe();
}

void CRedisLink::sendSubscribe()
{
    m_confirmed = 0;
    std::vector<const char *> argv{"SUBSCRIBE"};
    std::vector<size_t> lengths{9};
    for (const QByteArray &channel : qAsConst(m_channels)) {
        argv.push_back(channel.constData());
        lengths.push_back(size_t(channel.size()));
    }
    // No privdata: onChannelMessage receives each confirmation and each message on these channels.
    redisAsyncCommandArgv(m_context, &CRedisLink::onChannelMessage, nullptr, int(argv.size()), argv.data(),
                          lengths.data());
}

void CRedisLink::open()
{
    redisAsyncContext *context = redisAsyncConnect(m_host.toUtf8().constData(), m_port);
    // A null or failed context means no attempt is under way, so it is freed and a retry
    // scheduled; otherwise the result arrives in onConnect.
    if (!context || context->err) {
        if (context)
            redisAsyncFree(context);
        m_retry.start();
        return;
    }
    m_context = context;
    context->data = this;
    context->ev.data = this;
    context->ev.addRead = [](void *self) { hook(self, true, true); };
    context->ev.delRead = [](void *self) { hook(self, true, false); };
    context->ev.addWrite = [](void *self) { hook(self, false, true); };
    context->ev.delWrite = [](void *self) { hook(self, false, false); };
    context->ev.cleanup = [](void *self) {
        hook(self, true, false);
        hook(self, false, false);
    };
    redisAsyncSetConnectCallback(context, &CRedisLink::onConnect);
    redisAsyncSetDisconnectCallback(context, &CRedisLink::onDisconnect);
}

void CRedisLink::hook(void *self, bool reading, bool on)
{
    auto *link = static_cast<CRedisLink *>(self);
    if (reading)
        link->watch(&link->m_read, QSocketNotifier::Read, on);
    else if (on)
        link->wantWrite();
    else
        link->watch(&link->m_write, QSocketNotifier::Write, false);
}

// A write notifier for every command costs the event loop more than the
// command: commands wait for the end of this pass and are written at once;
// only a connection that is still opening, or a socket that took less than
// all, waits for the notifier.
void CRedisLink::wantWrite()
{
    // m_up is false until onConnect and m_flushing is true only inside flush(), so either case
    // arms the notifier.
    if (!m_up || m_flushing) {
        watch(&m_write, QSocketNotifier::Write, true);
        return;
    }
    // One queued flush serves every command of this pass, and an armed write notifier would write
    // them anyway.
    if (m_flushQueued || m_write)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &CRedisLink::flush, Qt::QueuedConnection);
}

void CRedisLink::flush()
{
    m_flushQueued = false;
    if (!m_context || m_write)
        return;
    // Makes a write request raised from inside redisAsyncHandleWrite arm the notifier instead of
    // queuing another flush.
    m_flushing = true;
    redisAsyncHandleWrite(m_context);
    m_flushing = false;
}

// hiredis turns the notifiers on and off from inside their own signals, so a
// notifier is disabled and deleted later, never deleted at once.
void CRedisLink::watch(QSocketNotifier **notifier, QSocketNotifier::Type type, bool on)
{
    if (on && !*notifier && m_context) {
        *notifier = new QSocketNotifier(m_context->c.fd, type, this);
        const bool reading = type == QSocketNotifier::Read;
        connect(*notifier, &QSocketNotifier::activated, this, [this, reading] {
            if (!m_context)
                return;
            if (reading)
                redisAsyncHandleRead(m_context);
            else
                redisAsyncHandleWrite(m_context);
        });
    } else if (!on && *notifier) {
        (*notifier)->setEnabled(false);
        (*notifier)->deleteLater();
        *notifier = nullptr;
    }
}

void CRedisLink::onConnect(const redisAsyncContext *context, int status)
{
    CRedisLink *link = linkOf(context);
    if (!link)
        return;
    if (status != REDIS_OK) {
        // hiredis frees the context after this call.
        link->lost();
        return;
    }
    // Set first so that command() called from connected() handlers is accepted.
    link->m_up = true;
    if (!link->m_channels.isEmpty())
        link->sendSubscribe();
    emit link->connected();
}

void CRedisLink::onDisconnect(const redisAsyncContext *context, int)
{
    if (CRedisLink *link = linkOf(context))
        link->lost();
}

void CRedisLink::lost()
{
    // hiredis frees the context itself after a failed connect or a disconnect, so only the pointer
    // is dropped.
    m_context = nullptr;
    m_up = false;
    m_confirmed = 0;
    watch(&m_read, QSocketNotifier::Read, false);
    watch(&m_write, QSocketNotifier::Write, false);
    m_retry.start();
}

void CRedisLink::onReply(redisAsyncContext *context, void *reply, void *privdata)
{
    auto *callback = static_cast<Reply *>(privdata);
    // A link being destroyed drops its callbacks: their owners may be gone.
    if (linkOf(context))
        (*callback)(static_cast<redisReply *>(reply));
    delete callback;
}

void CRedisLink::onChannelMessage(redisAsyncContext *context, void *reply, void *)
{
    CRedisLink *link = linkOf(context);
    auto *r = static_cast<redisReply *>(reply);
    // Confirmations (kind, channel, count) and messages (kind, channel, payload) are three-element
    // arrays; anything else, a null reply included, is ignored.
    if (link && r && r->type == REDIS_REPLY_ARRAY && r->elements == 3)
        link->onSubscriberReply(r);
}

void CRedisLink::onSubscriberReply(const redisReply *reply)
{
    const redisReply *kind = reply->element[0];
    const redisReply *channel = reply->element[1];
    const redisReply *payload = reply->element[2];
    if (kind->type != REDIS_REPLY_STRING || channel->type != REDIS_REPLY_STRING)
        return;
    const QByteArray word(kind->str, int(kind->len));
    if (word == "message" && payload->type == REDIS_REPLY_STRING) {
        // The channel is a view over hiredis's buffer, valid only during this call; the payload is
        // copied.
        m_onMessage(QByteArray::fromRawData(channel->str, int(channel->len)),
                    QByteArray(payload->str, int(payload->len)));
    } else if (word == "subscribe" && ++m_confirmed == m_channels.size()) {
        emit subscribed();
    }
}
