// The reduced read of a large JPEG without restart markers is made from the
// blocks' DC values, decoded by two threads, the second entering the data at
// a byte near its middle. Its DC values must be libjpeg's exactly, the split
// must give what one decoder gives wherever it enters, and damaged data must
// come out as libjpeg alone makes it (a read from memory, which never splits).

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <csetjmp>

#include "iotesthelpers.h"
#include "jpegtesthelpers.h"
#include "lvjpegdcfixture.h"
#include "lvjpegdcpixels.h"
#include "lvjpegdcscan.h"
#include "lvjpegdcsplit.h"
#include "lvjpegerrors.h"
#include "lvjpeghandler.h"
#include "lvjpegrestartentry.h"

using namespace LvJpegDcFixture;
using JpegTest::Read;
using JpegTest::readWith;

namespace {

struct DcRun
{
    bool ok = false;
    bool eachRowOnce = false;
    qint64 meeting = -1;
    DcPlanes planes;
};

// Our decoder alone (splitAt < 0) or split at that byte; reads past slowPast
// take a while.
DcRun ourDc(const QByteArray &file, qint64 splitAt, qint64 slowPast = -1)
{
    Header h;
    DcRun run;
    if (!readHeader(h, file))
        return run;
    const LvJpegDcScan scan(h.info);
    if (!scan.isValid())
        return run;
    Gather gather(scan, h.info);
    const LvJpegDcSplit::ReadAt read = readFrom(file);
    const auto slowRead = [read, slowPast](qint64 offset, char *to, qint64 size) {
        if (slowPast >= 0 && offset > slowPast)
            QThread::msleep(20);
        return read(offset, to, size);
    };
    LvJpegDcSplit split(scan, slowRead, h.dataStart);
    if (splitAt < 0) {
        run.ok = split.decodeAll(gather.sink());
    } else {
        const auto makeLower = [&gather](int row) { return LvJpegDcSplit::Lower{gather.sink(), row + 1, row + 1}; };
        run.ok = split.decodeSplit(splitAt, gather.sink(), makeLower, LvJpegDcSplit::Report());
        run.meeting = split.meetingIndex();
    }
    run.eachRowOnce = gather.eachRowOnce();
    run.planes = gather.planes;
    return run;
}

// A picture with detail everywhere, so that every row of blocks holds real data.
QImage painted(int width, int height)
{
    QImage image = JpegTest::gradient(width, height);
    QPainter painter(&image);
    const int count = width * height / 400;
    for (int i = 0; i < count; ++i)
        painter.fillRect(int(qint64(i) * 7919 % width), int(qint64(i) * 104729 % height), 3 + i % 40, 2 + i % 23,
                         QColor::fromHsv((i * 37) % 360, 200, 30 + i % 220));
    return image;
}

struct Encoding
{
    int h = 2, v = 2; // of the first component
    bool grey = false;
    int quality = 85;
    bool optimize = false;
    int restartRows = 0; // a restart marker after each this many rows of MCUs
};

QByteArray encode(const QImage &image, const Encoding &e)
{
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(image.width());
    c.image_height = JDIMENSION(image.height());
    c.input_components = e.grey ? 1 : 3;
    c.in_color_space = e.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, e.quality, TRUE);
    c.optimize_coding = e.optimize ? TRUE : FALSE;
    c.comp_info[0].h_samp_factor = e.h;
    c.comp_info[0].v_samp_factor = e.v;
    c.restart_in_rows = e.restartRows;
    jpeg_start_compress(&c, TRUE);
    const QImage rows = image.convertToFormat(e.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int y = 0; y < rows.height(); ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(rows.constScanLine(y));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    const QByteArray file(reinterpret_cast<const char *>(out), int(size));
    free(out);
    jpeg_destroy_compress(&c);
    return file;
}

QByteArray testFile(const QString &name)
{
    QFile file(IoTest::testFile(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 dataStartOf(const QByteArray &file)
{
    Header h;
    return readHeader(h, file) ? h.dataStart : -1;
}

// The first stuffed FF 00 at or after a byte of the data.
qint64 stuffedPairAfter(const QByteArray &file, qint64 from)
{
    const qint64 at = file.indexOf(QByteArray("\xFF\x00", 2), int(from));
    return at < 0 ? from : at;
}

} // namespace

class TestJpegDcSplit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dcMatchesLibjpeg_data();
    void dcMatchesLibjpeg();
    void tableBuilding_data();
    void tableBuilding();
    void refusesWhatItCannotDecode_data();
    void refusesWhatItCannotDecode();
    void splitMatchesOneDecoder_data();
    void splitMatchesOneDecoder();
    void restartSplitMatchesOneDecoder_data();
    void restartSplitMatchesOneDecoder();
    void damageBeforeTheEntry();
    void damagedDataFailsAlike_data();
    void damagedDataFailsAlike();
    void damageAtTheMeeting();
    void freshStartAtTheMeetingRecord();
    void splitPictureMatchesOneDecoder();
    void readerMatchesLibjpegPath_data();
    void readerMatchesLibjpegPath();

private:
    QTemporaryDir m_dir;
    QByteArray m_big;
};

void TestJpegDcSplit::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QLoggingCategory::setFilterRules("lumivue.imageformats.debug=true");
    m_big = encode(painted(1024, 768), Encoding());
}

void TestJpegDcSplit::dcMatchesLibjpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    // Whether the data holds every MCU (else libjpeg warns and makes up the rest).
    QTest::addColumn<bool>("complete");
    const QImage picture = painted(333, 250);
    QTest::newRow("made 4:2:0") << QString() << encode(picture, Encoding()) << true;
    QTest::newRow("made 4:2:2") << QString() << encode(picture, Encoding{2, 1, false, 90, false}) << true;
    QTest::newRow("made 4:4:0") << QString() << encode(picture, Encoding{1, 2, false, 90, false}) << true;
    QTest::newRow("made 4:4:4 quality 100") << QString() << encode(picture, Encoding{1, 1, false, 100, false}) << true;
    QTest::newRow("made 4:2:0 optimised tables")
        << QString() << encode(picture, Encoding{2, 2, false, 75, true}) << true;
    QTest::newRow("made grey") << QString() << encode(picture, Encoding{1, 1, true, 92, false}) << true;
    QTest::newRow("made 1x1 pixel") << QString() << encode(painted(1, 1), Encoding()) << true;
    QTest::newRow("made 4:2:0 restart every row")
        << QString() << encode(picture, Encoding{2, 2, false, 85, false, 1}) << true;
    QTest::newRow("made grey restart every 3 rows")
        << QString() << encode(picture, Encoding{1, 1, true, 90, false, 3}) << true;
    const char *files[] = {"jpeg/pillow/hopper.jpg",
                           "jpeg/pillow/flower.jpg",
                           "jpeg/pillow/iptc.jpg",
                           "jpeg/gdk-pixbuf/bug143608-comment.jpg",
                           "jpeg/pillow/hopper_gray.jpg",
                           "jpeg/jpeg-decoder/grayscale_16x24_sampling2x2.jpg",
                           "jpeg/pillow/hopper_16bit_qtables.jpg",
                           "jpeg/jpeg-decoder/jpg-size-33x33.jpg",
                           "jpeg/jpeg-decoder/jpg-size-7x7.jpg",
                           "jpeg/jpeg-decoder/extraneous-data.jpg",
                           "jpeg/jpeg-decoder-crash/multiple-0xff-before-eoi.jpg",
                           "jpeg/pillow/flower2.jpg",
                           "jpeg/pillow/xmp_test.jpg",
                           "jpeg/wide-gamut/rgb-to-gbr-test.jpg"};
    for (const char *f : files)
        QTest::newRow(f) << QString(f) << QByteArray() << true;
    QTest::newRow("premature end") << QString("jpeg/pillow/ultrahdr.jpg") << QByteArray() << false;
}

