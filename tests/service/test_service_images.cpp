// The reference service's image functions do their documented work: each is
// given a made-up picture whose right answer is known, and its result is
// fetched and checked.

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QtTest>
#include <functional>
#include <memory>

#include "lvserviceprocess.h"
#include "serviceclient.h"

namespace {

using Check = std::function<void(const QImage &input, const QImage &result)>;

// Encodes an image as PNG bytes in memory, the form in which every file part and refusal row is
// sent to the service.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// skinColumns reads this as skin (red 224 > 150, blue 140 < 180) and kBlue as not skin (red 40);
// noise of -8..7 keeps that true.
const QRgb kSkin = qRgb(224, 172, 140);
const QRgb kBlue = qRgb(40, 60, 160);

// A skin-coloured block (with a little noise) on a blue field.
QImage faceOnBlue()
{
    // The block covers x 40..79 and y 30..69, 40×40 pixels; the checks' rectangles and rows 50 and
    // 10 depend on these bounds.
    QImage image(120, 100, QImage::Format_RGB32);
    image.fill(kBlue);
    quint32 seed = 5;
    for (int y = 30; y < 70; ++y)
        for (int x = 40; x < 80; ++x) {
            // A linear congruential step from a fixed seed of 5, so every run draws the same noise
            // and builds the same picture.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0..15, and minus 8 gives -8..7.
            const int n = int(seed >> 28) - 8;
            image.setPixel(x, y, qRgb(qRed(kSkin) + n, qGreen(kSkin) + n, qBlue(kSkin) + n));
        }
    return image;
}

QImage discOnGrey()
{
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(qRgb(200, 200, 205));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    // Disc centred at (50,40) with radius 20, spanning x 30..70 and y 20..60; checkCutOut places
    // its rectangles against these bounds.
    painter.drawEllipse(QPointF(50, 40), 20, 20);
    return image;
}

QImage skyOverGrass()
{
    QImage image(80, 60, QImage::Format_RGB32);
    // Rows 0..24 are a light blue that brightens downward; rows 25..59 are green whose green
    // channel varies 130..132 by column, so checkSky expects the split at row 25.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            image.setPixel(x, y, y < 25 ? qRgb(120 + y, 170 + y, 230) : qRgb(40, 130 + x % 3, 50));
    return image;
}

QImage lowContrast()
{
    // Red rises with x from 100 to 150 (x = 63 gives 100 + 50) and green with y the same way, with
    // blue fixed at 125: a narrow range for tidy-up to stretch.
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(100 + x * 50 / 63, 100 + y * 50 / 63, 125));
    return image;
}

// QRect's right() and bottom() are inclusive, so the loops visit exactly width × height pixels,
// matching the divisor; QRect(0, 0, 20, 20) visits x and y 0..19.
double meanOf(const QImage &image, const QRect &rect, const std::function<double(QRgb)> &value)
{
    double sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            sum += value(image.pixel(x, y));
    return sum / (rect.width() * rect.height());
}

double alphaMean(const QImage &image, const QRect &rect)
{
    return meanOf(image, rect, [](QRgb p) { return qAlpha(p); });
}

double greyVariance(const QImage &image, const QRect &rect)
{
    // Two passes: the mean grey first, then the mean squared deviation from it, which is the
    // population variance.
    const double mean = meanOf(image, rect, [](QRgb p) { return qGray(p); });
    return meanOf(image, rect, [mean](QRgb p) { return (qGray(p) - mean) * (qGray(p) - mean); });
}

int skinColumns(const QImage &image, int row)
{
    // On faceOnBlue, row 50 gives 40 (the block's width) and row 10 gives 0.
    int count = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, row);
        count += qRed(p) > 150 && qBlue(p) < 180;
    }
    return count;
}

void checkCutOut(const QImage &, const QImage &result)
{
    // The corner rectangle's nearest point to the centre, (19,19), is about 37 away, outside
    // radius 20. The inner rectangle's farthest corner, (57,47), is about 9.9 away, inside. Red
    // 200 at the centre shows the disc keeps its colour.
    QCOMPARE(result.size(), QSize(100, 80));
    QCOMPARE(alphaMean(result, QRect(0, 0, 20, 20)), 0.0);
    QCOMPARE(alphaMean(result, QRect(42, 32, 16, 16)), 255.0);
    QCOMPARE(qRed(result.pixel(50, 40)), 200);
}

void checkSky(const QImage &, const QImage &result)
{
    QCOMPARE(result.size(), QSize(80, 60));
    // The mask is white over the sky rows 0..24 and black over the grass rows 25..59.
    QCOMPARE(meanOf(result, QRect(0, 0, 80, 25), [](QRgb p) { return qGray(p); }), 255.0);
    QCOMPARE(meanOf(result, QRect(0, 25, 80, 35), [](QRgb p) { return qGray(p); }), 0.0);
}

