/*
 * Tests QImageMill's geometry and drawing against the Qt toolkit and across storages: quarter
 * turns, mirrors, turns by any angle, drawing big images in strips through painter_drawImageEx,
 * and merging one image into another with clipping, refusals and cancelling. Most tests run per
 * format in both storages: addFormatRows gives each format an ordinary and a big row, and source()
 * and MillTest::picture build the inputs. A BigStorage guard is kept alive where the results must
 * come out big too. CountingDevice counts drawImage calls, so the number of strips drawn can be
 * checked.
 */
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QtTest>
#include <cstring>

#include "lvtestfixture.h"
#include "millhelpers.h"

namespace {

// 1-bit, palette, gray, packed and 16-bit-channel layouts covered by every data-driven test; built
// once and reused.
const QList<QImage::Format> &allFormats()
{
    static const QList<QImage::Format> formats{
        QImage::Format_Mono,        QImage::Format_MonoLSB, QImage::Format_Indexed8,
        QImage::Format_Grayscale8,  QImage::Format_Grayscale16, QImage::Format_RGB16,
        QImage::Format_RGB888,      QImage::Format_RGB32,   QImage::Format_ARGB32,
        QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA64,
        QImage::Format_Alpha8,      QImage::Format_RGB444,  QImage::Format_ARGB8565_Premultiplied,
        QImage::Format_RGB666,      QImage::Format_RGBA8888, QImage::Format_A2RGB30_Premultiplied,
        QImage::Format_RGBX64};
    return formats;
}

void addFormatRows()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<bool>("big");
    // Two rows per format, named by the enum's number: one with ordinary input, one with big.
    for (QImage::Format format : allFormats()) {
        const QByteArray name = QByteArray::number(int(format));
        QTest::newRow(("format " + name).constData()) << format << false;
        QTest::newRow(("big format " + name).constData()) << format << true;
    }
}

// By default 37 x 23; a 37-pixel 1-bit row is 4 full bytes plus 5 bits, so partial last bytes get
// tested.
QImageMill source(QImage::Format format, bool big, int width = 37, int height = 23)
{
    const QImage picture = MillTest::picture(width, height, format);
    return big ? MillTest::toBig(picture) : QImageMill(picture);
}

// A paint device that only counts the pictures drawn on it.
class CountingEngine : public QPaintEngine
{
public:
    int images = 0;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    // The only counted call; pixmaps are ignored.
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++images; }
    Type type() const override { return User; }
};

class CountingDevice : public QPaintDevice
{
public:
    explicit CountingDevice(QSize size)
        : m_size(size)
    {
    }
    // The engine is mutable because paintEngine() is const.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    int drawnImages() const { return m_engine.images; }

protected:
    // 96 dpi, 32-bit depth and pixel ratio 1; any other metric answers 1000.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    QSize m_size;
    mutable CountingEngine m_engine;
};

struct ProgressStop
{
    int calls = 0;
    // Counts calls and answers true for the first three, false from the fourth on.
    static bool afterThree(void *data, int, void *)
    {
        return ++static_cast<ProgressStop *>(data)->calls <= 3;
    }
};

} // namespace

class TestQImageMillGeometry : public QObject
{
    Q_OBJECT

private slots:
    void quarterTurnCorners();
    void quarterTurnsMatchToolkit_data();
    void quarterTurnsMatchToolkit();
    void turnsAndMirrorsGiveBackTheOriginal_data();
    void turnsAndMirrorsGiveBackTheOriginal();
    void mirrorsMatchToolkit_data();
    void mirrorsMatchToolkit();
    void sharingCases();
    void anyAngle();
    void anyAngleBigMatchesOrdinary_data();
    void anyAngleBigMatchesOrdinary();
    void monoMirrorTenPixels_data();
    void monoMirrorTenPixels();
    void drawStripPlan();
    void drawPathsCountImages();
    void drawBigMatchesOrdinary_data();
    void drawBigMatchesOrdinary();
    void mergeClipping_data();
    void mergeClipping();
    void mergeRefusals();
    void mergeStopsOnCancel();
    void realPictures_data();
    void realPictures();
};

