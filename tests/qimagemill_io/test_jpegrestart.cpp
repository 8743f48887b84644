// Large JPEGs with restart markers are read by two decoders, the second
// entering the data at a restart interval near its middle. Whatever the scale,
// the rows must be exactly those of one decoder alone (a read from memory,
// which never splits), and damaged or cut files must come out as they do alone.

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "formattarget.h"
#include "iotesthelpers.h"
#include "jpegtesthelpers.h"
#include "lvjpeghandler.h"
#include "lvjpegrestartentry.h"

using JpegTest::Read;
using JpegTest::readWith;

namespace {

// A picture with detail everywhere, so that every interval holds real data.
QImage painted(int width, int height)
{
    // Up to 3000 rectangles of varying size, hue and brightness over a gradient; the modulo keeps
    // each top-left corner inside the picture.
    QImage image = JpegTest::gradient(width, height);
    QPainter painter(&image);
    for (int i = 0; i < 3000; ++i)
        painter.fillRect((i * 7919) % width, (i * 104729) % height, 7 + i % 50, 5 + i % 31,
                         QColor::fromHsv((i * 37) % 360, 200, 60 + i % 190));
    return image;
}

// jpegtran rewrites a file with restart markers every `interval` (its syntax).
QString withRestarts(const QString &source, const QString &target, const QStringList &options)
{
    QProcess process;
    process.start("jpegtran", options + QStringList{"-outfile", target, source});
    // An empty string means jpegtran failed, exited non-zero or ran past 60 seconds; callers test
    // isEmpty.
    return process.waitForFinished(60000) && process.exitCode() == 0 ? target : QString();
}

// The last row a progress report called final, copied when it was reported.
struct ReportedRows
{
    // Each entry pairs a row index with that row's bytes as they stood when it was reported.
    QList<QPair<int, QByteArray>> rows;

    // Matches the callback shape QImageMill::setCallback takes: self is the ReportedRows and image
    // the picture being filled.
    static bool record(void *self, int percent, void *image)
    {
        const auto *picture = static_cast<const QImageMill *>(image);
        // The percentage becomes the last finished row, computed in 64 bits: at 750 rows, 50
        // percent gives 375 - 1 = 374, and 0 percent gives -1, which records nothing.
        const int row = int(qint64(percent) * picture->height() / 100) - 1;
        if (row >= 0) {
            const auto *bits = reinterpret_cast<const char *>(picture->scanLineEx(row));
            static_cast<ReportedRows *>(self)->rows.append({row, QByteArray(bits, picture->bytesPerLine())});
        }
        return true;
    }
};

// Finds the first restart marker (0xFF followed by 0xD0 to 0xD7; the 0xF8 mask keeps the fixed top
// bits) at or after from, returning the 0xFF's offset or -1; stopping at i + 1 < size keeps the
// second byte in range.
qint64 restartMarkerAfter(const QByteArray &data, qint64 from)
{
    for (qint64 i = from; i + 1 < data.size(); ++i) {
        if (uchar(data[int(i)]) == 0xFF && (uchar(data[int(i + 1)]) & 0xF8) == 0xD0)
            return i;
    }
    return -1;
}

} // namespace

class TestJpegRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameRowsAsOneDecoder_data();
    void sameRowsAsOneDecoder();
    void damagedFilesAsOneDecoder_data();
    void damagedFilesAsOneDecoder();
    void reducedRowsReportedOnceWritten_data();
    void reducedRowsReportedOnceWritten();
    void headerChangesOnlyTheOneFrame();

private:
    // Directory of the files made in initTestCase; m_temp owns it and deletes it when the test
    // object goes.
    QString m_dir;
    QTemporaryDir m_temp;
};

// A skip here skips every test, since all of them read files made below.
void TestJpegRestart::initTestCase()
{
    if (QStandardPaths::findExecutable("jpegtran").isEmpty())
        QSKIP("jpegtran (libjpeg-turbo-progs) is not installed");
    if (QThread::idealThreadCount() < 2)
        QSKIP("one processor: the reader never splits");
    m_dir = m_temp.path();
    const QString plain = m_dir + "/plain.jpg";
    QVERIFY(painted(3200, 2400).save(plain, "JPG", 90));
    // The same 3200 x 2400 picture with restart markers every MCU row, every 7 MCUs, and as grey
    // every 2 rows, in jpegtran's option syntax.
    QVERIFY(!withRestarts(plain, m_dir + "/rows.jpg", {"-restart", "1"}).isEmpty());
    QVERIFY(!withRestarts(plain, m_dir + "/blocks.jpg", {"-restart", "7B"}).isEmpty());
    QVERIFY(!withRestarts(plain, m_dir + "/grey.jpg", {"-grayscale", "-restart", "2"}).isEmpty());
    // Turns on the category's debug output so the reader's "restart interval" message reaches the
    // caught log.
    QLoggingCategory::setFilterRules("lumivue.imageformats.debug=true");
}

