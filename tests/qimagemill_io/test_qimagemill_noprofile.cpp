// The library when the program folder has no colour profiles: this test runs
// from a folder of its own without "share/color/icc".

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include "iotesthelpers.h"
#include "lvtestfixture.h"

// Each slot runs from a program folder with no "share/color/icc", so every result below is the
// library's behaviour without colour profiles; m_env supplies the scratch path that
// cmykStillSavesAndLoads saves into.
class TestQImageMillNoProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversionsLeaveOutputAlone();
    void profilesAreEmpty();
    void cmykStillSavesAndLoads();

private:
    LvTestEnvironment m_env;
};

void TestQImageMillNoProfile::initTestCase()
{
    // This guards the test's premise: with an icc folder beside the binary, the checks below would
    // exercise profile-based conversion instead of the fallback.
    QVERIFY(!QDir(QCoreApplication::applicationDirPath() + "/share/color/icc").exists());
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
}

void TestQImageMillNoProfile::conversionsLeaveOutputAlone()
{
    const QImageMill image(8, 8, QImage::Format_ARGB32);
    QVERIFY(!image.isNull());
    uchar cmyk[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    uchar bgr[6] = {1, 2, 3, 4, 5, 6};
    // Two pixels: 8 CMYK bytes in, 6 BGR bytes out; without a profile the buffer must come back as
    // its original 1 to 6.
    QImageMill::CmykToBgr(bgr, cmyk, 2);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(bgr), 6), QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    QImageMill::BgrToCmyk(cmyk, bgr, 2);
    QCOMPARE(int(cmyk[0]), 10);
}

void TestQImageMillNoProfile::profilesAreEmpty()
{
    // The "x" seeds show that the getters clear their output rather than leave it as passed, while
    // lab starts empty and must come back filled even without the folder.
    QByteArray cmyk("x"), xyz("x"), lab;
    QVERIFY(QImageMill::getCmykIccProfile(cmyk));
    QVERIFY(QImageMill::getXyzIccProfile(xyz));
    QVERIFY(cmyk.isEmpty());
    QVERIFY(xyz.isEmpty());
    QVERIFY(QImageMill::getLabIccProfile(lab));
    QVERIFY(!lab.isEmpty());
}

void TestQImageMillNoProfile::cmykStillSavesAndLoads()
{
    QImageMill image(LvTest::makeImage(64, 48, QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32));
    const QString path = m_env.path("cmyk.jpg");
    // The round trip must come back flagged as CMYK, so both conversion directions run through the
    // fallback.
    QVERIFY(image.save(path, nullptr, 90, true));
    QImageMill back;
    QVERIFY(back.load(path));
    QVERIFY(back.isOrgFileCmyk());
    // Without a profile both directions fall back to the plain formulas.
    const double mean = IoTest::meanDifference(back, image);
    // The allowance of 12 covers JPEG loss at quality 90 plus the formula round trip; on failure
    // the actual mean is printed.
    QVERIFY2(mean < 12, qPrintable(QString::number(mean)));
}

QTEST_GUILESS_MAIN(TestQImageMillNoProfile)
#include "test_qimagemill_noprofile.moc"
