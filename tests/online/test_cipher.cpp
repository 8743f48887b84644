/*
 * Exercises a keyed byte cipher, the remembered-login file sealed with it, and a secret store that
 * falls back to holding secrets for the session only. The test environment and a warning-counting
 * message handler are set up once in initTestCase and torn down in cleanupTestCase. Most checks
 * come in pairs: a _data slot builds rows and the slot of the same name reads them with QFETCH.
 * main redirects the session bus before the application exists, so every CSecretStore here reports
 * itself as not persistent.
 */
#include <QDirIterator>
#include <QtTest>

#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "online/crememberedlogin.h"
#include "online/csecretstore.h"
#include "online/stringcipher.h"

namespace {

// Taken from CRememberedLogin so that files sealed here are the ones the login class would read
// back.
const quint64 kKey = CRememberedLogin::kKey;

// Warnings seen since the last reset; each test zeroes it right before the calls it measures.
int g_warnings = 0;
// The handler that was active before countWarnings; messages are passed on to it, and
// cleanupTestCase puts it back.
QtMessageHandler g_previous = nullptr;

void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The comparison adds 1 for a warning and 0 for any other message type.
    g_warnings += type == QtWarningMsg;
    g_previous(type, context, message);
}

// Takes an explicit length because several of the fixed inputs contain zero bytes, which a plain
// C-string constructor would stop at.
QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

} // namespace

// The byte cipher of stored files, the remembered login built on it, and the
// secret store where no desktop store is running (as in these tests: the
// session bus address points nowhere).
class TestCipher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roundTrip_data();
    void roundTrip();
    void differentEachTime();
    void handMade_data();
    void handMade();
    void errors_data();
    void errors();
    void everyByteGuarded();
    void noKey();
    void offeredForThirtyDays_data();
    void offeredForThirtyDays();
    void rememberedLogin();
    void olderFileGivesUpItsPassword();
    void unreadableFileIsEmpty_data();
    void unreadableFileIsEmpty();
    void sessionOnlySecrets();

private:
    // Owns the temporary environment whose app data path the login files are written under.
    QScopedPointer<LvTestEnvironment> m_env;
};

void TestCipher::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    // The directory must exist before any CRememberedLogin writes its file there.
    QDir().mkpath(m_env->appDataPath());
    g_previous = qInstallMessageHandler(countWarnings);
}

void TestCipher::cleanupTestCase()
{
    // Restored before the environment is freed, so later messages no longer reach countWarnings.
    qInstallMessageHandler(g_previous);
    m_env.reset();
}

void TestCipher::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("flags");
    // Even empty input is sealed with the Checksum flag, so the result always has a header.
    QTest::newRow("empty") << QByteArray() << int(StringCipher::Checksum);
    QTest::newRow("short text, not worth compressing") << QByteArray("user\x16pwd\x16"
                                                                     "20240101")
                                                       << int(StringCipher::Checksum);
    // Long repetitive input is expected to be stored compressed, which adds the Compressed bit to
    // the flags byte.
    QTest::newRow("repetitive, compressed")
        << QByteArray(4000, 'a') << int(StringCipher::Checksum | StringCipher::Compressed);
    QByteArray all;
    // Covers all 256 values, so no byte is treated specially on the way through.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QTest::newRow("every byte value") << all << int(StringCipher::Checksum);
}

void TestCipher::roundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, flags);
    StringCipher cipher(kKey);
    const QByteArray sealed = cipher.encrypt(plain);
    QCOMPARE(cipher.lastError(), int(StringCipher::NoError));
    // The first sealed byte is the format version, 3, and the second holds the flags.
    QCOMPARE(sealed.at(0), char(3));
    QCOMPARE(int(sealed.at(1)), flags);
    QCOMPARE(StringCipher(kKey).decrypt(sealed), plain);
    // A key that differs by one must not give back the plain text; empty input is exempt because a
    // failed decrypt also returns an empty array.
    QVERIFY(StringCipher(kKey + 1).decrypt(sealed) != plain || plain.isEmpty());
}

