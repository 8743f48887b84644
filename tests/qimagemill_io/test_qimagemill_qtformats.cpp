// The library with the toolkit's own image handlers only (our plug-ins are not
// on the library path here): ordinary pictures load and save as before, and a
// big picture is never handed to a handler that cannot fill row blocks.

#include <QFile>
#include <QImageReader>
#include <QtTest>

#include "iotesthelpers.h"
#include "lvtestfixture.h"
#include "qimagemill_p.h"

class TestQImageMillQtFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loadsThroughToolkitHandlers_data();
    void loadsThroughToolkitHandlers();
    void bigPictureIsReadPlain();
    void savesOnlyThroughPlugins();

private:
    LvTestEnvironment m_env;
};

void TestQImageMillQtFormats::initTestCase()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no test pictures on this machine");
    QImageReader reader(IoTest::testFile("jpeg/pillow/hopper.jpg"));
    QVERIFY(reader.canRead());
    QVERIFY(!reader.supportsOption(QImageIOHandler::SubType));
}

void TestQImageMillQtFormats::cleanup()
{
    QImageMillPrivate::resetPixelLimits();
}

void TestQImageMillQtFormats::loadsThroughToolkitHandlers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("JPEG") << "jpeg/pillow/hopper.jpg" << QImage::Format_ARGB32;
    QTest::newRow("grey JPEG") << "jpeg/pillow/hopper_gray.jpg" << QImage::Format_Grayscale8;
    QTest::newRow("palette PNG") << "png/pngsuite/basn3p08.png" << QImage::Format_Indexed8;
    QTest::newRow("BMP") << "bmp/bmpsuite/g/rgb24.bmp" << QImage::Format_ARGB32;
}

void TestQImageMillQtFormats::loadsThroughToolkitHandlers()
{
    QFETCH(QString, file);
    QFETCH(QImage::Format, format);
    const QString path = IoTest::testFile(file);
    QImageMill image;
    QVERIFY(image.load(path));
    QCOMPARE(image.format(), format);
    QCOMPARE(IoTest::maxDifference(image, QImage(path)), 0);
}

void TestQImageMillQtFormats::bigPictureIsReadPlain()
{
    const QString path = IoTest::testFile("jpeg/pillow/hopper.jpg");
    QImageMill ordinary;
    QVERIFY(ordinary.load(path));
    QImageMillPrivate::setPixelLimits(100, 100);
    QImageMill image;
    QVERIFY(image.load(path));
    QVERIFY(!image.isBigImage());
    QCOMPARE(image.toImage(), ordinary.toImage());
}

void TestQImageMillQtFormats::savesOnlyThroughPlugins()
{
    QImageMill image(LvTest::makeImage(40, 30, QImage::Format_RGB32));
    QVERIFY(image.save(m_env.path("toolkit.jpg")));
    QImageMill back;
    QVERIFY(back.load(m_env.path("toolkit.jpg")));
    QCOMPARE(back.size(), image.size());
    // PNG is built into the toolkit, not a plug-in: the writer does not use it.
    QVERIFY(!image.save(m_env.path("builtin.png")));
    QVERIFY(!QFile::exists(m_env.path("builtin.png")));
}

QTEST_GUILESS_MAIN(TestQImageMillQtFormats)
#include "test_qimagemill_qtformats.moc"