void TestJpegRestart::sameRowsAsOneDecoder_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<bool>("splits");
    const QString camera = IoTest::testFile("exif/exif-samples/67-0_length_string.jpg");
    const QString canon = IoTest::testFile("jpeg/exif-samples/corrupted.jpg");
    // Sizes relative to 3200 x 2400: full, exact halves and eighths, and 1000 x 750, which is no
    // whole number of eighths.
    const QList<QPair<const char *, QSize>> scales = {
        {"full", QSize()}, {"1/2", QSize(1600, 1200)}, {"1/8", QSize(400, 300)}, {"fitted", QSize(1000, 750)}};
    for (const auto &scale : scales) {
        QTest::addRow("4:2:0, a row an interval, %s", scale.first) << "rows.jpg" << scale.second << true;
        QTest::addRow("4:2:0, 7 blocks an interval, %s", scale.first) << "blocks.jpg" << scale.second << true;
        QTest::addRow("grey, %s", scale.first) << "grey.jpg" << scale.second << true;
        // A phone's photo (4:4:0, 504 MCUs an interval); a Canon's (4:2:2, 4)
        // cut short before the middle of its data, which only one decoder reads.
        if (!camera.isEmpty())
            QTest::addRow("phone camera, %s", scale.first) << camera << scale.second * 4032 / 3200 << true;
        if (!canon.isEmpty())
            QTest::addRow("cut Canon camera, %s", scale.first) << canon << scale.second * 3648 / 3200 << false;
    }
}

void TestJpegRestart::sameRowsAsOneDecoder()
{
    QFETCH(QString, file);
    QFETCH(QSize, scaled);
    QFETCH(bool, splits);
    // Bare names are files made in m_dir; testFile paths contain a slash.
    const QString path = file.contains('/') ? file : m_dir + "/" + file;
    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QBuffer memory;
    // The buffer read is the one-decoder reference; the file read is the one that may split.
    memory.setData(source.readAll());
    QVERIFY(memory.open(QIODevice::ReadOnly));
    // readAll left the file at its end; without the rewind the second read would start there.
    source.seek(0);
    const Read alone = readWith(&memory, scaled);
    JpegTest::startCatchingLog();
    const Read split = readWith(&source, scaled);
    const QStringList log = JpegTest::stopCatchingLog();
    QVERIFY(alone.ok);
    QVERIFY(split.ok);
    // Exactly one "restart interval" line when the read should split, none when it should not.
    QVERIFY2(log.filter("restart interval").size() == (splits ? 1 : 0), qPrintable(log.join('\n')));
    QCOMPARE(split.image.size(), alone.image.size());
    QCOMPARE(split.image.format(), alone.image.format());
    QVERIFY(split.image == alone.image);
}

void TestJpegRestart::damagedFilesAsOneDecoder_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<double>("at");
    QTest::addColumn<QSize>("scaled");
    // Two sizes, three positions and four kinds of damage give 24 rows.
    for (const QSize &scaled : {QSize(), QSize(400, 300)}) {
        const QString size = scaled.isValid() ? "1/8" : "full";
        for (double at : {0.3, 0.55, 0.9}) {
            QTest::addRow("cut at %.2f, %s", at, qPrintable(size)) << "cut" << at << scaled;
            QTest::addRow("byte flipped at %.2f, %s", at, qPrintable(size)) << "flip" << at << scaled;
            QTest::addRow("restart renumbered after %.2f, %s", at, qPrintable(size)) << "renumber" << at << scaled;
            QTest::addRow("restart removed after %.2f, %s", at, qPrintable(size)) << "remove" << at << scaled;
        }
    }
}

