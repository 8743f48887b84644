/*
 * Tests QImageMill's cropping copy, its fill colour for rotation, its smooth and fast scaling, and
 * the row-band splitting used for parallel scaling. Smooth and fast results are checked against
 * referenceSmooth and referenceFast, which restate the expected arithmetic as plain
 * single-threaded loops, for both ordinary and big-storage images. ThreadCount and BandLimits are
 * scope guards that restore the global pool size and the band limits, so settings changed by one
 * test do not reach later ones. The band tests then require that splitting rows across threads
 * changes no output byte.
 */
#include <QAtomicInt>
#include <QThreadPool>
#include <QtTest>
#include <cstring>
#include <vector>

#include "lvtestfixture.h"
#include "millhelpers.h"

namespace {

// The horizontal pass written out literally, as the single-precision walk it is.
void referenceRow(uchar *out, int dstW, const uchar *in, int srcW, int bpp, int x0, int x1)
{
    // Enlarging: each output x maps to source position x*srcW/dstW, split into a whole pixel i and
    // a fraction f in 256ths, and blends pixel i with its right neighbour, clamped to the last
    // pixel. With srcW 2, dstW 4 and pixels 0 and 255, x=1 gives p=2, i=0, f=128 and (255*128)>>8
    // = 127, while x=2 and x=3 land on pixel 1 with the neighbour clamped to it, giving 255.
    if (srcW < dstW) {
        for (int x = x0; x < x1; ++x) {
            // The 64-bit product keeps x*srcW from overflowing on wide images.
            const qint64 p = qint64(x) * srcW;
            const int i = int(p / dstW);
            const int f = int((p % dstW) * 256 / dstW);
            const int i2 = qMin(i + 1, srcW - 1);
            for (int k = 0; k < bpp; ++k)
                out[(x - x0) * bpp + k] = uchar((in[i * bpp + k] * (256 - f) + in[i2 * bpp + k] * f) >> 8);
        }
    } else if (srcW == dstW) {
        // Equal widths need no resampling, so the window [x0, x1) is copied byte for byte.
        memcpy(out, in + x0 * bpp, size_t((x1 - x0) * bpp));
    } else {
        // Reducing: source pixels are summed per channel, and an output pixel is emitted as the
        // run's average once the source position i/r reaches x. With pixels 10, 20, 30, 40 and
        // r=2, i=0 emits 10 alone, i=2 emits (20+30)/2 = 25, and the trailing 40 is summed but
        // never emitted.
        const float r = float(srcW) / float(dstW);
        // Starting at int(x0*r) makes a window that begins mid-row skip the source pixels left of
        // it.
        int i = int(x0 * r);
        int x = x0;
        int n = 0;
        std::vector<int> sums(size_t(bpp), 0);
        while (i < srcW) {
            for (int k = 0; k < bpp; ++k)
                sums[size_t(k)] += in[i * bpp + k];
            ++n;
            if (float(x) <= float(i) / r) {
                // The walk stops once the window's last output is written instead of running to
                // the end of the row.
                if (x >= x1)
                    break;
                for (int k = 0; k < bpp; ++k) {
                    out[(x - x0) * bpp + k] = uchar(sums[size_t(k)] / n);
                    sums[size_t(k)] = 0;
                }
                n = 0;
                ++x;
            }
            ++i;
        }
    }
}

// The smooth scaler as one single pass, rows untouched by it keep 0xCD.
QImage referenceSmooth(const QImage &src, QSize size, QRect rect)
{
    const int srcW = src.width();
    const int srcH = src.height();
    const int dstW = size.width();
    const int dstH = size.height();
    // bpp counts bytes per pixel, and every byte is resampled on its own, so 16-bit-per-channel
    // formats are averaged byte by byte rather than per sample.
    const int bpp = src.depth() / 8;
    const int bytes = rect.width() * bpp;
    QImage dst(rect.size(), src.format());
    // Filling with 0xCD makes any destination row that the vertical pass never writes stand out
    // against the scaler's output.
    dst.fill(0xCDCDCDCD);
    const int x0 = rect.left();
    const int x1 = rect.left() + rect.width();
    // h resamples one source row horizontally to just the rect's columns, and the vertical
    // branches below combine these rows.
    auto h = [&](int r) {
        QByteArray row(bytes, '\0');
        referenceRow(reinterpret_cast<uchar *>(row.data()), dstW, src.constScanLine(r), srcW, bpp, x0, x1);
        return row;
    };
    // Enlarging vertically: each destination row i blends source rows c and c+1, with c+1 clamped
    // to the last row, using the same 256ths fraction as the horizontal pass.
    if (srcH < dstH) {
        for (int i = rect.top(); i < rect.top() + rect.height(); ++i) {
            const qint64 p = qint64(i) * srcH;
            const int c = int(p / dstH);
            const int f = int((p % dstH) * 256 / dstH);
            const QByteArray a = h(c);
            const QByteArray b = h(qMin(c + 1, srcH - 1));
            uchar *out = dst.scanLine(i - rect.top());
            for (int k = 0; k < bytes; ++k)
                out[k] = uchar((uchar(a[k]) * (256 - f) + uchar(b[k]) * f) >> 8);
        }
    } else if (srcH == dstH) {
        // With equal heights, each destination row is the horizontally resampled source row of the
        // same index.
        for (int i = rect.top(); i < rect.top() + rect.height(); ++i)
            memcpy(dst.scanLine(i - rect.top()), h(i).constData(), size_t(bytes));
    } else {
        // Reducing vertically: s0 is the first source row feeding rect.top(), and j is the next
        // destination row to write. Rows are accumulated and emitted when source row i maps to cur
        // >= j, so with srcH 4, dstH 2 and top 0, row 0 comes from source row 0 alone and row 1
        // from the average of rows 1 and 2.
        const qint64 s0 = qint64(rect.top()) * srcH / dstH;
        qint64 j = s0 * dstH / srcH;
        std::vector<int> sums(size_t(bytes), 0);
        int n = 0;
        for (qint64 i = s0; i < srcH; ++i) {
            const QByteArray row = h(int(i));
            for (int k = 0; k < bytes; ++k)
                sums[size_t(k)] += uchar(row[k]);
            ++n;
            const qint64 cur = i * dstH / srcH;
            if (cur >= j) {
                if (j >= rect.top() + rect.height())
                    break;
                // The row is written at cur minus the rect top, clamped at 0, so a destination row
                // computed above the window's top lands in its first row.
                uchar *out = dst.scanLine(int(qMax<qint64>(0, cur - rect.top())));
                for (int k = 0; k < bytes; ++k) {
                    out[k] = uchar(sums[size_t(k)] / n);
                    sums[size_t(k)] = 0;
                }
                ++j;
                n = 0;
            }
        }
    }
    return dst;
}

// Nearest-neighbour reference: window pixel (i, d) takes source pixel (int(srcW/dstW*(i+left)),
// int(srcH/dstH*(d+top))), computed in double. Whole pixels are copied as bytes. Formats under 8
// bits per pixel (bytes == 0) go through pixelIndex and setPixel, and the colour table is copied
// so that the indices keep their colours.
QImage referenceFast(const QImage &src, QSize size, QRect rect)
{
    QImage dst(rect.size(), src.format());
    dst.setColorTable(src.colorTable());
    dst.fill(0);
    const int bytes = src.depth() / 8;
    for (int d = 0; d < rect.height(); ++d) {
        const int sy = int(double(src.height()) / size.height() * (d + rect.top()));
        for (int i = 0; i < rect.width(); ++i) {
            const int sx = int((i + rect.left()) * (double(src.width()) / size.width()));
            if (bytes == 0)
                dst.setPixel(i, d, uint(src.pixelIndex(sx, sy)));
            else
                memcpy(dst.scanLine(d) + i * bytes, src.constScanLine(sy) + sx * bytes, size_t(bytes));
        }
    }
    return dst;
}

// Has the callback shape that setCallback takes and returns false on every call.
bool refuseAll(void *, int, void *)
{
    return false;
}

// Restores the global pool's maximum thread count, captured at construction, when the test leaves
// scope, including after a failed QCOMPARE returns early.
struct ThreadCount
{
    int saved = QThreadPool::globalInstance()->maxThreadCount();
    ~ThreadCount() { QThreadPool::globalInstance()->setMaxThreadCount(saved); }
};

// Calls resetBandLimits on scope exit, so limits set by a test, even one that fails early, do not
// carry into later tests.
struct BandLimits
{
    ~BandLimits() { QImageMillPrivate::resetBandLimits(); }
};

} // namespace