// Every block's DC value, for real files of several layouts and made ones.
void TestJpegDcSplit::dcMatchesLibjpeg()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    if (!file.isEmpty()) {
        if (IoTest::testFile(file).isEmpty())
            QSKIP("no test pictures on this machine");
        bytes = testFile(file);
    }
    const DcPlanes expected = libjpegDc(bytes);
    QVERIFY(!expected.isEmpty());
    const DcRun ours = ourDc(bytes, -1);
    // Data that ends early is left to libjpeg.
    QCOMPARE(ours.ok, complete);
    if (!complete)
        return;
    QVERIFY(ours.eachRowOnce);
    QCOMPARE(ours.planes, expected);
}

void TestJpegDcSplit::tableBuilding_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("counts");
    QTest::addColumn<bool>("valid");
    const QByteArray none(16, 0);
    QByteArray twoOfOne = none, fiveOfOne = none, sixteenBits = none;
    twoOfOne[0] = 2;
    fiveOfOne[0] = 5;
    sixteenBits[15] = 100;
    QByteArray standard = none;
    standard[1] = 1;
    standard[2] = 5;
    for (int l = 3; l < 9; ++l)
        standard[l] = 1;
    QTest::newRow("DC table as libjpeg writes it") << int(LvJpegHuffman::Dc) << standard << true;
    QTest::newRow("AC codes of 16 bits") << int(LvJpegHuffman::Ac) << sixteenBits << true;
    QTest::newRow("every code of one bit used") << int(LvJpegHuffman::Ac) << twoOfOne << false;
    QTest::newRow("more codes than the length holds") << int(LvJpegHuffman::Dc) << fiveOfOne << false;
    QTest::newRow("DC size symbol above 15")
        << int(LvJpegHuffman::Dc) << QByteArray(none).replace(0, 1, "\x01") << false;
}

