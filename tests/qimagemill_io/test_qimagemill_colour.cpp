/*
 * Checks QImageMill's colour handling: the CMYK, XYZ and Lab profiles it hands out, conversion of
 * CMYK and ICC-tagged JPEGs to sRGB measured against ImageMagick, the ICC transform on straight
 * and premultiplied pixels, CMYK saving of colour and grey pictures, and one save transform reused
 * along a chain of images. initTestCase must run first, since it writes the sRGB profile whose
 * path m_srgb gives the ImageMagick reference commands. Tests that need test pictures or
 * ImageMagick skip when either is absent.
 */
#include <QFile>
#include <QPainter>
#include <QtTest>
#include <lcms2.h>

#include "iotesthelpers.h"
#include "lvtestfixture.h"
#include "qimagemillio_p.h"

namespace {

// Writes lcms2's built-in sRGB profile into dir and returns the file path, so that ImageMagick can
// be told to convert into that same sRGB.
QString srgbProfileFile(const QString &dir)
{
    const QString path = dir + "/srgb.icc";
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsSaveProfileToFile(srgb, path.toUtf8().constData());
    cmsCloseProfile(srgb);
    return path;
}

QByteArray profileBytes(cmsHPROFILE profile)
{
    // Two-pass save: the first call with a null buffer only reports the size in bytes, and the
    // second fills a buffer of exactly that size.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(int(size), 0);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// An RGB profile whose red, green and blue primaries are those of Adobe RGB.
QByteArray wideProfile()
{
    // D65 white. Its primaries lie wider than sRGB's, so converting through this profile visibly
    // moves saturated pixels, which normalTransformSkipsPremultiplied relies on.
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One curve serves all three channels, and it is freed as soon as the profile has been built
    // from it.
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    const QByteArray bytes = profileBytes(profile);
    cmsCloseProfile(profile);
    return bytes;
}

int sofComponents(const QByteArray &jpeg)
{
    // The frame header follows any embedded profile, which may hold the same bytes.
    const int sof = jpeg.lastIndexOf(QByteArray("\xFF\xC0", 2));
    // After the 0xFF 0xC0 marker come two length bytes, one precision byte, two bytes of height
    // and two of width, so the component count sits at offset 9. Returns -1 when there is no
    // baseline frame header, for example in a progressive file.
    return sof < 0 ? -1 : int(uchar(jpeg.at(sof + 9)));
}

} // namespace

class TestQImageMillColour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedProfiles();
    void labProfileIsStable();
    void cmykJpegMatchesImageMagick_data();
    void cmykJpegMatchesImageMagick();
    void iccTaggedJpegBecomesSrgb_data();
    void iccTaggedJpegBecomesSrgb();
    void normalTransformSkipsPremultiplied();
    void cmykSaveRoundTrip();
    void cmykSaveKeepsGrey_data();
    void cmykSaveKeepsGrey();
    void chainSharesSaveTransform();

private:
    LvTestEnvironment m_env;
    // Path of the sRGB profile file that initTestCase writes into m_env's folder.
    QString m_srgb;
};

void TestQImageMillColour::initTestCase()
{
    IoTest::setUpProgramFolder();
    // Written once for the whole run, and every ImageMagick reference below converts to it.
    m_srgb = srgbProfileFile(m_env.root());
}

void TestQImageMillColour::shippedProfiles()
{
    QByteArray cmyk, xyz;
    // Both getters fill the byte array and report success. The bytes must then open in lcms2 with
    // the expected colour spaces, and the XYZ profile must be version 4 or later.
    QVERIFY(QImageMill::getCmykIccProfile(cmyk));
    QVERIFY(QImageMill::getXyzIccProfile(xyz));
    cmsHPROFILE c = cmsOpenProfileFromMem(cmyk.constData(), cmsUInt32Number(cmyk.size()));
    cmsHPROFILE x = cmsOpenProfileFromMem(xyz.constData(), cmsUInt32Number(xyz.size()));
    QVERIFY(c && x);
    QCOMPARE(cmsGetColorSpace(c), cmsSigCmykData);
    QCOMPARE(cmsGetColorSpace(x), cmsSigXYZData);
    QVERIFY(cmsGetProfileVersion(x) >= 4.0);
    cmsCloseProfile(c);
    cmsCloseProfile(x);
}