void TestCipher::differentEachTime()
{
    // The random first byte changes every later one; both still read back.
    const QByteArray plain = "the same text";
    // Eight sealings of the same text must not all be identical, yet each one has to read back.
    QSet<QByteArray> seen;
    for (int i = 0; i < 8; ++i) {
        const QByteArray sealed = StringCipher(kKey).encrypt(plain);
        QCOMPARE(StringCipher(kKey).decrypt(sealed), plain);
        seen.insert(sealed);
    }
    QVERIFY(seen.size() > 1);
}

void TestCipher::handMade_data()
{
    // Made outside the program from the layout: version, flags, then the
    // chained body (random byte, integrity field, payload) with the key's
    // bytes least significant first.
    QTest::addColumn<QByteArray>("cipher");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("checksum 0x5a15 over \"hi\"") << bytes("\x03\x02\x60\x82\x44\xb8\xbf", 7) << QByteArray("hi");
    QTest::newRow("SHA-1 digest over \"lumivue\"")
        << bytes("\x03\x04\x5e\x4d\x71\x32\x2d\x2e\x64\xb4\x17\x18\x97\x7f\x87\x7d\x01\xca\x6c\x73\xcd\x7f\x5c\xf0"
                 "\x92\xa5\xed\x23\x85\x74",
                 30)
        << QByteArray("lumivue");
    QTest::newRow("no integrity field") << bytes("\x03\x00\x21\xf8\x49\xbe", 6) << QByteArray("abc");
}

void TestCipher::handMade()
{
    QFETCH(QByteArray, cipher);
    QFETCH(QByteArray, plain);
    // One reader decrypts each fixed input and must report NoError afterwards.
    StringCipher reader(kKey);
    QCOMPARE(reader.decrypt(cipher), plain);
    QCOMPARE(reader.lastError(), int(StringCipher::NoError));
}

void TestCipher::errors_data()
{
    QTest::addColumn<QByteArray>("cipher");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("warnings");
    // The first hand-made row with the low bit of its last byte flipped.
    QByteArray flipped = bytes("\x03\x02\x60\x82\x44\xb8\xbf", 7);
    flipped[6] = char(flipped[6] ^ 1);
    QByteArray digestFlipped = bytes("\x03\x04\x5e\x4d\x71\x32\x2d\x2e\x64\xb4\x17\x18\x97\x7f\x87\x7d\x01\xca\x6c\x73"
                                     "\xcd\x7f\x5c\xf0\x92\xa5\xed\x23\x85\x74",
                                     30);
    // The digest row with the top bit of its last byte flipped.
    digestFlipped[29] = char(digestFlipped[29] ^ 0x80);
    // Two bytes hold only a header, so decrypt returns empty with error code 0 and no warning.
    QTest::newRow("two bytes: quietly empty") << QByteArray("\x03\x02") << 0 << 0;
    // A version byte other than 3, or text that is not sealed at all, gives NotCiphertext and
    // exactly one warning.
    QTest::newRow("version 2") << bytes("\x02\x02\x60\x82\x44\xb8\xbf", 7) << int(StringCipher::NotCiphertext) << 1;
    QTest::newRow("plain text") << QByteArray("hello") << int(StringCipher::NotCiphertext) << 1;
    QTest::newRow("payload byte changed") << flipped << int(StringCipher::IntegrityFailed) << 0;
    QTest::newRow("digest payload changed") << digestFlipped << int(StringCipher::IntegrityFailed) << 0;
    // Truncated bodies with no room for their integrity field fail as IntegrityFailed, without a
    // warning.
    QTest::newRow("no room for the checksum")
        << bytes("\x03\x02\x60\x82", 4) << int(StringCipher::IntegrityFailed) << 0;
    QTest::newRow("no room for the digest")
        << bytes("\x03\x04\x5e\x4d\x71\x32", 6) << int(StringCipher::IntegrityFailed) << 0;
}