void TestQImageMillGeometry::quarterTurnCorners()
{
    // 3 x 2 with a distinct value per pixel, so each pixel's destination can be checked.
    QImageMill image(QImage(3, 2, QImage::Format_RGB32));
    const QRgb pixels[2][3] = {{0xFF000001, 0xFF000002, 0xFF000003}, {0xFF000004, 0xFF000005, 0xFF000006}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, pixels[y][x]);
    // 90 turns clockwise: the top-left pixel goes to (1, 0) of the 2 x 3 result and the
    // bottom-right to (0, 2).
    const QImageMill right = image.rotated(90, 0);
    QCOMPARE(right.size(), QSize(2, 3));
    QCOMPARE(right.pixel(1, 0), pixels[0][0]);
    QCOMPARE(right.pixel(0, 2), pixels[1][2]);
    // 270 turns the other way: the top-right pixel goes to (0, 0) and the bottom-left to (1, 2).
    const QImageMill left = image.rotated(270, 0);
    QCOMPARE(left.size(), QSize(2, 3));
    QCOMPARE(left.pixel(0, 0), pixels[0][2]);
    QCOMPARE(left.pixel(1, 2), pixels[1][0]);
    // Angles wrap around a full turn: −90 gives the same as 270, and 450 the same as 90.
    QVERIFY(MillTest::samePixels(image.rotated(-90, 0), left));
    QVERIFY(MillTest::samePixels(image.rotated(450, 0), right));
}

void TestQImageMillGeometry::quarterTurnsMatchToolkit_data()
{
    addFormatRows();
}

void TestQImageMillGeometry::quarterTurnsMatchToolkit()
{
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    // Sizes that cross cache tiles and leave partial register blocks.
    for (const QSize &size : {QSize(150, 71), QSize(517, 262)}) {
        QImageMill image = source(format, big, size.width(), size.height());
        const QImage picture = MillTest::plain(image);
        // The guard lives through both turns, so big rows must give big results; ordinary rows run
        // without it.
        BigStorage *storage = big ? new BigStorage : nullptr;
        for (int angle : {90, 270}) {
            const QImageMill turned = image.rotated(angle, 0);
            QCOMPARE(turned.size(), size.transposed());
            QCOMPARE(turned.isBigImage(), big);
            // QImage::transformed moves pixels exactly for a pure quarter turn, so the two are
            // compared bit for bit.
            const QImageMill expected(picture.transformed(QTransform().rotate(angle)));
            QVERIFY2(MillTest::samePixels(turned, expected), qPrintable(QString::number(angle)));
        }
        delete storage;
    }
}

void TestQImageMillGeometry::turnsAndMirrorsGiveBackTheOriginal_data()
{
    addFormatRows();
}

void TestQImageMillGeometry::turnsAndMirrorsGiveBackTheOriginal()
{
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    const QImageMill image = source(format, big);
    BigStorage *storage = big ? new BigStorage : nullptr;
    // Each of the four steps turns the previous result, so any error would build up instead of
    // cancelling out.
    for (double angle : {90.0, 270.0, 180.0}) {
        QImageMill turned = image;
        for (int i = 0; i < 4; ++i)
            turned = turned.rotated(angle, 0);
        QVERIFY2(MillTest::samePixels(turned, image), qPrintable(QString::number(angle)));
        QCOMPARE(turned.isBigImage(), big);
    }
    for (const auto &flags : {qMakePair(true, false), qMakePair(false, true), qMakePair(true, true)}) {
        const QImageMill once = image.mirrored(flags.first, flags.second);
        // A single mirror must change the picture, so a mirror that did nothing would fail here.
        QVERIFY(!MillTest::samePixels(once, image));
        QVERIFY(MillTest::samePixels(once.mirrored(flags.first, flags.second), image));
    }
    // A half turn equals a mirror in both directions.
    QVERIFY(MillTest::samePixels(image.rotated(180, 0), image.mirrored(true, true)));
    // Ordinary and big storage give the same pixels.
    const QImageMill other(MillTest::plain(image));
    QVERIFY(MillTest::samePixels(image.rotated(90, 0), other.rotated(90, 0)));
    QVERIFY(MillTest::samePixels(image.mirrored(true, false), other.mirrored(true, false)));
    delete storage;
}

void TestQImageMillGeometry::mirrorsMatchToolkit_data()
{
    addFormatRows();
}

