#pragma once

#include <QString>

// The phone's sending side: a file straight to the PC's port, or through the
// relay, either as an address to download from or after an "exchange" that
// tells the PC's address. Each returns the process exit code and prints what
// the peers answered ("register 200", "exchange 405", "answer 200", "sent N").
class CPhoneSender
{
public:
    static constexpr int kPlatformPhone = 2;

    CPhoneSender(const QString &account, const QString &filePath);

    int sendDirect(const QString &host, quint16 port) const;
    int sendThroughRelay(const QString &relayHost, quint16 relayPort, const QString &url) const;

private:
    QString m_account;
    QString m_filePath;
};