class TestQImageMillScale : public QObject
{
    Q_OBJECT

private slots:
    void copyExFillsOutside_data();
    void copyExFillsOutside();
    void copyExMonoBitOffsets_data();
    void copyExMonoBitOffsets();
    void copyExKeepsAttributes();
    void fillColorForRotate_data();
    void fillColorForRotate();
    void smoothExamples();
    void scaledExEdges();
    void bandSizes_data();
    void bandSizes();
    void runRowBlocksCoversEveryRowOnce();
    void smoothMatchesSinglePass_data();
    void smoothMatchesSinglePass();
    void smoothBandsAreBitIdentical();
    void fastMatchesNearestRule_data();
    void fastMatchesNearestRule();
    void scaleRefusals();
};

void TestQImageMillScale::copyExFillsOutside_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("big");
    QTest::addColumn<QRgb>("fill");
    // ARGB32 expects a fill of 0 and RGB888 a fill of white, each with an ordinary and a
    // big-storage source.
    QTest::newRow("argb32 transparent") << QImage::Format_ARGB32 << false << QRgb(0);
    QTest::newRow("argb32 big") << QImage::Format_ARGB32 << true << QRgb(0);
    QTest::newRow("rgb888 white") << QImage::Format_RGB888 << false << qRgb(255, 255, 255);
    QTest::newRow("rgb888 big") << QImage::Format_RGB888 << true << qRgb(255, 255, 255);
}

