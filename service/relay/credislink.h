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
// says so with connected(). Main thread only.
class CRedisLink : public QObject
{
    Q_OBJECT
public:
    // reply is null when the command failed or the link was lost.
    using Reply = std::function<void(redisReply *reply)>;
    using Message = std::function<void(const QByteArray &payload)>;

    CRedisLink(const QString &host, int port, QObject *parent);
    ~CRedisLink() override;

    bool isConnected() const { return m_context && m_up; }
    // Sends a command given as its words; done is called once.
    void command(const QList<QByteArray> &words, const Reply &done);
    // Makes this a subscriber link: the channel's messages go to onMessage,
    // again after every reconnection.
    void subscribe(const QByteArray &channel, const Message &onMessage);

signals:
    void connected();

private:
    static void onConnect(const redisAsyncContext *context, int status);
    static void onDisconnect(const redisAsyncContext *context, int status);
    static void onReply(redisAsyncContext *context, void *reply, void *privdata);
    static void onChannelMessage(redisAsyncContext *context, void *reply, void *privdata);
    void open();
    void lost();
    static void hook(void *self, bool reading, bool on);
    void watch(QSocketNotifier **notifier, QSocketNotifier::Type type, bool on);
    void sendSubscribe();

    QString m_host;
    int m_port;
    redisAsyncContext *m_context = nullptr;
    bool m_up = false;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QTimer m_retry;
    QByteArray m_channel;
    Message m_onMessage;
};
