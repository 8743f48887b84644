/*
 * Checks the KSLog file log from outside: each test opens a log at a path in the fixture folder,
 * writes through the static KSLog calls, closes it, then reads the file back and matches its lines
 * against kLine. The log's open state and clock belong to the whole process, so init and cleanup
 * close the log around every test. Besides the line and delta formats, the cases cover the size
 * rule at open, writes outside an open log, two threads writing at once, the new file's mode, and
 * paths that open must refuse.
 */
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

#include "lvtestfixture.h"
#include "shell/kslog.h"

namespace {

// yy-MM-dd hh:mm:ss>>DELTA,pid=PID>>MESSAGE
const QRegularExpression kLine(QStringLiteral(
    R"(^(\d\d)-(\d\d)-(\d\d) (\d\d):(\d\d):(\d\d)>>([0-9.e+]+),pid=(\d+)>>(.*)$)"));

// Drops the empty entry after the final newline so the count matches the lines written: "a\nb\n"
// gives two lines, and an empty file gives none.
QStringList lines(const QString &path)
{
    const QString text = QString::fromLocal8Bit(LvTest::readFile(path));
    QStringList result = text.split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT

private slots:
    // A second open while a log is open keeps the first file, so a log left open would swallow the
    // next test's open.
    void init() { KSLog::close(); }
    void cleanup() { KSLog::close(); }

    void deltaFormat_data();
    void deltaFormat();
    void lineFormat();
    void firstLineCountsFromOpen();
    void sizeRuleAtOpen_data();
    void sizeRuleAtOpen();
    void writeBeforeOpenAndAfterCloseIsLost();
    void secondOpenKeepsFirstFile();
    void missingFolderLeavesLoggingOff();
    void concurrentWritesKeepWholeLines();
    void newFileIsOwnerOnly();
    void linkInSharedFolderIsNotFollowed();
    void pipeAtLogPathDoesNotStall();
    void sharedFolderOfAnotherUserIsNotUsed();

private:
    LvTestEnvironment m_env;
};

// Below 1000 ms the delta is a plain integer; from 1000 on it has at most three significant digits
// in exponent form, with trailing zeros dropped: 1234 gives 1.23e+03 and 2500 gives 2.5e+03.
void TestLog::deltaFormat_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("15") << qint64(15) << "15";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1e+03";
    QTest::newRow("1234") << qint64(1234) << "1.23e+03";
    QTest::newRow("2500") << qint64(2500) << "2.5e+03";
    QTest::newRow("a day") << qint64(86400000) << "8.64e+07";
}

void TestLog::deltaFormat()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(KSLog::formatDelta(ms), text);
}

// Lines end in a bare newline; kLine capture 8 must be this process's pid and capture 9 the
// message exactly as written.
void TestLog::lineFormat()
{
    const QString path = m_env.path("format.txt");
    QVERIFY(KSLog::open(path));
    KSLog::write(QStringLiteral("CApplication exit"));
    KSLog::write(QStringLiteral("second"));
    KSLog::close();

    const QByteArray raw = LvTest::readFile(path);
    QVERIFY(!raw.contains('\r'));
    QVERIFY(raw.endsWith("second\n"));
    const QStringList written = lines(path);
    QCOMPARE(written.size(), 2);
    const QRegularExpressionMatch match = kLine.match(written.first());
    QVERIFY2(match.hasMatch(), qPrintable(written.first()));
    QCOMPARE(match.captured(8), QString::number(QCoreApplication::applicationPid()));
    QCOMPARE(match.captured(9), QStringLiteral("CApplication exit"));
    // The time stamp is today's local time.
    const QString stamp = written.first().left(17);
    const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yy-MM-dd hh:mm:ss"));
    QVERIFY(when.isValid());
    // yy parses into the 1900s, so adding 100 years restores the year; the stamp must then lie
    // within two minutes of now.
    QVERIFY(qAbs(when.addYears(100).secsTo(QDateTime::currentDateTime())) < 120);
}

void TestLog::firstLineCountsFromOpen()
{
    // Time spent before opening must not show in the first delta.
    QTest::qSleep(400);
    const QString path = m_env.path("first.txt");
    QVERIFY(KSLog::open(path));
    QTest::qSleep(30);
    KSLog::write(QStringLiteral("first"));
    KSLog::close();

    const QRegularExpressionMatch match = kLine.match(lines(path).value(0));
    QVERIFY(match.hasMatch());
    // Capture 7 is the time in milliseconds since open: the 30 ms slept after open sets the floor,
    // and the 400 ms slept before it must not be counted.
    const double delta = match.captured(7).toDouble();
    QVERIFY2(delta >= 30 && delta < 400, qPrintable(match.captured(7)));
}

// A file of exactly 100000 bytes is appended to; one byte more and it is emptied before the first
// write.
void TestLog::sizeRuleAtOpen_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("100000 bytes kept") << 100000 << true;
    QTest::newRow("100001 bytes started afresh") << 100001 << false;
}

void TestLog::sizeRuleAtOpen()
{
    QFETCH(int, size);
    QFETCH(bool, kept);
    const QString path = m_env.path(QStringLiteral("size%1.txt").arg(size));
    // size - 1 'x' plus a newline makes the file exactly size bytes long, ending in a whole line.
    QVERIFY(LvTest::writeFile(path, QByteArray(size - 1, 'x') + '\n'));

    QVERIFY(KSLog::open(path));
    KSLog::write(QStringLiteral("after open"));
    KSLog::close();

    const QByteArray raw = LvTest::readFile(path);
    QCOMPARE(raw.startsWith("xxxx"), kept);
    QVERIFY(raw.endsWith(">>after open\n"));
    if (kept)
        QVERIFY(raw.size() > size);
    else
        QCOMPARE(lines(path).size(), 1);
}