void checkFaceSegment(const QImage &, const QImage &result)
{
    // x 42..77 and y 32..67 lie inside the block, so they are fully opaque; x 0..29 lies on the
    // blue field left of the block, so it is fully transparent.
    QCOMPARE(alphaMean(result, QRect(42, 32, 36, 36)), 255.0);
    QCOMPARE(alphaMean(result, QRect(0, 0, 30, 100)), 0.0);
}

void checkEnlarged(const QImage &input, const QImage &result)
{
    // At 3×, result (10,10) maps to about input (3,3) and (330,270) to (110,90), both on the flat
    // blue. Row 150 is input row 50, where 40 skin columns become about 120, allowed ±4.
    QCOMPARE(result.size(), input.size() * 3);
    // Flat areas keep their colour; the block's edge stays within a few pixels.
    QCOMPARE(result.pixel(10, 10), input.pixel(3, 3));
    QCOMPARE(result.pixel(330, 270), input.pixel(110, 90));
    QVERIFY(qAbs(skinColumns(result, 150) - 40 * 3) <= 4);
}

void checkWarmer(const QImage &input, const QImage &result)
{
    const auto redMinusBlue = [](QRgb p) { return double(qRed(p) - qBlue(p)); };
    // lowContrast averages red about 125 against blue 125, so the input's mean is near 0 and the
    // result must exceed it by more than 20.
    QVERIFY(meanOf(result, result.rect(), redMinusBlue) > meanOf(input, input.rect(), redMinusBlue) + 20);
}

void checkSmoothedSkin(const QImage &input, const QImage &result)
{
    // Inside the block; the noise gives the input variance, which smoothing must halve, while
    // whitening must raise the mean grey.
    const QRect skin(45, 35, 30, 30);
    QVERIFY(greyVariance(result, skin) < greyVariance(input, skin) / 2);
    QVERIFY(meanOf(result, skin, [](QRgb p) { return qGray(p); })
            > meanOf(input, skin, [](QRgb p) { return qGray(p); }));
    // The blue background at (5,5) must pass through unchanged.
    QCOMPARE(result.pixel(5, 5), input.pixel(5, 5));
}

void checkSlimmer(const QImage &input, const QImage &result)
{
    QVERIFY(skinColumns(result, 50) < skinColumns(input, 50) - 2);
    // Row 10 crosses only the blue field, so its count stays 0.
    QCOMPARE(skinColumns(result, 10), skinColumns(input, 10));
}

void checkBrighter(const QImage &input, const QImage &result)
{
    const auto grey = [](QRgb p) { return double(qGray(p)); };
    QVERIFY(meanOf(result, result.rect(), grey) > meanOf(input, input.rect(), grey) + 10);
}

void checkStretched(const QImage &, const QImage &result)
{
    // lowContrast's 100..150 ranges must be stretched: red near 0 at the left edge and near 255 at
    // the right, green near 255 at the bottom.
    QVERIFY(qRed(result.pixel(0, 0)) < 20);
    QVERIFY(qRed(result.pixel(63, 0)) > 235);
    QVERIFY(qGreen(result.pixel(0, 63)) > 235);
}

void checkTinted(const QImage &input, const QImage &result)
{
    // (60,50) lies inside the block and must change; (5,5) on the background must not.
    QVERIFY(result.pixel(60, 50) != input.pixel(60, 50));
    QCOMPARE(result.pixel(5, 5), input.pixel(5, 5));
}

void checkGrey(const QImage &, const QImage &result)
{
    QVERIFY(meanOf(result, result.rect(),
                   [](QRgb p) {
                       // Per pixel, the spread between the largest and smallest channel; a mean
                       // below 3 means the picture is nearly grey.
                       return double(qMax(qRed(p), qMax(qGreen(p), qBlue(p)))
                                     - qMin(qRed(p), qMin(qGreen(p), qBlue(p))));
                   })
            < 3);
}

} // namespace

// initTestCase() starts one service process and logs in once; every later slot shares m_client and
// m_token.
class TestServiceImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void functions_data();
    void functions();
    void styleFromPicture();
    void textToImage();
    void aiLists();
    void refusals_data();
    void refusals();

private:
    // Downloads the picture a reply points to as ARGB32, or returns a null image on any failure.
    QImage fetch(const ServiceClient::Reply &reply, bool urlAsData = false);

    // Owns the service process; the client talks to its base URL, and m_token goes into each
    // request's query.
    std::unique_ptr<LvServiceProcess> m_service;
    std::unique_ptr<ServiceClient> m_client;
    QString m_token;
};