void TestQImageMillScale::copyExFillsOutside()
{
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    QFETCH(QRgb, fill);
    const QImage source = MillTest::picture(30, 30, format);
    const QImageMill image = big ? MillTest::toBig(source) : QImageMill(source);
    // For big rows a BigStorage exists only around the two copyEx calls, and corner must still
    // report isBigImage afterwards.
    BigStorage *storage = big ? new BigStorage : nullptr;
    // The rect starts 10 pixels before the top-left corner, so its first 10 rows and columns must
    // be fill and the rest the source's top-left 10×10 block.
    const QImageMill corner = image.copyEx(QRect(-10, -10, 20, 20));
    // From (25, 27) a 30×30 source has only 5 columns and 3 rows left, so the rest of this 10×10
    // result must be fill.
    const QImageMill edge = image.copyEx(25, 27, 10, 10);
    delete storage;
    QCOMPARE(corner.isBigImage(), big);
    QCOMPARE(corner.size(), QSize(20, 20));
    const QImage c = MillTest::plain(corner);
    const QImage e = MillTest::plain(edge);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QRgb expected = x < 10 || y < 10 ? fill : source.pixel(x - 10, y - 10);
            QCOMPARE(c.pixel(x, y), expected);
        }
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            QCOMPARE(e.pixel(x, y), x < 5 && y < 3 ? source.pixel(25 + x, 27 + y) : fill);
    }
    // A zero or negative width must give a null image.
    QVERIFY(image.copyEx(QRect(5, 5, 0, 4)).isNull());
    QVERIFY(image.copyEx(5, 5, -3, 4).isNull());
}

void TestQImageMillScale::copyExMonoBitOffsets_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QRect>("rect");
    // The x offsets 3 and 5 start mid-byte in both bit orders, while 8 with width 16 starts and
    // ends on byte boundaries.
    QTest::newRow("msb odd") << QImage::Format_Mono << QRect(3, 2, 13, 7);
    QTest::newRow("lsb odd") << QImage::Format_MonoLSB << QRect(5, 1, 20, 9);
    QTest::newRow("msb aligned") << QImage::Format_Mono << QRect(8, 0, 16, 5);
}

