/*
 * Holds what the relay tests share. setUp gives the token service two tokens and loads the test
 * picture. startRelay points each relay at that service with a 20-second idle timeout, with extra
 * arguments after.
 */
#include "lvrelaytestbed.h"

#include <QTest>

#include "lvtestfixture.h"
#include "lvtransferpicture.h"

bool LvRelayTestBed::setUp(const QString &account)
{
    m_tokens.addToken("tok-alice", account);
    m_tokens.addToken("tok-bob", "bob@example.com");
    m_picture = LvTransferTest::smallPicture();
    // The caller skips the tests on false.
    if (m_picture.isEmpty())
        return false;
    m_pictureBytes = LvTest::readFile(m_picture);
    return true;
}

bool LvRelayTestBed::startRelay(LvRelayProcess &relay, const QStringList &extra)
{
    return relay.startRelay(QStringList{"--token-check-url", m_tokens.url(), "--idle-seconds", "20"} + extra);
}

void LvRelayTestBed::addRegisterRows()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("status");
    // Without --require-token, a missing token is accepted. A token that is given must belong to
    // the account, so another account's token or an unknown one gets 401.
    QTest::newRow("no token") << "" << false << 200;
    QTest::newRow("the account's token") << "tok-alice" << false << 200;
    QTest::newRow("another account's token") << "tok-bob" << false << 401;
    QTest::newRow("unknown token") << "tok-nobody" << false << 401;
    // With --require-token, only the account's own token registers.
    QTest::newRow("no token where required") << "" << true << 401;
    QTest::newRow("the account's token where required") << "tok-alice" << true << 200;
}
