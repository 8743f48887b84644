#pragma once

#include <QString>

// A phone that breaks the rules, for tests of the peers: it prints what the
// peer did ("closed after 2.1 s", "open", "answer 403") and returns 0 when it
// could try.
//   oversize       a begin marker and then a megabyte without an end marker
//   garbage        64 KiB of bytes that hold no frame
//   slowloris      a message dribbled one byte every 200 ms
//   wrong-account  registered for one account, asks for another's PC
class CPhoneHostile
{
public:
    CPhoneHostile(const QString &host, quint16 port, const QString &account, int seconds);

    int run(const QString &mode) const;

private:
    int flood(const QByteArray &bytes) const;
    int dribble() const;
    int wrongAccount() const;

    QString m_host;
    quint16 m_port;
    QString m_account;
    int m_seconds;
};