void TestQImageMillScale::copyExMonoBitOffsets()
{
    QFETCH(QImage::Format, format);
    QFETCH(QRect, rect);
    const QImage source = MillTest::picture(41, 12, format);
    // QImage::copy of the same rect is the expected result for both ordinary and big sources.
    const QImageMill expected(source.copy(rect));
    QVERIFY(MillTest::samePixels(QImageMill(source).copyEx(rect), expected));
    QVERIFY(MillTest::samePixels(MillTest::toBig(source).copyEx(rect), expected));
}

void TestQImageMillScale::copyExKeepsAttributes()
{
    QImage source = MillTest::picture(12, 9, QImage::Format_Indexed8);
    source.setDotsPerMeterX(3937);
    source.setDotsPerMeterY(2000);
    source.setText(QStringLiteral("Author"), QStringLiteral("lumivue"));
    QImageMill image(source);
    image.setOrgFileCmyk(true);
    // Partial, full and big-storage copies must all carry the colour table, the resolution and the
    // text, and the CMYK flag is checked on a full copy.
    for (const QImageMill &copy : {image.copyEx(), image.copyEx(2, 2, 5, 5), MillTest::toBig(source).copyEx()}) {
        QCOMPARE(copy.colorTable(), source.colorTable());
        QCOMPARE(copy.dotsPerMeterY(), 2000);
        QCOMPARE(copy.text(QStringLiteral("Author")), QStringLiteral("lumivue"));
    }
    QVERIFY(image.copyEx().isOrgFileCmyk());
    // A full copy is independent of its source.
    QImageMill full = image.copyEx();
    // Flipping one byte of the copy must leave the source's first byte equal to that of the
    // untouched QImage.
    full.scanLineEx(0)[0] ^= 0xFF;
    QCOMPARE(image.constScanLine(0)[0], source.constScanLine(0)[0]);
}

void TestQImageMillScale::fillColorForRotate_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QVector<QRgb>>("table");
    QTest::addColumn<uint>("fill");
    QTest::addColumn<bool>("transparent");
    // ARGB32 and RGB32 expect 0 and transparent; RGB888 and Grayscale16 expect 0xFFFFFFFF and
    // opaque. Indexed rows expect the index of the first fully transparent entry (3, not 4), or 0
    // and opaque when there is none. Mono rows expect 0xFFFFFFFF when entry 1 is transparent and 0
    // when entry 0 is.
    QTest::newRow("argb32") << QImage::Format_ARGB32 << QVector<QRgb>() << 0u << true;
    QTest::newRow("rgb32") << QImage::Format_RGB32 << QVector<QRgb>() << 0u << true;
    QTest::newRow("rgb888") << QImage::Format_RGB888 << QVector<QRgb>() << 0xFFFFFFFFu << false;
    QTest::newRow("grayscale16") << QImage::Format_Grayscale16 << QVector<QRgb>() << 0xFFFFFFFFu << false;
    QTest::newRow("indexed8 transparent entry") << QImage::Format_Indexed8
                                                << QVector<QRgb>{0xFF000000, 0xFFFFFFFF, 0xFF808080, 0x00000000, 0}
                                                << 3u << true;
    QTest::newRow("indexed8 opaque") << QImage::Format_Indexed8 << QVector<QRgb>{0xFF000000, 0xFFFFFFFF} << 0u
                                     << false;
    QTest::newRow("mono transparent 1") << QImage::Format_Mono << QVector<QRgb>{0xFF000000, 0x00FFFFFF}
                                        << 0xFFFFFFFFu << true;
    QTest::newRow("mono transparent 0") << QImage::Format_MonoLSB << QVector<QRgb>{0x00000000, 0xFFFFFFFF} << 0u
                                        << true;
}