// Tables whose codes overflow their lengths are refused before any entry is
// written (libjpeg refuses them too); a DC symbol above 15 is no size.
void TestJpegDcSplit::tableBuilding()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, counts);
    QFETCH(bool, valid);
    quint8 bits[17] = {};
    for (int l = 1; l <= 16; ++l)
        bits[l] = quint8(counts[l - 1]);
    quint8 symbols[256];
    for (int i = 0; i < 256; ++i)
        symbols[i] = quint8(QTest::currentDataTag() == QByteArray("DC size symbol above 15") ? 16 + i : i % 12);
    LvJpegHuffman table;
    QCOMPARE(table.build(LvJpegHuffman::Kind(kind), bits, symbols), valid);
    QCOMPARE(table.isValid(), valid);
}

void TestJpegDcSplit::refusesWhatItCannotDecode_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("CMYK") << "jpeg/jpeg-decoder/jpg-cmyk-2.jpg";
    QTest::newRow("RGB without YCbCr") << "jpeg/jpeg-decoder/rgb.jpg";
    QTest::newRow("progressive") << "jpeg/jpeg-decoder/jpg-progressive.jpg";
}

void TestJpegDcSplit::refusesWhatItCannotDecode()
{
    QFETCH(QString, file);
    if (IoTest::testFile(file).isEmpty())
        QSKIP("no such test picture on this machine");
    Header h;
    QVERIFY(readHeader(h, testFile(file)));
    QVERIFY(!LvJpegDcScan(h.info).isValid());
}