void TestQImageMillGeometry::mirrorsMatchToolkit()
{
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    // No guard here, so only the pixels are compared, not the storage of the result.
    const QImageMill image = source(format, big, 29, 17);
    const QImage picture = MillTest::plain(image);
    for (const auto &flags : {qMakePair(true, false), qMakePair(false, true), qMakePair(true, true)}) {
        const QImageMill expected(picture.mirrored(flags.first, flags.second));
        QVERIFY(MillTest::samePixels(image.mirrored(flags.first, flags.second), expected));
    }
}

void TestQImageMillGeometry::sharingCases()
{
    QImageMill image(LvTest::makeImage(20, 10));
    // Whole turns, and angles of up to 0.3 degrees either way, return the same pixel buffer
    // without a copy.
    for (double angle : {360.0, 0.0005, 0.3, -0.3, 720.0}) {
        const QImageMill same = image.rotated(angle, 0);
        QCOMPARE(same.constBits(), image.constBits());
    }
    QCOMPARE(image.mirrored(false, false).constBits(), image.constBits());
    const QImageMill dot(LvTest::makeImage(1, 1));
    // A 1 x 1 image mirrors to itself without a copy.
    QCOMPARE(dot.mirrored(true, true).constBits(), dot.constBits());
    // A null image stays null through a mirror, a quarter turn and a turn by any angle.
    QVERIFY(QImageMill().mirrored(true, false).isNull());
    QVERIFY(QImageMill().rotated(90, 0).isNull());
    QVERIFY(QImageMill().rotated(30, 0).isNull());
}

void TestQImageMillGeometry::anyAngle()
{
    QImage solid(100, 100, QImage::Format_ARGB32);
    solid.fill(qRgba(10, 200, 30, 255));
    const QImageMill turned = QImageMill(solid).rotated(45, 0);
    // 100 × (cos 45° + sin 45°) = 141.4 per side, cut to 141.
    QCOMPARE(turned.size(), QSize(141, 141));
    // The corners lie outside the turned square and get the fill value 0.
    for (const QPoint &corner : {QPoint(0, 0), QPoint(140, 0), QPoint(0, 140), QPoint(140, 140)})
        QCOMPARE(turned.pixel(corner), 0u);
    // Weights sum to one: the inside keeps the colour exactly.
    QCOMPARE(turned.pixel(70, 70), qRgba(10, 200, 30, 255));
    // (70, 10) is near the square's top point but still inside it, where the square spans about x
    // 60.7 to 80.7.
    QCOMPARE(turned.pixel(70, 10), qRgba(10, 200, 30, 255));

    QImage gray(40, 30, QImage::Format_Grayscale8);
    gray.fill(77);
    // With fill 0xFFFFFFFF the uncovered corner of the Grayscale8 result reads 255, while the
    // inside keeps 77.
    const QImageMill grayTurned = QImageMill(gray).rotated(30, 0xFFFFFFFF);
    QCOMPARE(grayTurned.constScanLine(0)[0], uchar(255));
    QCOMPARE(grayTurned.constScanLine(grayTurned.height() / 2)[grayTurned.width() / 2], uchar(77));

    QImage mono(40, 30, QImage::Format_Mono);
    mono.setColorTable({0xFF000000, 0xFFFFFFFF});
    mono.fill(1);
    // Mono keeps palette indexes: the uncovered corner gets index 0 from fill 0, and the centre
    // keeps 1.
    const QImageMill monoTurned = QImageMill(mono).rotated(20, 0);
    QCOMPARE(monoTurned.pixelIndex(0, 0), 0);
    QCOMPARE(monoTurned.pixelIndex(monoTurned.width() / 2, monoTurned.height() / 2), 1);
    // Deep formats turn too instead of staying filled.
    QImage deep(30, 20, QImage::Format_RGBA64);
    deep.fill(QColor(1, 2, 3));
    const QImageMill deepTurned = QImageMill(deep).rotated(10, 0);
    QCOMPARE(deepTurned.pixel(deepTurned.width() / 2, deepTurned.height() / 2), qRgb(1, 2, 3));

    // 16-bit channels are interpolated like 8-bit ones, at their own precision.
    const QImage photo = LvTest::makeImage(60, 40, QImage::Format_RGBA64);
    // The same picture is turned once from an ARGB32 copy and once as RGBA64, then compared in
    // ARGB32 over width × 4 bytes per row; bytes may differ by at most 2.
    const QImage narrow = QImageMill(photo.convertToFormat(QImage::Format_ARGB32)).rotated(33, 0).toImage();
    const QImage wide = QImageMill(photo).rotated(33, 0).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(wide.size(), narrow.size());
    int worst = 0;
    for (int y = 0; y < wide.height(); ++y) {
        for (int x = 0; x < wide.width() * 4; ++x)
            worst = qMax(worst, qAbs(wide.constScanLine(y)[x] - narrow.constScanLine(y)[x]));
    }
    QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
}

