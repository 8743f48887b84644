#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "ctransferframereader.h"

// Simulated clients of the relay: one PC per account and the phones spread
// over the accounts. Each phone keeps one "send" offer on its way (the next
// leaves when the answer is back); each PC answers 200 to what it is
// offered. The first offer and answer of every client are parsed in full and
// checked, later ones only by their markers and seqid, so the simulation costs
// less than the relay it loads. Its own epoll loop in the caller's thread: a
// toolkit event loop polls every socket on each pass, which with a thousand
// clients costs more than the relay's work.
class LvRelayLoad
{
public:
    struct Result
    {
        qint64 answered = 0; // within the measured time
        qint64 answeredAll = 0; // the warm-up's too
        double seconds = 0;
        QVector<double> latencyMs; // offer sent to answer back, per answered offer
        QString error;
    };

    LvRelayLoad(int accounts, int phones);
    ~LvRelayLoad();
    LvRelayLoad(const LvRelayLoad &) = delete;
    LvRelayLoad &operator=(const LvRelayLoad &) = delete;

    // Connects the PCs to pcPort and the phones to phonePort and registers
    // every client; false with the reason in error.
    bool connectAll(quint16 pcPort, quint16 phonePort, QString *error);
    int clientCount() const { return int(m_clients.size()); }
    // Offers for warmup + seconds; what was answered after the warm-up counts.
    Result run(double warmupSeconds, double seconds);

private:
    struct Client
    {
        int fd = -1;
        bool connected = false;
        CTransferFrameReader reader;
        QByteArray unsent; // what the socket has not taken yet
        bool pc = false;
        int index = 0;
        int account = 0;
        bool registered = false;
        bool checked = false; // its first message was parsed in full
        QByteArray offer; // a phone's offer with a placeholder seqid
        QByteArray waiting; // a phone's seqid on its way
        qint64 sentNs = 0;
        quint32 sequence = 0;
        QHash<QByteArray, QByteArray> answers; // a PC's answer frames by the phone's uid
    };

    bool connectRange(int first, int last, quint16 port, QString *error);
    // Turns the loop until done or timeoutMs; false on time-out or failure.
    bool pump(const std::function<bool()> &done, qint64 timeoutMs);
    void onEvent(Client &client, quint32 events);
    void onReadable(Client &client);
    void write(Client &client, const QByteArray &bytes);
    void watchWrites(Client &client, bool on);
    void onPayload(Client &client, const QByteArray &payload);
    void phoneAnswered(Client &client, const QByteArray &payload);
    void pcOffered(Client &client, const QByteArray &payload);
    void sendOffer(Client &client);
    void fail(const QString &error);
    static QByteArray account(int index);

    std::vector<std::unique_ptr<Client>> m_clients;
    int m_accounts;
    int m_epoll = -1;
    bool m_sending = false;
    qint64 m_countFromNs = 0;
    Result m_result;
};