void TestQImageMillScale::fillColorForRotate()
{
    QFETCH(QImage::Format, format);
    QFETCH(QVector<QRgb>, table);
    QFETCH(uint, fill);
    QFETCH(bool, transparent);
    QImageMill image(QImage(4, 4, format));
    if (!table.isEmpty())
        image.setColorTable(table);
    // The flag starts at the opposite of the expected value, which shows that the call writes it.
    bool isTransparent = !transparent;
    QCOMPARE(getFillColorForRotate(image, isTransparent), fill);
    QCOMPARE(isTransparent, transparent);
}

void TestQImageMillScale::smoothExamples()
{
    QImage two(2, 1, QImage::Format_Grayscale8);
    two.scanLine(0)[0] = 0;
    two.scanLine(0)[1] = 255;
    // Pixels 0 and 255 enlarged to four follow the enlarging rule traced in referenceRow.
    const QImageMill four = QImageMill(two).scaledEx(QSize(4, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(four.scanLineEx(0)), 4), QByteArray("\x00\x7f\xff\xff", 4));

    QImage wide(4, 1, QImage::Format_Grayscale8);
    memcpy(wide.scanLine(0), "\x0a\x14\x1e\x28", 4);
    // Four pixels halved follow the reducing walk traced in referenceRow.
    const QImageMill half = QImageMill(wide).scaledEx(QSize(2, 1), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(half.scanLineEx(0)), 2), QByteArray("\x0a\x19", 2));

    // The same rules vertically and through resample_row with a column window.
    const QImageMill tall = QImageMill(wide.transformed(QTransform().rotate(90)))
                                .scaledEx(QSize(1, 2), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The row rotated into a 1×4 column and halved vertically must give the same 10 and 25 as the
    // horizontal reduction.
    QCOMPARE(tall.scanLineEx(0)[0], uchar(10));
    QCOMPARE(tall.scanLineEx(1)[0], uchar(25));
    uchar out[2] = {0, 0};
    // The window [1, 3) must yield outputs 1 and 2 of the 0,255 enlargement to four, 127 and 255.
    resample_row(out, 4, two.constScanLine(0), 2, 8, 1, 3);
    QCOMPARE(out[0], uchar(127));
    QCOMPARE(out[1], uchar(255));
}

void TestQImageMillScale::scaledExEdges()
{
    const QImageMill image(LvTest::makeImage(40, 30));
    // A zero target width and a null source both give null images.
    QVERIFY(image.scaledEx(QSize(0, 100)).isNull());
    QVERIFY(QImageMill().scaledEx(QSize(10, 10)).isNull());
    // KeepAspectRatio fits 40×30 inside the box: 20×100 is bounded by width to 20×15, and 1000×1
    // by its one-pixel height to 1×1.
    QCOMPARE(image.scaledEx(QSize(20, 100), Qt::KeepAspectRatio).size(), QSize(20, 15));
    QCOMPARE(image.scaledEx(QSize(1000, 1), Qt::KeepAspectRatio).size(), QSize(1, 1));

    for (const QImageMill &source : {image, MillTest::toBig(image)}) {
        // A same-size smooth scale must equal its source, and writing to the result must leave the
        // source byte unchanged, for ordinary and big storage alike.
        QImageMill same = source.scaledEx(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(MillTest::samePixels(same, source));
        const uchar before = source.scanLineEx(3)[5];
        same.scanLineEx(3)[5] = uchar(~before);
        QCOMPARE(source.scanLineEx(3)[5], before);
    }
}

void TestQImageMillScale::bandSizes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QVector<int>>("bands");
    // The table expects bands of at least 200 rows and at most 8 bands. Fewer than 400 rows stay
    // in one band, spare rows go to the last band (1601 gives seven of 200 and one of 201), and
    // large counts split evenly into 8.
    QTest::newRow("399 rows") << 399 << QVector<int>{399};
    QTest::newRow("400 rows") << 400 << QVector<int>{200, 200};
    QTest::newRow("1600 rows") << 1600 << QVector<int>(8, 200);
    QTest::newRow("1601 rows") << 1601 << QVector<int>{200, 200, 200, 200, 200, 200, 200, 201};
    QTest::newRow("100000 rows") << 100000 << QVector<int>(8, 12500);
    QTest::newRow("1 row") << 1 << QVector<int>{1};
}

