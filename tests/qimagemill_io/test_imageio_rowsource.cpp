/*
 * Checks RowSource two ways: take decides from a list of accepted formats and a fallback whether a
 * picture's rows are handed out as they are or converted, and each step (picked, expanded, cmyk,
 * unpremultiplied) is fed one hand-written row whose output bytes are compared with expected ones.
 */
#include <QtTest>

#include "rowsource.h"

// The writers' shared row source: which pictures it converts, and the pixel
// layouts its steps make from a row.
class TestRowSource : public QObject
{
    Q_OBJECT

private slots:
    void take_data();
    void take();
    void layouts_data();
    void layouts();
};

using Formats = QVector<QImage::Format>;

void TestRowSource::take_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<Formats>("taken");
    QTest::addColumn<QImage::Format>("fallback");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QImage::Format>("rowFormat");

    const Formats writer32{QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Indexed8};
    QTest::newRow("taken as it is") << QImage::Format_ARGB32 << writer32 << QImage::Format_RGB32 << false
                                    << QImage::Format_ARGB32;
    QTest::newRow("palette taken") << QImage::Format_Indexed8 << writer32 << QImage::Format_RGB32 << false
                                   << QImage::Format_Indexed8;
    QTest::newRow("16-bit converted") << QImage::Format_RGB16 << writer32 << QImage::Format_RGB32 << true
                                      << QImage::Format_RGB32;
    // Grayscale8 is not in the list, so it becomes the fallback ARGB32 rather than RGB32 as in the
    // row above.
    QTest::newRow("grey converted when not taken")
        << QImage::Format_Grayscale8 << writer32 << QImage::Format_ARGB32 << true << QImage::Format_ARGB32;
}

void TestRowSource::take()
{
    QFETCH(QImage::Format, format);
    QFETCH(Formats, taken);
    QFETCH(QImage::Format, fallback);
    QFETCH(bool, converted);
    QFETCH(QImage::Format, rowFormat);

    // Built as ARGB32 and then converted, so every format starts from the same opaque colour.
    QImage image(5, 3, QImage::Format_ARGB32);
    image.fill(qRgba(200, 100, 50, 255));
    image = image.convertToFormat(format);
    RowSource source(image);
    QVERIFY(source.take(taken, fallback));
    QCOMPARE(source.isConverted(), converted);
    QCOMPARE(source.format(), rowFormat);
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = source.row(y);
        QVERIFY(row);
        // A row that was not converted must point straight into the picture's own scanline, not
        // into a copy.
        QVERIFY(converted || row == image.constScanLine(y));
    }
}

void TestRowSource::layouts_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("expected");

    // Two pixels of a 32-bit picture, bytes as stored: B G R A.
    const QByteArray bgra("\x10\x20\x30\x80\x01\x02\x03\xFF", 8);
    // picked takes a stride of 4 bytes per pixel and a list of byte indexes: {0,1,2} keeps B G R
    // and drops alpha.
    QTest::newRow("BGR from BGRA") << "bgr" << bgra << QByteArray("\x10\x20\x30\x01\x02\x03", 6);
    QTest::newRow("RGB from BGRA") << "rgb" << bgra << QByteArray("\x30\x20\x10\x03\x02\x01", 6);
    QTest::newRow("RGBA from BGRA") << "rgba" << bgra << QByteArray("\x30\x20\x10\x80\x03\x02\x01\xFF", 8);
    // A stride of 1 with index 0 three times spreads each grey byte into B, G and R.
    QTest::newRow("grey to BGR") << "grey" << QByteArray("\x40\x90", 2) << QByteArray("\x40\x40\x40\x90\x90\x90", 6);
    // The table has one entry; index 7 is past it.
    QTest::newRow("palette past its table is black")
        << "palette" << QByteArray("\x00\x07", 2) << QByteArray("\x33\x22\x11\xFF\x00\x00\x00\xFF", 8);
    // Without the picture's own CMYK transform only the naive conversion applies.
    const QByteArray bgr("\x10\x20\x30\x01\x02\x03", 6);
    // The expected bytes follow K = 255 minus the largest of R, G, B and each ink as that largest
    // minus its own channel: for R 30, G 20, B 10, K is CF and C, M, Y are 00, 10, 20.
    QTest::newRow("naive CMYK") << "cmyk" << bgr << QByteArray("\x00\x10\x20\xCF\x00\x01\x02\xFC", 8);
    // Each byte here is 255 minus the plain one above.
    QTest::newRow("Adobe CMYK is inverted")
        << "adobe" << bgr << QByteArray("\xFF\xEF\xDF\x30\xFF\xFE\xFD\x03", 8);
    // Alpha 80 is about half, so 10 20 30 doubles to 20 40 60; the opaque second pixel stays as it
    // is.
    QTest::newRow("straight alpha") << "straight" << bgra << QByteArray("\x20\x40\x60\x80\x01\x02\x03\xFF", 8);
}

void TestRowSource::layouts()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, expected);

    const QImage image(2, 1, QImage::Format_ARGB32);
    RowSource source(image);
    const uchar *in = reinterpret_cast<const uchar *>(row.constData());
    const uchar *out = step == "bgr"   ? source.picked(in, 4, {0, 1, 2})
        : step == "rgb"                ? source.picked(in, 4, {2, 1, 0})
        : step == "rgba"               ? source.picked(in, 4, {2, 1, 0, 3})
        : step == "grey"               ? source.picked(in, 1, {0, 0, 0})
        : step == "palette"            ? source.expanded(in, {qRgb(0x11, 0x22, 0x33)})
        : step == "cmyk"               ? source.cmyk(in, nullptr, RowSource::Ink::Plain)
        : step == "adobe"              ? source.cmyk(in, nullptr, RowSource::Ink::Inverted)
                                       : source.unpremultiplied(in);
    // Only as many output bytes as the expected row holds are compared.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), expected.size()), expected);
}

QTEST_GUILESS_MAIN(TestRowSource)
#include "test_imageio_rowsource.moc"
