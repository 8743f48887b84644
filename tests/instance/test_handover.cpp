#include <QSharedMemory>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>
#include <cstring>
#include <future>

#include "cnamedscope.h"
#include "csharedblock.h"
#include "lvtestfixture.h"
#include "shell/ckshandoverblock.h"
#include "shell/cksinstanceguard.h"

namespace {
bool isPicture(const QString &name)
{
    return name.endsWith(".jpg") || name.endsWith(".png");
}

QByteArray blockBytes(const char *block, int from, int to)
{
    return QByteArray(block + from, to - from);
}
} // namespace

class TestHandOver : public QObject
{
    Q_OBJECT

private slots:
    void writeLaysOutNamesAfterHeader();
    void writeSkipsNameThatDoesNotFit();
    void consumeStampsMarkerAndTime();
    void consumeStopsAtBlockEnd();
    void secondStartHandsOverToRunningCopy();
    void secondStartWithOnlyUnsupportedPostsNothing();
    void handOverWithoutRunningCopyFails();
    void keysTakenByOthersHandOverThroughSocket();
};

void TestHandOver::writeLaysOutNamesAfterHeader()
{
    QByteArray block(CKSHandOverBlock::kSize, '\x55');
    CKSHandOverBlock::write(block.data(), {"/a/b.jpg", "", "disable_splash", "/ü/ß.png"});
    QCOMPARE(blockBytes(block.constData(), 0, 16), QByteArray(16, '\0'));
    const QByteArray expected = QByteArray("/a/b.jpg") + '\0' + "disable_splash" + '\0'
        + QString("/ü/ß.png").toUtf8() + '\0' + '\0';
    QCOMPARE(blockBytes(block.constData(), 16, 16 + expected.size()), expected);
    QCOMPARE(block.mid(16 + expected.size()), QByteArray(CKSHandOverBlock::kSize - 16 - expected.size(), '\0'));
}

void TestHandOver::writeSkipsNameThatDoesNotFit()
{
    // Names add up past the 4080 bytes of room: the long one is skipped, a
    // later short one still takes its place.
    const QString first = QString(3000, 'a') + ".jpg";   // 3004 bytes at 16
    const QString tooLong = QString(1100, 'b') + ".jpg"; // would end past 4095
    const QString exact = QString(1070, 'c') + ".jpg";   // 1074 bytes at 3021: last byte 4094
    QByteArray block(CKSHandOverBlock::kSize, '\0');
    CKSHandOverBlock::write(block.data(), {first, tooLong, exact, "/x.jpg"});
    QCOMPARE(block.at(16 + 3004), '\0');
    QCOMPARE(blockBytes(block.constData(), 3021, 3021 + 4), QByteArray("cccc"));
    QCOMPARE(block.at(4094), 'g');
    QCOMPARE(block.at(4095), '\0');
    QCOMPARE(CKSHandOverBlock::consume(block.data(), 0), (QStringList{first, exact}));

    // One byte more and the name would lose its NUL: it is skipped.
    CKSHandOverBlock::write(block.data(), {first, exact + "x"});
    QCOMPARE(CKSHandOverBlock::consume(block.data(), 0), QStringList{first});
}

void TestHandOver::consumeStampsMarkerAndTime()
{
    QByteArray block(CKSHandOverBlock::kSize, '\0');
    CKSHandOverBlock::write(block.data(), {"/p/one.jpg", "/p/two.png"});
    const qint64 now = 1709647331;
    QCOMPARE(CKSHandOverBlock::consume(block.data(), now), (QStringList{"/p/one.jpg", "/p/two.png"}));
    QCOMPARE(qFromLittleEndian<quint32>(block.constData()), 4660u);
    QCOMPARE(qFromLittleEndian<qint64>(block.constData() + 4), now);
    QCOMPARE(block.mid(12), QByteArray(CKSHandOverBlock::kSize - 12, '\0'));
    // Read twice, the block yields nothing more.
    QVERIFY(CKSHandOverBlock::consume(block.data(), now + 1).isEmpty());
}

void TestHandOver::consumeStopsAtBlockEnd()
{
    // A block filled by something else up to its last byte must not be read past.
    QByteArray block(CKSHandOverBlock::kSize, 'z');
    const QStringList names = CKSHandOverBlock::consume(block.data(), 5);
    QCOMPARE(names.size(), 1);
    QCOMPARE(names.first().size(), CKSHandOverBlock::kSize - 16);
}

void TestHandOver::secondStartHandsOverToRunningCopy()
{
    CKSInstanceGuard running;
    QVERIFY(running.becomeSoleInstance());
    CKSInstanceGuard another;
    QVERIFY(!another.becomeSoleInstance());

    QSignalSpy spy(&running, &CKSInstanceGuard::filesHandedOver);
    const QStringList arguments{"disable_splash", "/home/Ann/Pictures/Beach.JPG.png", "/tmp/notes.txt"};
    QVERIFY(CKSInstanceGuard::handOver(arguments, isPicture));
    QTRY_COMPARE(spy.count(), 1);
    // Names travel unchanged, unsupported ones included, case kept.
    QCOMPARE(spy.at(0).at(0).toStringList(), arguments);

    QVERIFY(running.readHandOver().isEmpty());
}

void TestHandOver::secondStartWithOnlyUnsupportedPostsNothing()
{
    CKSInstanceGuard running;
    QVERIFY(running.becomeSoleInstance());
    QSignalSpy spy(&running, &CKSInstanceGuard::filesHandedOver);
    QVERIFY(!CKSInstanceGuard::handOver({"/tmp/notes.txt"}, isPicture));
    QVERIFY(!CKSInstanceGuard::handOver({}, isPicture));
    QTest::qWait(200);
    QCOMPARE(spy.count(), 0);
}

// With nobody to take them the names are not reported as handed over, so the
// caller can tell the user.
void TestHandOver::handOverWithoutRunningCopyFails()
{
    QVERIFY(!CKSInstanceGuard::handOver({"/home/Ann/Pictures/Beach.png"}, isPicture));
}

// Segments anybody placed on every key of the block: the running copy still
// owns the name, and a second start hands its names over the private socket.
void TestHandOver::keysTakenByOthersHandOverThroughSocket()
{
    const QString baseKey = CNamedScope::name(CKSInstanceGuard::kBlockName);
    std::vector<std::unique_ptr<QSharedMemory>> squatters;
    for (int attempt = 0; attempt < CSharedBlock::kKeyAttempts; ++attempt) {
        const QString key = attempt == 0 ? baseKey : baseKey + "-" + QString::number(attempt);
        squatters.emplace_back(new QSharedMemory(key));
        QVERIFY2(LvTest::createSegment(*squatters.back(), 64), qPrintable(squatters.back()->errorString()));
    }

    CKSInstanceGuard running;
    QVERIFY(running.becomeSoleInstance());
    QVERIFY(!CKSInstanceGuard().becomeSoleInstance());
    QSignalSpy spy(&running, &CKSInstanceGuard::filesHandedOver);
    const QStringList arguments{"/home/Ann/Pictures/Beach.png", "/home/Ann/Pictures/Snow.jpg"};
    // The sender waits for the receiver's answer, so it must not block this loop.
    std::future<bool> handed
        = std::async(std::launch::async, [&arguments] { return CKSInstanceGuard::handOver(arguments, isPicture); });
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toStringList(), arguments);
    QVERIFY(handed.get());
}

QTEST_GUILESS_MAIN(TestHandOver)
#include "test_handover.moc"