void TestJpegDcSplit::splitMatchesOneDecoder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("splitAt");
    QTest::addColumn<bool>("meets");
    const QByteArray big = encode(painted(1024, 768), Encoding());
    const QByteArray grey = encode(painted(900, 700), Encoding{1, 1, true, 95, false});
    const QByteArray wide = encode(painted(1500, 400), Encoding{2, 1, false, 100, true});
    const QByteArray one = encode(painted(640, 480), Encoding{1, 1, false, 90, false});
    for (const auto &made : {std::make_pair("4:2:0", big), std::make_pair("grey", grey),
                             std::make_pair("4:2:2 quality 100", wide), std::make_pair("4:4:4", one)}) {
        const QByteArray &file = made.second;
        const qint64 start = dataStartOf(file), size = file.size();
        const qint64 pair = stuffedPairAfter(file, start + (size - start) / 2);
        QVERIFY(uchar(file[int(pair)]) == 0xFF);
        const QString name = made.first;
        QTest::newRow(qPrintable(name + " at the data's start")) << file << start << true;
        QTest::newRow(qPrintable(name + " before the data")) << file << qint64(0) << true;
        for (int percent : {3, 25, 50, 61, 75, 90})
            QTest::newRow(qPrintable(name + QString(" at %1 %").arg(percent)))
                << file << start + (size - start) * percent / 100 << true;
        QTest::newRow(qPrintable(name + " at a stuffed FF")) << file << pair << true;
        QTest::newRow(qPrintable(name + " at a stuffed pair's 00")) << file << pair + 1 << true;
        QTest::newRow(qPrintable(name + " after a stuffed pair")) << file << pair + 2 << true;
        QTest::newRow(qPrintable(name + " at the end marker")) << file << size - 2 << false;
        QTest::newRow(qPrintable(name + " past the end")) << file << size + 100 << false;
    }
    const QString photo = IoTest::testFile("jpeg/pillow/flower.jpg");
    if (!photo.isEmpty()) {
        const QByteArray file = testFile("jpeg/pillow/flower.jpg");
        for (int percent : {10, 50, 80})
            QTest::newRow(qPrintable(QString("photo at %1 %").arg(percent)))
                << file << qint64(file.size()) * percent / 100 << true;
    }
}

// Wherever the second decoder enters, the DC values are the single decoder's,
// every row of MCUs handed on once; away from the end the two meet.
void TestJpegDcSplit::splitMatchesOneDecoder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, splitAt);
    QFETCH(bool, meets);
    const DcRun alone = ourDc(bytes, -1);
    QVERIFY(alone.ok);
    const DcRun split = ourDc(bytes, splitAt);
    QVERIFY(split.ok);
    QVERIFY(split.eachRowOnce);
    QCOMPARE(split.planes, alone.planes);
    QCOMPARE(split.meeting >= 0, meets);
}

void TestJpegDcSplit::restartSplitMatchesOneDecoder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("percent");
    const QByteArray everyRow = encode(painted(1024, 768), Encoding{2, 2, false, 85, false, 1});
    const QByteArray greyEveryTwo = encode(painted(900, 700), Encoding{1, 1, true, 95, false, 2});
    for (int percent : {1, 30, 50, 90})
        QTest::newRow(qPrintable(QString("4:2:0 every row, %1 %").arg(percent))) << everyRow << percent;
    for (int percent : {20, 50})
        QTest::newRow(qPrintable(QString("grey every two rows, %1 %").arg(percent))) << greyEveryTwo << percent;
    if (!IoTest::testFile("jpeg/pillow/xmp_test.jpg").isEmpty())
        QTest::newRow("photo with markers, 50 %") << testFile("jpeg/pillow/xmp_test.jpg") << 50;
}