void TestLog::writeBeforeOpenAndAfterCloseIsLost()
{
    const QString path = m_env.path("lost.txt");
    KSLog::write(QStringLiteral("before open"));
    QVERIFY(!KSLog::isOpen());
    QVERIFY(!QFile::exists(path));

    QVERIFY(KSLog::open(path));
    KSLog::write(QStringLiteral("kept"));
    KSLog::close();
    KSLog::write(QStringLiteral("after close"));
    QVERIFY(!KSLog::isOpen());

    const QStringList written = lines(path);
    QCOMPARE(written.size(), 1);
    QVERIFY(written.first().endsWith(QStringLiteral(">>kept")));
}

// The second open still returns true but changes nothing: two.txt is never made and the write
// lands in one.txt.
void TestLog::secondOpenKeepsFirstFile()
{
    const QString first = m_env.path("one.txt");
    const QString second = m_env.path("two.txt");
    QVERIFY(KSLog::open(first));
    QTest::qSleep(300);
    QVERIFY(KSLog::open(second));
    KSLog::write(QStringLiteral("where"));
    KSLog::close();

    QVERIFY(!QFile::exists(second));
    const QRegularExpressionMatch match = kLine.match(lines(first).value(0));
    QVERIFY(match.hasMatch());
    // The clock was not restarted by the second open.
    QVERIFY2(match.captured(7).toDouble() >= 300, qPrintable(match.captured(7)));
}

void TestLog::missingFolderLeavesLoggingOff()
{
    QVERIFY(!KSLog::open(m_env.path("no/such/folder/log.txt")));
    QVERIFY(!KSLog::isOpen());
    KSLog::write(QStringLiteral("nowhere"));
}

// Two threads write 300 lines each at the same time; exactly 600 whole, matching lines shows that
// no write was lost or interleaved.
void TestLog::concurrentWritesKeepWholeLines()
{
    const QString path = m_env.path("threads.txt");
    QVERIFY(KSLog::open(path));
    const int perThread = 300;
    auto writer = [](const QString &tag) {
        for (int i = 0; i < perThread; ++i)
            KSLog::write(QStringLiteral("%1 line %2 with some text to widen the window").arg(tag).arg(i));
    };
    QScopedPointer<QThread> other(QThread::create(writer, QStringLiteral("worker")));
    other->start();
    writer(QStringLiteral("main"));
    QVERIFY(other->wait(10000));
    KSLog::close();

    const QStringList written = lines(path);
    QCOMPARE(written.size(), 2 * perThread);
    for (const QString &line : written)
        QVERIFY2(kLine.match(line).hasMatch() && line.endsWith(QStringLiteral("widen the window")),
                 qPrintable(line));
}

void TestLog::newFileIsOwnerOnly()
{
    const QString path = m_env.path("private.txt");
    QVERIFY(KSLog::open(path));
    KSLog::close();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ReadOther
        | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
}

// open must refuse a symbolic link, and the target must keep its exact bytes, so nothing was
// truncated or appended through the link.
void TestLog::linkInSharedFolderIsNotFollowed()
{
    const QString target = m_env.path("victim.txt");
    QVERIFY(LvTest::writeFile(target, "precious\n"));
    const QString link = m_env.path("linked-log.txt");
    QVERIFY(QFile::link(target, link));

    QVERIFY(!KSLog::open(link));
    KSLog::write(QStringLiteral("must not land in the target"));
    QCOMPARE(LvTest::readFile(target), QByteArray("precious\n"));
}

// Opening a pipe for writing waits for a reader: the start would hang.
void TestLog::pipeAtLogPathDoesNotStall()
{
    const QString path = m_env.path("pipe-log.txt");
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QElapsedTimer timer;
    timer.start();
    // open must refuse the pipe, and the 2000 ms bound catches an open that blocked instead.
    QVERIFY(!KSLog::open(path));
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(!KSLog::isOpen());
}

// folderIn normally names temp/kstmp; when kstmp is owned by another user and open to all, it
// falls back to kstmp- plus the effective user id, and that folder must deny group read and others
// read and write.
void TestLog::sharedFolderOfAnotherUserIsNotUsed()
{
    const QString temp = m_env.path("shared-tmp");
    QVERIFY(QDir().mkpath(temp));
    QCOMPARE(KSLog::folderIn(temp), temp + "/kstmp");
    QVERIFY(QDir(temp + "/kstmp").removeRecursively());

    // chown to another user needs root, so other runs stop after the first check.
    if (::geteuid() != 0)
        QSKIP("needs root to give a folder to another user");
    QVERIFY(QDir().mkdir(temp + "/kstmp"));
    QVERIFY(::chmod(QFile::encodeName(temp + "/kstmp").constData(), 0777) == 0);
    QVERIFY(::chown(QFile::encodeName(temp + "/kstmp").constData(), 65534, 65534) == 0);
    const QString own = temp + "/kstmp-" + QString::number(::geteuid());
    QCOMPARE(KSLog::folderIn(temp), own);
    QCOMPARE(QFile::permissions(own) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