void TestQImageMillColour::labProfileIsStable()
{
    QByteArray first, second;
    // Two calls must give byte-identical, non-empty profiles.
    QVERIFY(QImageMill::getLabIccProfile(first));
    QVERIFY(QImageMill::getLabIccProfile(second));
    QVERIFY(!first.isEmpty());
    QCOMPARE(first, second);
    cmsHPROFILE lab = cmsOpenProfileFromMem(first.constData(), cmsUInt32Number(first.size()));
    QVERIFY(lab);
    // lcms2 stores D50 as media white and the real white point in the adaptation matrix.
    const cmsCIEXYZ *d50 = static_cast<const cmsCIEXYZ *>(cmsReadTag(lab, cmsSigMediaWhitePointTag));
    const double *m = static_cast<const double *>(cmsReadTag(lab, cmsSigChromaticAdaptationTag));
    QVERIFY(d50 && m);
    // Determinant of the row-major 3x3 adaptation matrix, expanded along its first row.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Inverse by adjugate over determinant. Applying it to the stored D50 white undoes the
    // adaptation and recovers the white point the profile was built for.
    const double inv[9] = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det,
                           (m[1] * m[5] - m[2] * m[4]) / det, (m[5] * m[6] - m[3] * m[8]) / det,
                           (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det,
                           (m[0] * m[4] - m[1] * m[3]) / det};
    const double in[3] = {d50->X, d50->Y, d50->Z};
    cmsCIEXYZ white;
    white.X = inv[0] * in[0] + inv[1] * in[1] + inv[2] * in[2];
    white.Y = inv[3] * in[0] + inv[4] * in[1] + inv[5] * in[2];
    white.Z = inv[6] * in[0] + inv[7] * in[1] + inv[8] * in[2];
    cmsCIExyY xyY;
    cmsXYZ2xyY(&xyY, &white);
    // The recovered white must lie within 0.002 of x = y = 0.33 in chromaticity. On failure the
    // message prints the values found.
    QVERIFY2(qAbs(xyY.x - 0.33) < 0.002 && qAbs(xyY.y - 0.33) < 0.002,
             qPrintable(QString("%1 %2").arg(xyY.x).arg(xyY.y)));
    cmsCloseProfile(lab);
}

void TestQImageMillColour::cmykJpegMatchesImageMagick_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Adobe CMYK") << "jpeg/jpeg-decoder/jpg-cmyk-2.jpg";
    QTest::newRow("YCCK") << "jpeg/pillow/pil_sample_cmyk.jpg";
}

void TestQImageMillColour::cmykJpegMatchesImageMagick()
{
    QFETCH(QString, file);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    // The CMYK profile under the application folder, which the reference command uses for the
    // pixels.
    const QString cmyk = QCoreApplication::applicationDirPath() + "/share/color/icc/cmyk.icm";
    // ImageMagick strips every embedded profile, assigns this CMYK profile, then converts
    // perceptually to the sRGB file written in initTestCase.
    const QImage reference =
        IoTest::magick(path, {"+profile", "*", "-intent", "Perceptual", "-profile", cmyk, "-profile", m_srgb});
    if (reference.isNull())
        QSKIP("ImageMagick is not installed");
    QImageMill image;
    QVERIFY(image.load(path));
    // Besides matching in its pixels, the image must record that its file held CMYK data.
    QVERIFY(image.isOrgFileCmyk());
    const double mean = IoTest::meanDifference(image, reference);
    QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));
}

void TestQImageMillColour::iccTaggedJpegBecomesSrgb_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Adobe RGB") << "jpeg/pillow/xmp_test.jpg";
    QTest::newRow("channels swapped by the profile") << "jpeg/wide-gamut/rgb-to-gbr-test.jpg";
}

