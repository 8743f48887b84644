#include <QtTest>
#include <climits>

#include "cjbig2check.h"

// The segment-header walk the page plug-in runs over JBIG2 data before the
// renderer decodes it: each row is one stream of segments and whether the
// decoder would stay within bounds on it.
namespace {

QByteArray be(quint32 value, int bytes = 4)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xff));
    return out;
}

// Segment header: number, type, no referred-to segments, page 1, data length.
QByteArray segment(quint32 type, const QByteArray &data, quint32 length = 0, quint32 number = 0)
{
    return be(number) + char(type) + char(0) + char(1) + be(length ? length : quint32(data.size())) + data;
}

QByteArray pageInfo(quint32 width, quint32 height, quint32 stripe = 0)
{
    return segment(48, be(width) + be(height) + be(0) + be(0) + char(0) + be(stripe, 2));
}

QByteArray regionInfo(quint32 width, quint32 height, quint32 x = 0, quint32 y = 0)
{
    return be(width) + be(height) + be(x) + be(y) + char(0);
}

QByteArray genericRegion(quint32 width, quint32 height, quint32 y = 0)
{
    return segment(38, regionInfo(width, height, 0, y) + char(1) + QByteArray(8, '\0'));
}

QByteArray codeTable(quint8 flags, qint32 low, qint32 high, const QByteArray &lines)
{
    return segment(53, char(flags) + be(quint32(low)) + be(quint32(high)) + lines);
}

// Huffman-coded (no AT bytes), exporting and adding count symbols.
QByteArray symbolDictionary(quint32 count)
{
    return segment(0, be(1, 2) + be(count) + be(count) + QByteArray(4, '\0'));
}

} // namespace

class TestJbig2Check : public QObject
{
    Q_OBJECT

private slots:
    void segments_data();
    void segments();
};

void TestJbig2Check::segments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("withinBounds");
    const QByteArray page = pageInfo(1800, 2700);
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("scanned page") << page + genericRegion(1800, 2700) << true;
    QTest::newRow("page of 2^32 pixels") << pageInfo(65536, 65536) << false;
    QTest::newRow("region of 10^10 pixels") << page + genericRegion(100000, 100000) << false;
    const QByteArray striped = pageInfo(65536, 0xffffffff, 128);
    QTest::newRow("striped page, low region") << striped + genericRegion(100, 100, 1000) << true;
    QTest::newRow("striped page grown past bounds") << striped + genericRegion(100, 100, 40000) << false;
    // Two lines of one prefix bit and one range bit ("0 1" twice) cover 0..4.
    QTest::newRow("code table its data covers") << page + codeTable(0, 0, 4, QByteArray(1, '\x50')) << true;
    // The fuzzed file's shape: the whole int range from four bytes of lines.
    QTest::newRow("code table its data cannot cover")
        << page + codeTable(0, INT_MIN, INT_MAX, QByteArray(4, '\0')) << false;
    // Six range bits holding 32: wider than the decoder's values.
    QTest::newRow("code table line of 32 bits") << codeTable(0x50, 0, 4, QByteArray(1, '\x40')) << false;
    QTest::newRow("symbol dictionary of 100 symbols") << symbolDictionary(100) << true;
    QTest::newRow("symbol dictionary of 2^24 symbols") << symbolDictionary(1u << 24) << false;
    QTest::newRow("pattern dictionary of 6.5 G pixels")
        << segment(16, char(0) + QByteArray(2, '\xff') + be(100000)) << false;
    QTest::newRow("pattern dictionary of 16 patterns") << segment(16, char(0) + QByteArray(2, '\x08') + be(15)) << true;
    const QByteArray grid = be(0) + be(0) + be(0) + be(0, 2) + be(0, 2);
    QTest::newRow("halftone grid of 10^10 cells")
        << page + segment(22, regionInfo(10, 10) + char(0) + be(100000) + be(100000) + grid) << false;
    QTest::newRow("halftone grid of 100 cells")
        << page + segment(22, regionInfo(10, 10) + char(0) + be(10) + be(10) + grid) << true;
    QTest::newRow("data ending inside a header") << page + page.left(7) << true;
    QTest::newRow("end of file segment ends the walk") << page + segment(51, {}) + pageInfo(65536, 65536) << true;
    // An immediate generic region of unknown length runs to the end of the data.
    QTest::newRow("unknown length, small region")
        << page + segment(38, regionInfo(10, 10) + QByteArray(40, '\0'), 0xffffffff) << true;
    QTest::newRow("unknown length, large region")
        << page + segment(38, regionInfo(100000, 100000) + QByteArray(40, '\0'), 0xffffffff) << false;
    QTest::newRow("length past the data") << page + segment(38, regionInfo(100000, 100000), 1000000) << false;
}

void TestJbig2Check::segments()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, withinBounds);
    QCOMPARE(CJbig2Check::withinBounds(data), withinBounds);
}

QTEST_GUILESS_MAIN(TestJbig2Check)
#include "test_jbig2check.moc"
