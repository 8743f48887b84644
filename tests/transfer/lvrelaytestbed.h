#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "lvrelayprocess.h"
#include "lvtokenservice.h"

// What the relay tests set up alike: a token check that knows the account's
// token ("tok-alice") and another account's ("tok-bob"), the picture they
// send, and relays that ask that check.
class LvRelayTestBed
{
public:
    // False when the test pictures are missing.
    bool setUp(const QString &account);
    bool startRelay(LvRelayProcess &relay, const QStringList &extra = {});
    QString picture() const { return m_picture; }
    QByteArray pictureBytes() const { return m_pictureBytes; }
    LvTokenService &tokens() { return m_tokens; }

    // The columns token, required and status, with what registering answers.
    static void addRegisterRows();

private:
    LvTokenService m_tokens;
    QString m_picture;
    QByteArray m_pictureBytes;
};