void TestServiceImages::initTestCase()
{
    // The service must run before the client is built from its base URL, and the user must exist
    // before the login.
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser("ivy", "pw"));
    m_client = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_token = m_client->login("ivy", "pw");
    QVERIFY(!m_token.isEmpty());
}

QImage TestServiceImages::fetch(const ServiceClient::Reply &reply, bool urlAsData)
{
    // Stylize replies carry the URL string directly as data; the others carry an object with a
    // "url" field.
    const QString url = urlAsData ? reply.data().toString() : reply.data().toObject().value("url").toString();
    // Only URLs on this service are fetched; any other address gives a null image, which fails the
    // callers' isNull checks.
    if (!url.startsWith(m_service->baseUrl()))
        return {};
    const auto file = m_client->getUrl(url);
    // ARGB32 makes alpha readable, and functions() converts the input the same way so pixel
    // comparisons match formats.
    return file.status == 200 ? QImage::fromData(file.body, "PNG").convertToFormat(QImage::Format_ARGB32) : QImage();
}

void TestServiceImages::functions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QImage>("input");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<bool>("urlAsData");
    // The check function is carried as void* so it fits a data column; functions() casts it back
    // to its real type.
    QTest::addColumn<void *>("check");
    const auto row = [](const char *name, const char *path, const char *part, const QImage &input,
                        const QStringList &fields, void (*check)(const QImage &, const QImage &),
                        bool urlAsData = false) {
        // urlAsData defaults to false; only the stylize row passes true.
        QTest::newRow(name) << path << part << input << fields << urlAsData << reinterpret_cast<void *>(check);
    };
    row("cut-out", "/api/v2/tool/imageMatting", "file", discOnGrey(), {"type", "1"}, checkCutOut);
    row("sky", "/api/v2/tool/segmentSky", "file", skyOverGrass(), {"type", "1"}, checkSky);
    row("face separation", "/api/v1/facealignment/segment", "image", faceOnBlue(),
        {"width", "120", "height", "100", "size", "1"}, checkFaceSegment);
    row("super-resolution", "/api/v2/tool/superResolution", "file", faceOnBlue(),
        {"mode", "lanczos", "upscaleFactor", "3", "type", "1"}, checkEnlarged);
    row("super-resolution bilinear", "/api/v2/tool/superResolution", "file", faceOnBlue(),
        {"mode", "bilinear", "upscaleFactor", "3", "type", "1"}, checkEnlarged);
    row("style, built-in look", "/api/v1/facealignment/stylize", "image", lowContrast(),
        {"width", "64", "height", "64", "style_channels", "3", "style_ratio", "1", "color_ratio", "1",
         "image_styled_type", "warm"},
        checkWarmer, true);
    row("retouch skin", "/api/v2/tool/retouchskin", "file", faceOnBlue(),
        {"retouchdegree", "100", "whiteningdegree", "60"}, checkSmoothedSkin);
    row("liquify", "/api/v2/tool/liquifyface", "file", faceOnBlue(), {"slimdegree", "100"}, checkSlimmer);
    row("beauty", "/api/v2/tool/facebeauty", "file", faceOnBlue(), {"sharp", "0", "smooth", "0", "white", "100"},
        checkBrighter);
    row("tidy-up", "/api/v2/tool/facetidyup", "file", lowContrast(), {"param", "100"}, checkStretched);
    row("make-up", "/api/v2/tool/facemakeup", "file", faceOnBlue(),
        {"resourcetype", "1", "strength", "100", "makeuptype", "2"}, checkTinted);
    row("image to image", "/api/v2/tool/ai/imggetimg", "file", faceOnBlue(), {"styleId", "mono", "imgfile", "x.png"},
        checkGrey);
}

void TestServiceImages::functions()
{
    QFETCH(QString, path);
    QFETCH(QString, part);
    QFETCH(QImage, input);
    QFETCH(QStringList, fields);
    QFETCH(bool, urlAsData);
    QFETCH(void *, check);
    QList<ServiceClient::Part> parts;
    // Fields alternate name and value; i + 1 < size drops an unpaired trailing name. Text parts
    // have no file name.
    for (int i = 0; i + 1 < fields.size(); i += 2)
        parts.append({fields[i], fields[i + 1].toUtf8(), QString()});
    // The picture goes last, under the row's part name, "file" or "image".
    parts.append({part, png(input), "input.png"});
    const auto reply = m_client->postMultipart(path + "?token=" + m_token, parts);
    // Code 0 means success; refusals() shows the other codes.
    QCOMPARE(reply.code(), 0);
    const QImage result = fetch(reply, urlAsData);
    QVERIFY(!result.isNull());
    reinterpret_cast<void (*)(const QImage &, const QImage &)>(check)(input.convertToFormat(QImage::Format_ARGB32),
                                                                      result);
}