void TestQImageMillColour::iccTaggedJpegBecomesSrgb()
{
    QFETCH(QString, file);
    const QString path = IoTest::testFile(file);
    if (path.isEmpty())
        QSKIP("no test pictures on this machine");
    // One reference honours the embedded profile and converts to sRGB. The other discards it,
    // showing the raw channel values.
    const QImage reference = IoTest::magick(path, {"-intent", "Perceptual", "-profile", m_srgb});
    const QImage untagged = IoTest::magick(path, {"+profile", "*"});
    if (reference.isNull() || untagged.isNull())
        QSKIP("ImageMagick is not installed");
    QImageMill image;
    QVERIFY(image.load(path));
    const double mean = IoTest::meanDifference(image, reference);
    // The mean difference must be below 1.5 to the converted reference and more than twice that to
    // the untagged one. For example, a mean of 1.0 requires the untagged image to differ by over
    // 2.0.
    QVERIFY2(mean < 1.5, qPrintable(QString::number(mean)));
    // The profile really changed the pixels.
    QVERIFY(IoTest::meanDifference(image, untagged) > 2 * mean);
}

void TestQImageMillColour::normalTransformSkipsPremultiplied()
{
    QByteArray profile = wideProfile();
    // Both images get the same generated pixels, one in straight and one in premultiplied ARGB.
    // Copies taken before the transform serve as the baseline.
    QImageMill straight(LvTest::makeImage(20, 10, QImage::Format_ARGB32));
    QImageMill premultiplied(LvTest::makeImage(20, 10, QImage::Format_ARGB32_Premultiplied));
    const QImage before = straight.copy();
    const QImage beforePremultiplied = premultiplied.copy();
    // Straight pixels must move by more than 10 in some channel, while the premultiplied image
    // must come out byte for byte unchanged.
    straight.doNormalIccTransform(profile);
    premultiplied.doNormalIccTransform(profile);
    QVERIFY(IoTest::maxDifference(straight, before) > 10);
    QCOMPARE(premultiplied.toImage(), beforePremultiplied);
}

void TestQImageMillColour::cmykSaveRoundTrip()
{
    // Flat patches of colours that print well survive the trip through CMYK.
    QImage opaque(120, 80, QImage::Format_ARGB32);
    const QRgb patches[] = {qRgb(128, 128, 128), qRgb(200, 150, 120), qRgb(60, 90, 140), qRgb(230, 230, 210)};
    // Four vertical 30-pixel stripes fill the 120-pixel width. Each QPainter is a temporary, so it
    // finishes painting before the next stripe.
    for (int i = 0; i < 4; ++i)
        QPainter(&opaque).fillRect(i * 30, 0, 30, 80, QColor(patches[i]));
    QImageMill image(opaque);
    const QString path = m_env.path("cmyk.jpg");
    // Saved at quality 95 with the last argument true. The file must have four components, and
    // getSaveAsCmyk reads false afterwards.
    QVERIFY(image.save(path, nullptr, 95, true));
    QVERIFY(!image.getSaveAsCmyk());
    const QByteArray file = LvTest::readFile(path);
    // Four frame components and an Adobe segment mark a CMYK JPEG. Read back, it must stay within
    // a mean difference of 6 from the source.
    QCOMPARE(sofComponents(file), 4);
    QVERIFY(file.contains("Adobe"));
    QImageMill back;
    QVERIFY(back.load(path));
    QVERIFY(back.isOrgFileCmyk());
    const double mean = IoTest::meanDifference(back, opaque);
    QVERIFY2(mean < 6, qPrintable(QString::number(mean)));

    // The same picture saved with default arguments stays three-component.
    QImageMill plain(opaque);
    QVERIFY(plain.save(m_env.path("plain.jpg")));
    QCOMPARE(sofComponents(LvTest::readFile(m_env.path("plain.jpg"))), 3);
}

void TestQImageMillColour::cmykSaveKeepsGrey_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("format");
    // Four rows: JPEG and TIFF, each with a Grayscale8 and an Indexed8 source.
    for (const char *suffix : {"jpg", "tif"}) {
        QTest::addRow("%s, greyscale", suffix) << QString(suffix) << int(QImage::Format_Grayscale8);
        QTest::addRow("%s, indexed grey", suffix) << QString(suffix) << int(QImage::Format_Indexed8);
    }
}