void TestQImageMillScale::bandSizes()
{
    QFETCH(int, rows);
    QFETCH(QVector<int>, bands);
    QCOMPARE(row_band_sizes(rows), bands);
}

void TestQImageMillScale::runRowBlocksCoversEveryRowOnce()
{
    ThreadCount threads;
    BandLimits limits;
    // At least 7 rows per band would allow 140 bands for the 983 rows from 17 on, so the cap of 16
    // is expected whatever the pool size.
    QImageMillPrivate::setBandLimits(7, 16);
    for (int poolSize : {1, 2, 5}) {
        QThreadPool::globalInstance()->setMaxThreadCount(poolSize);
        // Each row from 17 to 999 must be visited exactly once and rows below 17 never, so bands
        // must neither overlap nor leave gaps.
        std::vector<QAtomicInt> hits(1000);
        QAtomicInt bands;
        run_row_blocks(17, 983, [&](int first, int end) {
            bands.fetchAndAddRelaxed(1);
            for (int r = first; r < end; ++r)
                hits[size_t(r)].fetchAndAddRelaxed(1);
        });
        QCOMPARE(bands.loadRelaxed(), 16);
        for (int r = 0; r < 1000; ++r)
            QCOMPARE(hits[size_t(r)].loadRelaxed(), r >= 17 ? 1 : 0);
    }
}

void TestQImageMillScale::smoothMatchesSinglePass_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QImage::Format>("format");
    const QImage::Format argb = QImage::Format_ARGB32;
    // The rows cover reducing, enlarging, equal and mixed directions per axis, crops with odd
    // offsets, and 1-, 3-, 4- and 8-byte formats. A null rect stands for the whole target.
    QTest::newRow("reduce argb32") << QSize(97, 61) << QSize(40, 23) << QRect() << argb;
    QTest::newRow("reduce argb32 crop") << QSize(97, 61) << QSize(40, 23) << QRect(5, 3, 20, 15) << argb;
    QTest::newRow("reduce rgb888 crop") << QSize(200, 1000) << QSize(37, 111) << QRect(3, 50, 30, 40)
                                        << QImage::Format_RGB888;
    QTest::newRow("reduce gray8 odd top") << QSize(101, 307) << QSize(33, 100) << QRect(1, 33, 31, 60)
                                          << QImage::Format_Grayscale8;
    QTest::newRow("reduce rgba64") << QSize(45, 60) << QSize(20, 17) << QRect() << QImage::Format_RGBA64;
    QTest::newRow("reduce gray16") << QSize(45, 60) << QSize(19, 21) << QRect(2, 2, 15, 15)
                                   << QImage::Format_Grayscale16;
    QTest::newRow("enlarge argb32 crop") << QSize(61, 97) << QSize(200, 150) << QRect(17, 40, 100, 90) << argb;
    QTest::newRow("enlarge rgb888") << QSize(7, 5) << QSize(31, 23) << QRect() << QImage::Format_RGB888;
    QTest::newRow("same width taller") << QSize(50, 40) << QSize(50, 80) << QRect() << argb;
    QTest::newRow("same height narrower") << QSize(50, 40) << QSize(30, 40) << QRect(4, 5, 20, 30) << argb;
    QTest::newRow("same height same width crop") << QSize(50, 40) << QSize(50, 40) << QRect(4, 5, 20, 30) << argb;
    QTest::newRow("wider and lower") << QSize(50, 40) << QSize(120, 20) << QRect() << argb;
    QTest::newRow("narrower and taller") << QSize(120, 20) << QSize(50, 45) << QRect() << QImage::Format_RGB32;
    QTest::newRow("deep vertical reduction") << QSize(20, 3000) << QSize(5, 5) << QRect()
                                             << QImage::Format_Grayscale8;
    QTest::newRow("reduce argb32 wide window") << QSize(130, 40) << QSize(19, 9) << QRect() << argb;
    QTest::newRow("reduce argb32 long runs") << QSize(700, 30) << QSize(23, 7) << QRect(1, 1, 21, 5) << argb;
    QTest::newRow("deep horizontal reduction") << QSize(3000, 10) << QSize(7, 3) << QRect() << argb;
    QTest::newRow("argb32 premultiplied") << QSize(64, 64) << QSize(21, 13) << QRect() << QImage::Format_ARGB32_Premultiplied;
}