void TestCipher::errors()
{
    QFETCH(QByteArray, cipher);
    QFETCH(int, error);
    QFETCH(int, warnings);
    StringCipher reader(kKey);
    // Zeroed here so only warnings raised by this decrypt are counted.
    g_warnings = 0;
    QCOMPARE(reader.decrypt(cipher), QByteArray());
    QCOMPARE(reader.lastError(), error);
    QCOMPARE(g_warnings, warnings);
}

void TestCipher::everyByteGuarded()
{
    const QByteArray sealed = StringCipher(kKey).encrypt("account\x16password\x16"
                                                         "20240101");
    // Every byte after the two header bytes is altered in turn; each single change must be caught
    // as IntegrityFailed.
    for (int i = 2; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = char(changed[i] ^ 0x5a);
        StringCipher reader(kKey);
        QCOMPARE(reader.decrypt(changed), QByteArray());
        QCOMPARE(reader.lastError(), int(StringCipher::IntegrityFailed));
    }
}

void TestCipher::noKey()
{
    // Built without a key, so both encrypt and decrypt fail with NoKeySet, and each call warns
    // once, giving 2.
    StringCipher cipher;
    g_warnings = 0;
    QCOMPARE(cipher.encrypt("x"), QByteArray());
    QCOMPARE(cipher.lastError(), int(StringCipher::NoKeySet));
    QCOMPARE(cipher.decrypt(bytes("\x03\x00\x21\xf8\x49\xbe", 6)), QByteArray());
    QCOMPARE(cipher.lastError(), int(StringCipher::NoKeySet));
    QCOMPARE(g_warnings, 2);
}

void TestCipher::offeredForThirtyDays_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("offered");
    // The saved day is yyyyMMdd; 1 to 31 January is 30 days and still offered "y", 1 February is
    // 31 days and gives "n", and 15 December to 14 January is 30 days across the year end.
    QTest::newRow("same day") << "20240101" << QDate(2024, 1, 1) << "y";
    QTest::newRow("31 January") << "20240101" << QDate(2024, 1, 31) << "y";
    QTest::newRow("1 February") << "20240101" << QDate(2024, 2, 1) << "n";
    QTest::newRow("across the year") << "20231215" << QDate(2024, 1, 14) << "y";
    // A seven-digit date or an empty one is never offered.
    QTest::newRow("not a date") << "2024011" << QDate(2024, 1, 1) << "n";
    QTest::newRow("no date") << "" << QDate(2024, 1, 1) << "n";
}

void TestCipher::offeredForThirtyDays()
{
    QFETCH(QString, saved);
    QFETCH(QDate, today);
    QFETCH(QString, offered);
    QCOMPARE(CRememberedLogin::offered(saved, today), offered);
}

void TestCipher::rememberedLogin()
{
    // No desktop store is reachable, so this store keeps secrets only for this run.
    CSecretStore secrets(QStringLiteral("lumivue-test"));
    CRememberedLogin login(m_env->appDataPath(), &secrets);
    // Nothing has been saved yet, so the map is empty rather than holding "n".
    QCOMPARE(login.getUserNamePassword(), QVariantMap());
    login.saveUserPassword("13912345678", "s3cret-pass");
    const QVariantMap remembered = login.getUserNamePassword();
    QCOMPARE(remembered.value("name").toString(), QString("13912345678"));
    QCOMPARE(remembered.value("pwd").toString(), QString("s3cret-pass"));
    QCOMPARE(remembered.value("bTime").toString(), QString("y"));
    // The file keeps the account and the day, never the password.
    const QByteArray plain = StringCipher(kKey).decrypt(LvTest::readFile(login.filePath()));
    // The file decrypts to the account, an empty password and today's date.
    QCOMPARE(plain, CRememberedLogin::plainText("13912345678", "", QDate::currentDate().toString("yyyyMMdd")));
    QVERIFY(!LvTest::readFile(login.filePath()).contains("s3cret"));
    login.saveUserPassword("", "");
    // Saving an empty account leaves only the bTime flag, set to "n".
    QCOMPARE(login.getUserNamePassword(), QVariantMap({{"bTime", "n"}}));
}