void TestJpegRestart::damagedFilesAsOneDecoder()
{
    QFETCH(QString, damage);
    QFETCH(double, at);
    QFETCH(QSize, scaled);
    QFile whole(m_dir + "/rows.jpg");
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QByteArray data = whole.readAll();
    const int offset = int(data.size() * at);
    // Every row needs a marker after the offset, even a cut, so that the damage falls inside the
    // entropy-coded data.
    const qint64 marker = restartMarkerAfter(data, offset);
    QVERIFY(marker > 0);
    if (damage == "cut")
        data.truncate(offset);
    else if (damage == "flip")
        data[offset] = char(data[offset] ^ 0x5A);
    else if (damage == "renumber")
        data[int(marker + 1)] = char(0xD0 | ((data[int(marker + 1)] + 3) & 7));
    else
        data.remove(int(marker), 2);
    // The damaged bytes go to disk because only the file read can split; the buffer over the same
    // bytes is the reference.
    const QString path = m_dir + "/damaged.jpg";
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(damaged.write(data), qint64(data.size()));
    damaged.close();
    QBuffer memory(&data);
    QVERIFY(memory.open(QIODevice::ReadOnly));
    const Read alone = readWith(&memory, scaled);
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    const Read split = readWith(&damaged, scaled);
    // A failed read must fail in both, and give the same partial picture.
    QCOMPARE(split.ok, alone.ok);
    QCOMPARE(split.image.size(), alone.image.size());
    QVERIFY(split.image == alone.image);
}

QTEST_GUILESS_MAIN(TestJpegRestart)
// A reduced read fills the caller's picture at its own size, from both
// decoders: a row reported done is never written again.
void TestJpegRestart::reducedRowsReportedOnceWritten_data()
{
    QTest::addColumn<QSize>("scaled");
    // Two eighths give 800 columns, below 1000, so three eighths are decoded and reduced to 1000 x
    // 750.
    QTest::newRow("3/8 reduced") << QSize(1000, 750);
    // One eighth gives 400 x 300, which covers 301 x 226 and is then reduced.
    QTest::newRow("1/8 reduced") << QSize(301, 226);
}

void TestJpegRestart::reducedRowsReportedOnceWritten()
{
    QFETCH(QSize, scaled);
    QFile source(m_dir + "/rows.jpg");
    QVERIFY(source.open(QIODevice::ReadOnly));
    LvJpegHandler handler;
    handler.setDevice(&source);
    handler.setOption(QImageIOHandler::ScaledSize, scaled);
    ReportedRows reported;
    QImageMill picture;
    picture.setCallback(&ReportedRows::record, &reported);
    JpegTest::startCatchingLog();
    const bool ok = handler.read(&picture);
    const QStringList log = JpegTest::stopCatchingLog();
    // Detached once read returns, so nothing is recorded while the rows are compared below.
    picture.setCallback(nullptr, nullptr);
    QVERIFY(ok);
    QCOMPARE(picture.size(), scaled);
    QCOMPARE(log.filter("restart interval").size(), 1);
    // Enough reports to span both decoders, the last naming the final row.
    QVERIFY(reported.rows.size() >= 50);
    QCOMPARE(reported.rows.last().first, scaled.height() - 1);
    // A row that changed after being reported was written again after being called done.
    for (const auto &row : qAsConst(reported.rows)) {
        const QByteArray now(reinterpret_cast<const char *>(picture.scanLineEx(row.first)), picture.bytesPerLine());
        QVERIFY2(now == row.second, qPrintable(QString("row %1").arg(row.first)));
    }
}

// The second decoder's header is the file's with the frame's height changed; a
// file with two frame headers gets none (found by fuzzing: both were patched).
void TestJpegRestart::headerChangesOnlyTheOneFrame()
{
    QFile file(m_dir + "/rows.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int sos = bytes.indexOf("\xFF\xDA");
    const int sof = bytes.indexOf("\xFF\xC0");
    QVERIFY(sos > 0 && sof > 0 && sof < sos);
    // Everything up to the end of the first SOS segment: its big-endian length counts the two
    // length bytes, plus 2 for the marker itself.
    const QByteArray fileHeader = bytes.left(sos + 2 + ((uchar(bytes[sos + 2]) << 8) | uchar(bytes[sos + 3])));

    const QByteArray header = LvJpegRestartEntry::header(fileHeader, 0x0102);
    QCOMPARE(header.size(), fileHeader.size());
    // In a SOF segment the height follows the marker, the length and the precision byte, at offset
    // 5.
    QCOMPARE(header.mid(sof + 5, 2), QByteArray("\x01\x02", 2));
    // Apart from those two height bytes, the header must be unchanged.
    QCOMPARE(header.left(sof + 5) + header.mid(sof + 7), fileHeader.left(sof + 5) + fileHeader.mid(sof + 7));

    const int sofLength = 2 + ((uchar(bytes[sof + 2]) << 8) | uchar(bytes[sof + 3]));
    QByteArray twoFrames = fileHeader;
    // A copy of the whole SOF segment goes in front of the first, giving two frame headers, for
    // which header() must return nothing.
    twoFrames.insert(sof, fileHeader.mid(sof, sofLength));
    QVERIFY(LvJpegRestartEntry::header(twoFrames, 0x0102).isEmpty());
}

#include "test_jpegrestart.moc"