void TestQImageMillColour::cmykSaveKeepsGrey()
{
    // Bands of grey from dark to light, held as the format given, come back
    // from CMYK as the same picture held in 32 bits does.
    QFETCH(QString, suffix);
    QFETCH(int, format);
    QImage bands(120, 40, QImage::Format_ARGB32);
    // Six 20-pixel bands of grey 40, 76, 112, 148, 184 and 220, that is 40 + 36 * i.
    for (int i = 0; i < 6; ++i)
        QPainter(&bands).fillRect(i * 20, 0, 20, 40, QColor(40 + i * 36, 40 + i * 36, 40 + i * 36));
    QVector<QRgb> greys;
    for (int g = 0; g < 256; ++g)
        greys.append(qRgb(g, g, g));
    // Indexed8 gets a 256-entry grey table, so each band maps to its exact grey. The row fails
    // early if the conversion lands in another format.
    const QImage source = format == QImage::Format_Indexed8 ? bands.convertToFormat(QImage::Format_Indexed8, greys)
                                                            : bands.convertToFormat(QImage::Format(format));
    QCOMPARE(int(source.format()), format);
    // The reference saves the 32-bit bands the same way. The grey copy must come back matching it,
    // not merely matching the source.
    QImageMill reference(bands), image(source);
    const QString referencePath = m_env.path("reference." + suffix), path = m_env.path("grey." + suffix);
    QVERIFY(reference.save(referencePath, nullptr, 95, true));
    QVERIFY(image.save(path, nullptr, 95, true));
    QImageMill expected, back;
    QVERIFY(expected.load(referencePath) && back.load(path));
    QVERIFY(back.isOrgFileCmyk());
    // Inside each band, away from the block edges a JPEG blurs.
    for (int i = 0; i < 6; ++i) {
        // Each band is sampled at its centre, x = 20 * i + 10 and y = 20, and every channel may
        // differ by at most 4.
        const QRgb want = expected.pixel(i * 20 + 10, 20), got = back.pixel(i * 20 + 10, 20);
        QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 4 && qAbs(qGreen(got) - qGreen(want)) <= 4
                     && qAbs(qBlue(got) - qBlue(want)) <= 4,
                 qPrintable(QString("band %1: %2, not %3").arg(i).arg(QColor(got).name(), QColor(want).name())));
    }
}

void TestQImageMillColour::chainSharesSaveTransform()
{
    // The three images are linked through setNextImage. The two heap images are deleted by the
    // test itself further down.
    QImageMill first(LvTest::makeImage(4, 1, QImage::Format_ARGB32));
    QImageMill *second = new QImageMill(first.copy());
    QImageMill *third = new QImageMill(first.copy());
    first.setNextImage(second);
    second->setNextImage(third);
    // Preparing on the first image must mark every image down the chain for CMYK saving.
    first.rePrepareSaveCmyk(QImage::Format_ARGB32);
    QVERIFY(first.getSaveAsCmyk() && second->getSaveAsCmyk() && third->getSaveAsCmyk());
    uchar a[16] = {0}, b[16] = {0};
    // The first and the third image transform the same source row with the same arguments. Equal,
    // non-zero outputs show that they use one transform.
    first.doCmykTransform(first.scanLineEx(0), a, 4, 1, 16, 16);
    third->doCmykTransform(first.scanLineEx(0), b, 4, 1, 16, 16);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(a), 16), QByteArray(reinterpret_cast<char *>(b), 16));
    QVERIFY(QByteArray(reinterpret_cast<char *>(a), 16) != QByteArray(16, 0));
    // Once the linked images are gone, the first one still transforms to the same bytes, so its
    // transform does not depend on them.
    delete third;
    delete second;
    uchar c[16] = {0};
    first.doCmykTransform(first.scanLineEx(0), c, 4, 1, 16, 16);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(c), 16), QByteArray(reinterpret_cast<char *>(a), 16));
}

QTEST_GUILESS_MAIN(TestQImageMillColour)
#include "test_qimagemill_colour.moc"