// Entering at a restart marker: the same values as one decoder, each row once.
void TestJpegDcSplit::restartSplitMatchesOneDecoder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, percent);
    Header h;
    QVERIFY(readHeader(h, bytes));
    const LvJpegDcScan scan(h.info);
    QVERIFY(scan.isValid());
    QVERIFY(scan.restartInterval() > 0);
    const DcRun alone = ourDc(bytes, -1);
    QVERIFY(alone.ok);
    const LvJpegRestartEntry::Layout layout{h.dataStart, scan.restartInterval(), scan.mcusPerRow(), scan.mcuRows()};
    const LvJpegRestartEntry entry =
        LvJpegRestartEntry::find(readFrom(bytes), layout, h.dataStart + (bytes.size() - h.dataStart) * percent / 100);
    QVERIFY(entry.isValid());
    Gather gather(scan, h.info);
    LvJpegDcSplit split(scan, readFrom(bytes), h.dataStart);
    const LvJpegDcSplit::Lower lower{gather.sink(), entry.mcuRow(), entry.mcuRow() + 1};
    QVERIFY(
        split.decodeFromRestart(entry.dataOffset(), entry.interval(), gather.sink(), lower, LvJpegDcSplit::Report()));
    QCOMPARE(gather.rowsSeen.count(1) + gather.rowsSeen.count(2), scan.mcuRows());
    QCOMPARE(gather.rowsSeen.count(2), 1);
    QCOMPARE(gather.planes, alone.planes);
}

// Found by fuzz_jpegdc: a first decoder that stopped right at the second's
// restart interval never checked the marker there, so an interval whose data
// ran on past where it should end passed in the split and failed alone.
void TestJpegDcSplit::damageBeforeTheEntry()
{
    QByteArray bytes = encode(painted(1024, 768), Encoding{2, 2, false, 85, false, 1});
    Header h;
    QVERIFY(readHeader(h, bytes));
    const LvJpegDcScan scan(h.info);
    const LvJpegRestartEntry::Layout layout{h.dataStart, scan.restartInterval(), scan.mcusPerRow(), scan.mcuRows()};
    const qint64 middle = h.dataStart + (bytes.size() - h.dataStart) / 2;
    const LvJpegRestartEntry before = LvJpegRestartEntry::find(readFrom(bytes), layout, middle);
    QVERIFY(before.isValid());
    bytes.insert(int(before.dataOffset() - 2), char(0x35));
    QVERIFY(!ourDc(bytes, -1).ok);
    const LvJpegRestartEntry entry = LvJpegRestartEntry::find(readFrom(bytes), layout, middle);
    QCOMPARE(entry.mcuRow(), before.mcuRow());
    Gather gather(scan, h.info);
    LvJpegDcSplit split(scan, readFrom(bytes), h.dataStart);
    const LvJpegDcSplit::Lower lower{gather.sink(), entry.mcuRow(), entry.mcuRow()};
    QVERIFY(
        !split.decodeFromRestart(entry.dataOffset(), entry.interval(), gather.sink(), lower, LvJpegDcSplit::Report()));
}

void TestJpegDcSplit::damagedDataFailsAlike_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("splitAt");
    const qint64 start = dataStartOf(m_big), size = m_big.size();
    const qint64 middle = start + (size - start) / 2;
    QTest::newRow("cut in the first half") << m_big.left(int(start + (size - start) / 4)) << middle;
    QTest::newRow("cut in the second half") << m_big.left(int(start + (size - start) * 3 / 4)) << middle;
    QTest::newRow("cut right after the split") << m_big.left(int(middle + 10)) << middle;
    QTest::newRow("cut at the last bytes") << m_big.left(int(size - 3)) << middle;
    QByteArray marker = m_big;
    marker[int(middle + 4000)] = char(0xFF);
    marker[int(middle + 4001)] = char(0xD9);
    QTest::newRow("end marker in the second half") << marker << middle;
    QByteArray early = m_big;
    early[int(start + 500)] = char(0xFF);
    early[int(start + 501)] = char(0xC4);
    QTest::newRow("marker in the first half") << early << middle;
    QByteArray noise = m_big;
    for (int i = 0; i < 64; ++i)
        noise[int(middle + 3000 + i)] = char((i * 97) & 0x7F);
    QTest::newRow("noise in the second half") << noise << middle;
}

// Damaged or cut data: the split fails where one decoder fails, and gives
// its values where it does not, never reading past the data.
void TestJpegDcSplit::damagedDataFailsAlike()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, splitAt);
    const DcRun alone = ourDc(bytes, -1);
    const DcRun split = ourDc(bytes, splitAt);
    QCOMPARE(split.ok, alone.ok);
    if (alone.ok)
        QCOMPARE(split.planes, alone.planes);
    // Cut data is refused: the reader then leaves the file to libjpeg.
    if (bytes.size() < m_big.size())
        QVERIFY(!alone.ok);
}

