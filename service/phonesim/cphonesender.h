#pragma once

#include <QString>

#include "cphonelink.h"

// The phone's sending side: a file straight to the PC's port, or through the
// relay, either as an address to download from or after an "exchange" that
// tells the PC's address. Each returns the process exit code and prints what
// the peers answered ("register 200", "exchange 405", "answer 200", "sent N").
// A direct connection may then stay up for files the PC sends back on it.
class CPhoneSender
{
public:
    static constexpr int kPlatformPhone = 2;

    CPhoneSender(const QString &account, const QString &filePath);

    // After a direct send, the connection stays up and takes count files the
    // PC offers on it into outDir ("received NAME SIZE" each), then ends.
    void receiveBack(const QString &outDir, int count);
    int sendDirect(const QString &host, quint16 port) const;
    int sendThroughRelay(const QString &relayHost, quint16 relayPort, const QString &url) const;

private:
    int takeOffers(CPhoneLink &link) const;
    bool takeFile(CPhoneLink &link, const IMMessage &offer) const;

    QString m_account;
    QString m_filePath;
    QString m_backDir;
    int m_backCount = 0;
};