void TestServiceImages::styleFromPicture()
{
    // A flat blue style picture; the result should lean toward it, so its mean blue minus red must
    // exceed 100, while lowContrast's is near 0.
    QImage style(32, 32, QImage::Format_RGB32);
    style.fill(qRgb(20, 40, 200));
    const QList<ServiceClient::Part> parts = {{"image", png(lowContrast()), "a.png"},
                                              {"width", "64", QString()},
                                              {"height", "64", QString()},
                                              {"style_channels", "3", QString()},
                                              {"style_image", png(style), "s.png"},
                                              {"style_image_width", "32", QString()},
                                              {"style_image_height", "32", QString()},
                                              {"style_ratio", "1", QString()},
                                              {"color_ratio", "1", QString()},
                                              {"image_styled_type", "picture", QString()}};
    const QImage result = fetch(m_client->postMultipart("/api/v1/facealignment/stylize?token=" + m_token, parts), true);
    QVERIFY(!result.isNull());
    const auto blueMinusRed = [](QRgb p) { return double(qBlue(p) - qRed(p)); };
    QVERIFY(meanOf(result, result.rect(), blueMinusRed) > 100);
}

void TestServiceImages::textToImage()
{
    const auto make = [this](const QString &prompt) {
        return fetch(m_client->postJson("/api/v2/tool/ai/textgetimg?token=" + m_token,
                                        {{"prompt", prompt}, {"width", 96}, {"height", 64}}));
    };
    const QImage lake = make("a lake at dawn");
    QCOMPARE(lake.size(), QSize(96, 64));
    // The same prompt must give an identical picture and another prompt a different one, so
    // generation depends only on the request.
    QCOMPARE(make("a lake at dawn"), lake);
    QVERIFY(make("a city at night") != lake);
    // A request without a prompt is refused with code 1.
    QCOMPARE(m_client->postJson("/api/v2/tool/ai/textgetimg?token=" + m_token, {{"width", 96}}).code(), 1);
}

void TestServiceImages::aiLists()
{
    const auto styles = m_client->get("/api/v2/tool/ai/style/queryall?token=" + m_token);
    QCOMPARE(styles.code(), 0);
    QStringList ids;
    for (const QJsonValue &style : styles.data().toObject().value("list").toArray())
        ids << style.toObject().value("id").toString();
    QVERIFY(ids.contains("warm") && ids.contains("mono"));
    const auto random = m_client->get("/api/v2/tool/ai/template/random?token=" + m_token);
    QCOMPARE(random.code(), 0);
    QVERIFY(!random.data().toObject().value("prompt").toString().isEmpty());
    // The random template's styleId must be one of the listed styles.
    QVERIFY(ids.contains(random.data().toObject().value("styleId").toString()));
}

void TestServiceImages::refusals_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("code");
    // Expected codes: 11 with no token, 12 with an unknown token, 16 for content that is not a
    // usable picture.
    QTest::newRow("no token") << "" << png(discOnGrey()) << 11;
    QTest::newRow("unknown token") << "?token=00ff" << png(discOnGrey()) << 12;
    // refusals() swaps "GOOD" for the session token before sending.
    QTest::newRow("not a picture") << "?token=GOOD" << QByteArray("plain text, no picture") << 16;
    QImage huge(1, 1, QImage::Format_RGB32);
    huge.fill(Qt::white);
    // A valid one-pixel PNG, so only the size fields differ from a real picture.
    QByteArray wide = png(huge);
    // The header says 50000 × 50000; the service refuses before decoding.
    wide.replace(16, 8, QByteArray::fromHex("0000c3500000c350"));
    QTest::newRow("too many pixels") << "?token=GOOD" << wide << 16;
}

void TestServiceImages::refusals()
{
    QFETCH(QString, query);
    QFETCH(QByteArray, content);
    QFETCH(int, code);
    query.replace("GOOD", m_token);
    const auto reply = m_client->postMultipart("/api/v2/tool/imageMatting" + query,
                                               {{"type", "1", QString()}, {"file", content, "x.png"}});
    QCOMPARE(reply.code(), code);
    // A refused reply must not carry a picture URL.
    QVERIFY(!reply.data().toObject().contains("url"));
}

QTEST_GUILESS_MAIN(TestServiceImages)
#include "test_service_images.moc"