// Found by fuzz_jpegdc: the second decoder met damage right after the MCU
// where the first met it and started afresh a byte later; when the meeting
// came before it had buffered anything new, it went on from its fresh start
// and the split succeeded where one decoder fails. The fresh starts' reads
// are slowed so that the meeting comes first.
void TestJpegDcSplit::damageAtTheMeeting()
{
    QFile file(LV_DC_FIXTURES "/damage-right-after-the-meeting.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!ourDc(bytes, -1).ok);
    for (int i = 0; i < 3; ++i) {
        const DcRun split = ourDc(bytes, 678, 678);
        QCOMPARE(split.meeting, qint64(3));
        QVERIFY(!split.ok);
    }
}

// Found by fuzz_jpegdc: the second decoder's first start broke off, and its
// next start's first MCU (where the decoders met) was noted at the same place
// in its buffer as that break: the break was taken for one after the meeting
// and the split failed where one decoder succeeds.
void TestJpegDcSplit::freshStartAtTheMeetingRecord()
{
    QFile file(LV_DC_FIXTURES "/fresh-start-where-the-meeting-record-is.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const DcRun alone = ourDc(bytes, -1);
    QVERIFY(alone.ok);
    const DcRun split = ourDc(bytes, 301);
    QCOMPARE(split.meeting, qint64(10));
    QVERIFY(split.ok);
    QCOMPARE(split.planes, alone.planes);
}

// The reduced picture the reader makes from the split equals the one a single
// decoder makes, bit for bit, wherever the split falls.
void TestJpegDcSplit::splitPictureMatchesOneDecoder()
{
    Header h;
    QVERIFY(readHeader(h, m_big));
    const LvJpegDcScan scan(h.info);
    QVERIFY(scan.isValid());
    const QSize scaled = scan.scaledSize(), wanted(50, 37);
    const auto reduce = [&](qint64 splitAt) {
        QImage out(wanted, QImage::Format_ARGB32);
        out.fill(Qt::transparent);
        const auto rowAt = [&out](int y) { return out.scanLine(y); };
        LvJpegReducer upperReducer(scaled, wanted, 4, 0, rowAt);
        LvJpegDcPixels upper(scan, &upperReducer, 0, scaled.height());
        std::unique_ptr<LvJpegReducer> lowerReducer;
        std::unique_ptr<LvJpegDcPixels> lower;
        const auto upperSink = [&upper](int row, const std::vector<qint16> *p) { return upper.addRow(row, p); };
        LvJpegDcSplit split(scan, readFrom(m_big), h.dataStart);
        if (splitAt < 0) {
            if (!split.decodeAll(upperSink))
                return QImage();
            return out;
        }
        const auto makeLower = [&](int row) {
            const int first = (row + 1) * scan.rowsPerMcuRow();
            const int upperEnd = upperReducer.upperEnd(first);
            upper.setRowEnd(upperEnd);
            lowerReducer.reset(new LvJpegReducer(scaled, wanted, 4, first, rowAt));
            lower.reset(new LvJpegDcPixels(scan, lowerReducer.get(), first, scaled.height()));
            LvJpegDcPixels *pixels = lower.get();
            const int upperRows = (upperEnd + scan.rowsPerMcuRow() - 1) / scan.rowsPerMcuRow();
            return LvJpegDcSplit::Lower{[pixels](int r, const std::vector<qint16> *p) { return pixels->addRow(r, p); },
                                        row + 1, upperRows};
        };
        if (!split.decodeSplit(splitAt, upperSink, makeLower, LvJpegDcSplit::Report()) || split.meetingIndex() < 0)
            return QImage();
        return out;
    };
    const QImage alone = reduce(-1);
    QVERIFY(!alone.isNull());
    const qint64 start = dataStartOf(m_big);
    for (int percent : {1, 20, 50, 77, 95}) {
        const QImage split = reduce(start + (m_big.size() - start) * percent / 100);
        QVERIFY2(split == alone, qPrintable(QString::number(percent)));
    }
}

void TestJpegDcSplit::readerMatchesLibjpegPath_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("damage");
    QTest::addColumn<int>("width");
    const QString photo = "jpeg/pillow/xmp_test.jpg";
    // The reader takes pictures from 40 megapixels on.
    const int big = 8800, small = 6000;
    QTest::newRow("photo") << photo << 0 << big;
    QTest::newRow("photo with restart markers") << photo << 4 << big;
    QTest::newRow("photo cut in the second half") << photo << 1 << big;
    QTest::newRow("photo with noise in the second half") << photo << 2 << big;
    QTest::newRow("photo cut in the first half") << photo << 3 << big;
    QTest::newRow("fine detail with noise in the second half") << QString() << 2 << big;
    QTest::newRow("photo below 40 megapixels") << photo << 0 << small;
}

// Through the reader: a large file read reduced from a file (the DC split)
// against the same bytes from memory (libjpeg alone): close for whole data,
// the same where damage leaves the file to libjpeg, and where the picture is
// too small for the DC read.
void TestJpegDcSplit::readerMatchesLibjpegPath()
{
    QFETCH(QString, source);
    QFETCH(int, damage);
    QFETCH(int, width);
    QImage picture = painted(width, width * 5 / 9);
    if (!source.isEmpty()) {
        if (IoTest::testFile(source).isEmpty())
            QSKIP("no test pictures on this machine");
        picture = QImage(IoTest::testFile(source)).scaledToWidth(width, Qt::SmoothTransformation);
    }
    QVERIFY(!picture.isNull());
    const bool big = qint64(picture.width()) * picture.height() >= 40000000;
    QByteArray bytes = encode(picture, Encoding{2, 2, false, 90, false, damage == 4 ? 1 : 0});
    picture = QImage();
    if (damage == 1)
        bytes.truncate(bytes.size() * 3 / 4);
    if (damage == 2) {
        for (int i = 0; i < 64; ++i)
            bytes[bytes.size() * 2 / 3 + i] = char((i * 89) & 0x7F);
    }
    if (damage == 3)
        bytes.truncate(bytes.size() / 3);
    // Restart markers but no damage.
    damage = damage == 4 ? 0 : damage;
    const QString path = m_dir.filePath("big.jpg");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
    out.close();
    Header h;
    QVERIFY(readHeader(h, bytes));
    // Scale 1/8 and a little less.
    const QSize wanted(int(h.info.image_width) / 9, int(h.info.image_height) / 9);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    JpegTest::startCatchingLog();
    const Read split = readWith(&file, wanted);
    const QStringList log = JpegTest::stopCatchingLog();
    QVERIFY2(log.filter("DC values decoded by two threads").size() == (big ? 1 : 0), qPrintable(log.join('\n')));
    QBuffer memory(&bytes);
    memory.open(QIODevice::ReadOnly);
    const Read alone = readWith(&memory, wanted);
    QCOMPARE(split.ok, alone.ok);
    QCOMPARE(split.image.size(), alone.image.size());
    if (!big || !log.filter("left to libjpeg").isEmpty()) {
        QVERIFY(damage || !big);
        QVERIFY(split.image == alone.image);
        return;
    }
    // Noise that still decodes is decoded alike; the rows differ only where
    // libjpeg's scaled transform keeps some colour detail.
    QVERIFY(damage != 1 && damage != 3);
    const double mean = IoTest::meanDifference(split.image, alone.image);
    QVERIFY2(mean < (source.isEmpty() ? 8 : 1), qPrintable(QString::number(mean)));
}

QTEST_GUILESS_MAIN(TestJpegDcSplit)
#include "test_jpegdcsplit.moc"
