#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>

struct redisAsyncContext;
struct redisReply;

// One connection to Redis, driven by the Qt event loop through hiredis's
// asynchronous interface. It connects again a second after it is lost, and
// says so with connected(). Commands given during one pass of the event loop
// leave together at its end, in one write. Main thread only.
class CRedisLink : public QObject
{
    Q_OBJECT
public:
    // reply is null when the command failed or the link was lost.
    using Reply = std::function<void(redisReply *reply)>;
    using Message = std::function<void(const QByteArray &channel, const QByteArray &payload)>;

    CRedisLink(const QString &host, int port, QObject *parent);
    ~CRedisLink() override;

    bool isConnected() const { return m_context && m_up; }
    // Sends a command given as its words; done is called once.
    void command(const QList<QByteArray> &words, const Reply &done);
    // Makes this a subscriber link: the channels' messages go to onMessage,
    // again after every reconnection.
    void subscribe(const QList<QByteArray> &channels, const Message &onMessage);
    // Whether Redis has confirmed every channel since the link last came up:
    // no message published from then on is missed while this holds.
    bool isSubscribed() const { return isConnected() && m_confirmed == m_channels.size(); }

signals:
    void connected();
    void subscribed();

private:
    static void onConnect(const redisAsyncContext *context, int status);
    static void onDisconnect(const redisAsyncContext *context, int status);
    static void onReply(redisAsyncContext *context, void *reply, void *privdata);
    static void onChannelMessage(redisAsyncContext *context, void *reply, void *privdata);
    void open();
    void lost();
    static void hook(void *self, bool reading, bool on);
    void watch(QSocketNotifier **notifier, QSocketNotifier::Type type, bool on);
    void wantWrite();
    void flush();
    void sendSubscribe();
    void onSubscriberReply(const redisReply *reply);

    QString m_host;
    int m_port;
    redisAsyncContext *m_context = nullptr;
    bool m_up = false;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    bool m_flushQueued = false;
    bool m_flushing = false;
    QTimer m_retry;
    QList<QByteArray> m_channels;
    int m_confirmed = 0;
    Message m_onMessage;
};