void TestQImageMillGeometry::anyAngleBigMatchesOrdinary_data()
{
    addFormatRows();
}

void TestQImageMillGeometry::anyAngleBigMatchesOrdinary()
{
    QFETCH(QImage::Format, format);
    QFETCH(bool, big);
    const QImage picture = MillTest::picture(45, 31, format);
    // Made before the guard exists, so the reference comes from ordinary storage.
    const QImageMill expected = QImageMill(picture).rotated(33, 0);
    BigStorage storage;
    const QImageMill image = big ? MillTest::toBig(picture) : QImageMill(picture);
    const QImageMill turned = image.rotated(33, 0);
    // While the guard lives the result is big for both rows, even when the input was ordinary.
    QVERIFY(turned.isBigImage());
    QVERIFY(MillTest::samePixels(turned, expected));
}

void TestQImageMillGeometry::monoMirrorTenPixels_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("msb") << QImage::Format_Mono;
    QTest::newRow("lsb") << QImage::Format_MonoLSB;
}

void TestQImageMillGeometry::monoMirrorTenPixels()
{
    QFETCH(QImage::Format, format);
    // 10 pixels take 2 bytes per row, and the second byte holds 2 pixels and 6 padding bits.
    QImage image(10, 3, format);
    image.setColorTable({0xFF000000, 0xFFFFFFFF});
    // fill(0) clears the padding bits too, so any set padding bit found later comes from the
    // mirror.
    image.fill(0);
    const int pattern[3][10] = {{1, 0, 0, 1, 1, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, uint(pattern[y][x]));
    for (bool big : {false, true}) {
        // A horizontal mirror moves pixel x to 9 − x; for example, the lone set pixel at x 9 of
        // row 1 goes to x 0.
        const QImageMill mirrored = (big ? MillTest::toBig(image) : QImageMill(image)).mirrored(true, false);
        const QImage result = MillTest::plain(mirrored);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x)
                QCOMPARE(result.pixelIndex(x, y), pattern[y][9 - x]);
        // The six padding bits of the second byte stay clear.
        const uchar padding = format == QImage::Format_Mono ? 0x3F : 0xFC;
        for (int y = 0; y < 3; ++y)
            QCOMPARE(mirrored.scanLineEx(y)[1] & padding, 0);
    }
}

void TestQImageMillGeometry::drawStripPlan()
{
    const DrawStrips strips = draw_strips(40000, 30000);
    // Rows per strip are 8,388,608 / width, cut: 8,388,608 / 40000 = 209.7 gives 209. Then 30000 /
    // 209 = 143.5 needs 144 strips, and the last one holds 30000 − 143 × 209 = 113 rows.
    QCOMPARE(strips.rows, 209);
    QCOMPARE(strips.count, 144);
    QCOMPARE(30000 - (strips.count - 1) * strips.rows, 113);
    // A row wider than the budget still gets one row per strip, so 5 rows give 5 strips.
    const DrawStrips wide = draw_strips(9000000, 5);
    QCOMPARE(wide.rows, 1);
    QCOMPARE(wide.count, 5);
}