void TestQImageMillScale::smoothMatchesSinglePass()
{
    QFETCH(QSize, source);
    QFETCH(QSize, size);
    QFETCH(QRect, rect);
    QFETCH(QImage::Format, format);
    const QImage picture = MillTest::picture(source.width(), source.height(), format);
    // The reference gets the whole-target rect explicitly when the row's rect is null.
    const QImageMill expected(referenceSmooth(picture, size, rect.isNull() ? QRect(QPoint(), size) : rect));

    QImageMill ordinary;
    // s and r are reset from the row before each call, so both runs start from the same size and
    // rect.
    QSize s = size;
    QRect r = rect;
    QImageMill src(picture);
    src.setCallback(&refuseAll, &src);  // progress never cancels scaling
    QVERIFY(image_scale_crop(ordinary, src, s, r, Qt::SmoothTransformation, false));
    // The ordinary source must give an ordinary image, and scaleCrop on a big source must give a
    // big one.
    QVERIFY(!ordinary.isBigImage());
    QVERIFY(MillTest::samePixels(ordinary, expected));

    BigStorage storage;
    const QImageMill bigSource = MillTest::toBig(picture);
    s = size;
    r = rect;
    QImageMill big = QImageMill(bigSource).scaleCrop(s, r, Qt::SmoothTransformation);
    QVERIFY(big.isBigImage());
    QVERIFY(MillTest::samePixels(big, expected));
}

void TestQImageMillScale::smoothBandsAreBitIdentical()
{
    ThreadCount threads;
    BandLimits limits;
    struct Case
    {
        QSize source;
        QSize size;
        QRect rect;
    };
    // The cases reduce with a crop, reduce the whole image, and enlarge vertically from row 100,
    // so bands start at varied source offsets.
    const QList<Case> cases{
        {QSize(300, 997), QSize(128, 331), QRect(10, 37, 100, 250)},
        {QSize(90, 1000), QSize(40, 333), QRect()},
        {QSize(64, 150), QSize(50, 517), QRect(0, 100, 50, 400)},
    };
    for (const Case &c : cases) {
        const QImageMill source(MillTest::picture(c.source.width(), c.source.height(), QImage::Format_ARGB32));
        // Limits of 1 and 1 give a single band. That result is checked against the reference and
        // then becomes the byte-for-byte target for every banded run.
        QImageMillPrivate::setBandLimits(1, 1);
        QSize s = c.size;
        QRect r = c.rect;
        const QImageMill single = QImageMill(source).scaleCrop(s, r, Qt::SmoothTransformation);
        const QImageMill expected(referenceSmooth(source, c.size, c.rect.isNull() ? QRect(QPoint(), c.size) : c.rect));
        QVERIFY(MillTest::samePixels(single, expected));
        // The sweep covers pool size, minimum band rows and band count, and any mismatch fails
        // with a message naming the configuration.
        for (int poolSize : {1, 2, 3, 4}) {
            QThreadPool::globalInstance()->setMaxThreadCount(poolSize);
            for (int minRows : {1, 2, 3, 16, 50}) {
                for (int bands : {2, 3, 5, 8, 16}) {
                    QImageMillPrivate::setBandLimits(minRows, bands);
                    s = c.size;
                    r = c.rect;
                    const QImageMill banded = QImageMill(source).scaleCrop(s, r, Qt::SmoothTransformation);
                    if (!MillTest::samePixels(banded, single))
                        QFAIL(qPrintable(QStringLiteral("threads %1, band rows %2, bands %3, source %4x%5")
                                             .arg(poolSize).arg(minRows).arg(bands)
                                             .arg(c.source.width()).arg(c.source.height())));
                }
            }
        }
    }
}