void TestCipher::olderFileGivesUpItsPassword()
{
    CSecretStore secrets(QStringLiteral("lumivue-test"));
    CRememberedLogin login(m_env->appDataPath(), &secrets);
    // Writes a file that still holds a password, dated 20000101, as an older version would have.
    QVERIFY(LvTest::writeFile(
        login.filePath(),
        StringCipher(kKey).encrypt(CRememberedLogin::plainText("old@example.org", "pw", "20000101"))));
    const QVariantMap remembered = login.getUserNamePassword();
    QCOMPARE(remembered.value("pwd").toString(), QString("pw"));
    QCOMPARE(remembered.value("bTime").toString(), QString("n")); // saved long ago
    // Reading the file rewrites it with the password left empty, keeping the account and the old
    // date.
    QCOMPARE(StringCipher(kKey).decrypt(LvTest::readFile(login.filePath())),
             CRememberedLogin::plainText("old@example.org", "", "20000101"));
}

void TestCipher::unreadableFileIsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray altered = StringCipher(kKey).encrypt(CRememberedLogin::plainText("a", "b", "20240101"));
    // One byte of the body altered, so the integrity check fails.
    altered[5] = char(altered[5] ^ 1);
    QTest::newRow("altered") << altered;
    QTest::newRow("not a ciphertext") << QByteArray("name\x16pwd\x16"
                                                    "20240101");
    // Sealed with a key that differs in its lowest bit.
    QTest::newRow("other key") << StringCipher(kKey ^ 1).encrypt(CRememberedLogin::plainText("a", "b", "20240101"));
    QTest::newRow("empty") << QByteArray();
}

void TestCipher::unreadableFileIsEmpty()
{
    QFETCH(QByteArray, content);
    CSecretStore secrets(QStringLiteral("lumivue-test"));
    CRememberedLogin login(m_env->appDataPath(), &secrets);
    QVERIFY(LvTest::writeFile(login.filePath(), content));
    // Every unreadable content gives an empty map, the same as no file at all.
    QCOMPARE(login.getUserNamePassword(), QVariantMap());
}

void TestCipher::sessionOnlySecrets()
{
    CSecretStore secrets(QStringLiteral("lumivue-test"));
    // Spies are attached before load so that a loaded signal emitted later is still recorded; each
    // wait allows up to 10 seconds.
    QSignalSpy loaded(&secrets, &CSecretStore::loaded);
    QSignalSpy notRemembered(&secrets, &CSecretStore::passwordNotRemembered);
    secrets.load();
    QVERIFY(loaded.wait(10000));
    QVERIFY(!secrets.isPersistent());
    secrets.setToken("tok-123456");
    QCOMPARE(secrets.token(), QString("tok-123456"));
    secrets.setRememberedPassword("acc", "pw-987654");
    // Storing a password in a store that cannot persist emits passwordNotRemembered exactly once.
    QCOMPARE(notRemembered.size(), 1);
    QCOMPARE(secrets.rememberedPassword("acc"), QString("pw-987654"));
    QCOMPARE(secrets.rememberedPassword("other"), QString());
    // A new session starts without them, and nothing was written anywhere in the clear.
    CSecretStore next(QStringLiteral("lumivue-test"));
    QSignalSpy nextLoaded(&next, &CSecretStore::loaded);
    next.load();
    QVERIFY(nextLoaded.wait(10000));
    QCOMPARE(next.token(), QString());
    QCOMPARE(next.rememberedPassword("acc"), QString());
    // Scans every file under the environment root, hidden ones and subdirectories included, for
    // either secret; a failure names the file.
    QDirIterator files(m_env->root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray content = LvTest::readFile(files.next());
        QVERIFY2(!content.contains("tok-123456") && !content.contains("pw-987654"), qPrintable(files.filePath()));
    }
}

int main(int argc, char **argv)
{
    // Done first, before the application and any CSecretStore exist, so no store can reach a
    // desktop secret service.
    LvTest::pointSessionBusNowhere();
    QCoreApplication app(argc, argv);
    TestCipher test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_cipher.moc"