void TestQImageMillGeometry::drawPathsCountImages()
{
    QImage picture(4200, 2100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QImageMill big = MillTest::toBig(picture);
    struct Case
    {
        QRectF target;
        QRectF source;
        int images;
    };
    // Below 8,388,608 target pixels one scaled picture; above, strips of
    // 8,388,608 / 4200 = 1997 rows: two for 2100 rows.
    const QList<Case> cases{{QRectF(0, 0, 1000, 500), QRectF(), 1},
                            {QRectF(0, 0, 4200, 2100), QRectF(), 2},
                            {QRectF(0, 0, 4200, 2100), QRectF(0, 100, 4200, 1997), 1},
                            {QRectF(0, 0, 100, 100), QRectF(5000, 0, 10, 10), 0}};
    // Case three limits the source to 1997 rows, so it fits one strip even though the target is
    // the full 8,820,000 pixels. Case four's source lies wholly right of the 4200-pixel image, so
    // nothing is drawn.
    for (const Case &c : cases) {
        // 5000 x 3000 is larger than every target, so the device clips nothing away.
        CountingDevice device(QSize(5000, 3000));
        QPainter painter(&device);
        // A default QRectF source draws the whole image, as the first two cases show.
        painter_drawImageEx(&painter, c.target, big, c.source);
        painter.end();
        QCOMPARE(device.drawnImages(), c.images);
    }
}

void TestQImageMillGeometry::drawBigMatchesOrdinary_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("target");
    QTest::addColumn<QRectF>("source");
    QTest::newRow("scale once, same size") << QSize(60, 40) << QRectF(5, 5, 60, 40) << QRectF();
    QTest::newRow("scale once, part") << QSize(60, 40) << QRectF(0, 0, 30, 20) << QRectF(10, 10, 30, 20);
    QTest::newRow("strips") << QSize(4200, 2100) << QRectF(0, 0, 4200, 2100) << QRectF();
    QTest::newRow("source outside") << QSize(60, 40) << QRectF(0, 0, 30, 20) << QRectF(70, 50, 10, 10);
    QTest::newRow("strips, part") << QSize(4200, 2100) << QRectF(0, 0, 4100, 2050) << QRectF(100, 50, 4100, 2050);
}

void TestQImageMillGeometry::drawBigMatchesOrdinary()
{
    QFETCH(QSize, size);
    QFETCH(QRectF, target);
    QFETCH(QRectF, source);
    const QImage picture = LvTest::makeImage(size.width(), size.height(), QImage::Format_RGB32);
    const QImageMill big = MillTest::toBig(picture);
    // 10 pixels larger than the picture and filled blue, so stray or missing pixels from either
    // draw show up in the compare.
    QImage expected(size + QSize(10, 10), QImage::Format_RGB32);
    expected.fill(Qt::blue);
    QImage drawn = expected.copy();
    {
        QPainter painter(&expected);
        painter_drawImageEx(&painter, target, QImageMill(picture), source);
    }
    {
        // The big draw runs with the guard alive and the ordinary draw without it; both must paint
        // the same pixels.
        BigStorage storage;
        QPainter painter(&drawn);
        painter_drawImageEx(&painter, target, big, source);
    }
    // Exact equality of the whole canvas, including the "source outside" row.
    QCOMPARE(drawn, expected);
}

void TestQImageMillGeometry::mergeClipping_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("big");
    QTest::newRow("top-left outside") << QPoint(-5, -5) << false;
    QTest::newRow("top-left outside, big") << QPoint(-5, -5) << true;
    QTest::newRow("right edge") << QPoint(25, 0) << false;
    QTest::newRow("right edge, big") << QPoint(25, 0) << true;
    // At y 27, only three of the tile's ten rows fall inside the 30-pixel image.
    QTest::newRow("bottom") << QPoint(3, 27) << true;
}

void TestQImageMillGeometry::mergeClipping()
{
    QFETCH(QPoint, at);
    QFETCH(bool, big);
    const QImage background = LvTest::makeImage(30, 30);
    // Opaque tile with a distinct value per pixel, so each merged pixel's tile position can be
    // checked exactly.
    QImage tile(10, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            tile.setPixel(x, y, qRgba(x * 20, y * 20, 7, 255));
    // copy() gives the ordinary image a buffer of its own.
    QImageMill image = big ? MillTest::toBig(background) : QImageMill(background.copy());
    image.mergerImage(big ? MillTest::toBig(tile) : QImageMill(tile), QRect(at, QSize(10, 10)));
    const QImage result = MillTest::plain(image);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const QPoint t = QPoint(x, y) - at;
            const bool inside = t.x() >= 0 && t.x() < 10 && t.y() >= 0 && t.y() < 10;
            // Inside the clipped rectangle each pixel is the tile's at the same offset; outside,
            // it is the background's.
            QCOMPARE(result.pixel(x, y), inside ? tile.pixel(t) : background.pixel(x, y));
        }
    }
}

