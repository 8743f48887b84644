#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>

// The service's user-information call as far as the relay uses it: a POST
// with "?token=" answered with the account of a known token (code 0) or code
// 12. On 127.0.0.1, in the test's thread.
class LvTokenService : public QObject
{
    Q_OBJECT
public:
    LvTokenService();

    void addToken(const QByteArray &token, const QString &account) { m_accounts.insert(token, account); }
    QString url() const;
    int requests() const { return m_requests; }

private:
    void onNewConnection();

    QTcpServer m_server;
    QHash<QByteArray, QString> m_accounts;
    int m_requests = 0;
};