void TestQImageMillScale::fastMatchesNearestRule_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("mode");
    QTest::newRow("argb32 reduce") << QImage::Format_ARGB32 << QSize(23, 17) << QRect() << int(Qt::FastTransformation);
    QTest::newRow("rgb888 enlarge crop") << QImage::Format_RGB888 << QSize(150, 90) << QRect(20, 10, 70, 60)
                                         << int(Qt::FastTransformation);
    QTest::newRow("gray16") << QImage::Format_Grayscale16 << QSize(70, 20) << QRect() << int(Qt::FastTransformation);
    // The indexed and mono rows ask for smooth scaling yet still expect the nearest-neighbour
    // result.
    QTest::newRow("indexed8 smooth asked") << QImage::Format_Indexed8 << QSize(33, 71) << QRect(3, 4, 20, 50)
                                           << int(Qt::SmoothTransformation);
    QTest::newRow("mono") << QImage::Format_Mono << QSize(37, 29) << QRect(1, 2, 30, 20) << int(Qt::SmoothTransformation);
    QTest::newRow("mono lsb") << QImage::Format_MonoLSB << QSize(91, 13) << QRect() << int(Qt::FastTransformation);
}

void TestQImageMillScale::fastMatchesNearestRule()
{
    QFETCH(QImage::Format, format);
    QFETCH(QSize, size);
    QFETCH(QRect, rect);
    QFETCH(int, mode);
    const QImage picture = MillTest::picture(53, 41, format);
    const QImageMill expected(referenceFast(picture, size, rect.isNull() ? QRect(QPoint(), size) : rect));
    for (bool big : {false, true}) {
        // Ordinary and big sources must both match the reference and keep the picture's colour
        // table.
        QImageMill source = big ? MillTest::toBig(picture) : QImageMill(picture);
        source.setCallback(&refuseAll, &source);
        QSize s = size;
        QRect r = rect;
        QImageMill result;
        QVERIFY(image_scale_crop(result, source, s, r, Qt::TransformationMode(mode), false));
        QVERIFY(MillTest::samePixels(result, expected));
        QCOMPARE(result.colorTable(), picture.colorTable());
    }
}

void TestQImageMillScale::scaleRefusals()
{
    const QImageMill image(LvTest::makeImage(20, 20));
    QImageMill dst;
    QSize size(10, 10);
    QRect outside(50, 50, 5, 5);
    // A rect lying wholly outside the 10×10 target is refused.
    QVERIFY(!image_scale_crop(dst, image, size, outside, Qt::SmoothTransformation, false));
    QRect flat(0, 0, 5, 0);
    // A rect of zero height and a target of zero width are both refused.
    QVERIFY(!fast_scale_image(dst, image, size, flat, false));
    QSize none(0, 10);
    QRect whole;
    QVERIFY(!image_scale_crop(dst, image, none, whole, Qt::FastTransformation, false));
    QSize same(20, 20);
    whole = QRect();
    // A same-size fast scale with the last argument false is expected to share pixel storage with
    // the source. With true, it must allocate new storage that holds the same pixels.
    QVERIFY(fast_scale_image(dst, image, same, whole, false));
    QCOMPARE(dst.constBits(), image.constBits());  // shared
    whole = QRect();
    QVERIFY(image_scale_crop(dst, image, same, whole, Qt::SmoothTransformation, true));
    QVERIFY(dst.constBits() != image.constBits());
    QVERIFY(MillTest::samePixels(dst, image));
    // scaleCrop reports the same outside-rect refusal as a null image.
    QVERIFY(QImageMill(image).scaleCrop(size, outside, Qt::FastTransformation).isNull());

    // A target that is also the source is rebuilt, not scaled onto itself.
    QImageMill self(LvTest::makeImage(40, 40));
    // The expected result is computed before self is overwritten by the call below.
    const QImageMill expected = self.scaledEx(QSize(13, 13), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QSize small(13, 13);
    whole = QRect();
    QVERIFY(image_scale_crop(self, self, small, whole, Qt::SmoothTransformation, false));
    QVERIFY(MillTest::samePixels(self, expected));
}

QTEST_GUILESS_MAIN(TestQImageMillScale)
#include "test_qimagemill_scale.moc"