void TestQImageMillGeometry::mergeRefusals()
{
    const QImage background = LvTest::makeImage(30, 30);
    QImageMill image(background);
    // Different channel counts: the merge must log exactly this debug line and change nothing.
    QTest::ignoreMessage(QtDebugMsg, "QImageMill::mergerImage error,channels != dst_channels");
    image.mergerImage(QImage(10, 10, QImage::Format_RGB888), QRect(0, 0, 10, 10));
    QImage tile(10, 10, QImage::Format_ARGB32);
    tile.fill(0);
    // A rectangle one pixel wider than the tile is refused without a message.
    image.mergerImage(tile, QRect(0, 0, 11, 10));
    // Neither refused merge changed a pixel.
    QCOMPARE(image.toImage(), background);
}

void TestQImageMillGeometry::mergeStopsOnCancel()
{
    QImage background(20, 20, QImage::Format_ARGB32);
    background.fill(0xFF0000FF);
    QImageMill image(background);
    QImage plainTile(10, 10, QImage::Format_ARGB32);
    plainTile.fill(0xFFFF0000);
    QImageMill tile(plainTile);
    ProgressStop stop;
    // The tile's callback is the one asked during merging; it refuses the fourth call.
    tile.setCallback(&ProgressStop::afterThree, &stop);
    image.mergerImage(tile, QRect(0, 0, 10, 10));
    // Only the first three rows get the red tile before the refusal stops the merge; rows 3 to 9
    // of the rectangle stay blue.
    for (int y = 0; y < 10; ++y)
        QCOMPARE(image.pixel(5, y), y < 3 ? 0xFFFF0000u : 0xFF0000FFu);
}

void TestQImageMillGeometry::realPictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("photo jpeg") << "jpeg/pillow/xmp_test.jpg";
    QTest::newRow("small jpeg") << "jpeg/jpeg-decoder/rgb.jpg";
    QTest::newRow("16-bit rgba png") << "png/pngsuite/basn6a16.png";
    QTest::newRow("16-bit gray png") << "png/pngsuite/basn0g16.png";
    QTest::newRow("1-bit png") << "png/pngsuite/basn0g01.png";
    QTest::newRow("palette png") << "png/pngsuite/basn3p08.png";
}

// Pictures made by others: every operation gives the same pixels in both
// storages, and the exact moves agree with the toolkit.
void TestQImageMillGeometry::realPictures()
{
    QFETCH(QString, file);
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no third-party pictures on this machine");
    QImageReader reader(LvTest::testDataDir() + "/" + file);
    QVERIFY(reader.size().width() * qint64(reader.size().height()) < 4000000);
    QImage picture;
    QVERIFY2(reader.read(&picture), qPrintable(reader.errorString()));
    const QImageMill ordinary(picture);
    const QImageMill big = MillTest::toBig(picture);
    // One size that shrinks (half, plus one) and one that grows (1.5 times as wide, 7 rows
    // taller), each in fast and smooth modes.
    const QSize half = picture.size() / 2 + QSize(1, 1);
    const QSize wider(picture.width() * 3 / 2, picture.height() + 7);
    for (const QSize &size : {half, wider}) {
        for (Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
            QVERIFY(MillTest::samePixels(big.scaledEx(size, Qt::IgnoreAspectRatio, mode),
                                         ordinary.scaledEx(size, Qt::IgnoreAspectRatio, mode)));
        }
    }
    // There is no toolkit reference for 30 degrees, so the two storages need only agree.
    QVERIFY(MillTest::samePixels(big.rotated(30, 0), ordinary.rotated(30, 0)));
    for (int angle : {90, 180, 270}) {
        const QImageMill expected(picture.transformed(QTransform().rotate(angle)));
        QVERIFY(MillTest::samePixels(big.rotated(angle, 0), expected));
        QVERIFY(MillTest::samePixels(ordinary.rotated(angle, 0), expected));
    }
    QVERIFY(MillTest::samePixels(big.mirrored(true, false), QImageMill(picture.mirrored(true, false))));
    // The copy rectangle starts 3 pixels left of the picture, so its first columns fall outside
    // it.
    QVERIFY(MillTest::samePixels(big.copyEx(QRect(-3, 5, picture.width(), 9)),
                                 ordinary.copyEx(QRect(-3, 5, picture.width(), 9))));
}

QTEST_GUILESS_MAIN(TestQImageMillGeometry)
#include "test_qimagemill_geometry.moc"
