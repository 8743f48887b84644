/*
 * Checks the print page's preview through CPrintSource and CPrintService: a picture, read from a
 * file or held in memory, is fitted into a page limit. The scale written through the out pointer
 * equals the preview's width over the picture's width, measured after any EXIF turn. initTestCase
 * first loads the program's plugins so turned JPEGs decode turned, then writes one 4000 x 3000
 * picture as JPEG and PNG for later tests to read. The service tests give CPrintService a lambda
 * that returns the source, call savePreview and watch previewSaved through a signal spy.
 */
#include <QSignalSpy>
#include <QtTest>
#include <qimagemill.h>

#include "cprintservice.h"
#include "cprintsource.h"
#include "lvtestfixture.h"

// The print page's preview: fitted into the page's limit with the scale the
// page derives the picture's size from, decoded reduced for JPEG, and written
// as a PNG under the application data's "tmp/print/".
class TestPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void previewOfLargePicture_data();
    void previewOfLargePicture();
    void turnedJpegKeepsItsTurn();
    void pictureInMemory();
    void savedPreviewIsAnnounced();
    void unreadablePictureSavesNothing();

private:
    // Holds photo.jpg, photo.png and the appdata folders the service writes; QTemporaryDir removes
    // them when the test object goes.
    QTemporaryDir m_dir;
    // The pixels written to both files, kept as the reference that previews are compared against.
    QImage m_photo;
};

// Mean absolute difference of gray values per pixel over a's size, so b must be at least as large
// as a. The loose limits let JPEG loss and a different scaling path pass, while a wrong or
// unturned picture fails.
static double meanDifference(const QImage &a, const QImage &b)
{
    // 64-bit, so the sum over many pixels of differences up to 255 cannot overflow.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return double(sum) / (a.width() * a.height());
}

void TestPrintPreview::initTestCase()
{
    // The program's own readers and writers, which turn JPEGs by their EXIF orientation.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    m_photo = LvTest::makeImage(4000, 3000, QImage::Format_RGB32);
    QVERIFY(m_photo.save(m_dir.filePath("photo.jpg"), "jpeg", 92));
    QVERIFY(m_photo.save(m_dir.filePath("photo.png")));
}

void TestPrintPreview::previewOfLargePicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("jpeg, reduced in the decoder") << "photo.jpg";
    QTest::newRow("png, decoded whole") << "photo.png";
}

void TestPrintPreview::previewOfLargePicture()
{
    QFETCH(QString, file);
    double scale = 0;
    const QImageMill preview = CPrintSource::fromFile(m_dir.filePath(file)).preview(QSize(595, 842), &scale);
    // The smaller of 595/4000 = 0.14875 and 842/3000 ≈ 0.2807 is used, so the width limits the fit
    // and the height is 3000 × 0.14875 = 446.25, cut to 446.
    QCOMPARE(preview.size(), QSize(595, 446));
    QCOMPARE(scale, 0.14875);
    // IgnoreAspectRatio makes the reference exactly 595 x 446, so meanDifference compares matching
    // pixels.
    const QImage expected = m_photo.scaled(595, 446, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(meanDifference(preview, expected) < 12, "the preview does not show the picture");
}

void TestPrintPreview::turnedJpegKeepsItsTurn()
{
    const QString data = LvTest::testDataDir();
    if (data.isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    // 640 x 428 stored, turned a quarter by its EXIF orientation.
    const QString path = data + "/jpeg/gdk-pixbuf/bug143608-comment.jpg";
    // Read through the program's plugins, so its size is already the turned 428 x 640 that the
    // preview must follow.
    QImageMill whole;
    QVERIFY(whole.load(path));
    QCOMPARE(whole.size(), QSize(428, 640));
    double scale = 0;
    const QImageMill preview = CPrintSource::fromFile(path).preview(QSize(100, 100), &scale);
    // Here the height limits the fit: 100/640 = 0.15625 and 428 × 0.15625 = 66.875, cut to 66. The
    // expected scale is then 66/428 rather than 0.15625, so the scale follows the whole-pixel
    // width.
    QCOMPARE(preview.size(), QSize(66, 100));
    QCOMPARE(scale, 66.0 / 428);
    const QImage expected = whole.scaled(66, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(meanDifference(preview, expected) < 16, "the preview is not turned like the picture");
}

void TestPrintPreview::pictureInMemory()
{
    double scale = 0;
    const QImageMill page(m_photo.copy(0, 0, 2000, 1000));
    // 595/2000 = 0.2975 gives a height of 1000 × 0.2975 = 297.5, cut to 297.
    QCOMPARE(CPrintSource::fromPicture(page).preview(QSize(595, 842), &scale).size(), QSize(595, 297));
    QCOMPARE(scale, 0.2975);
    // A limit larger than the picture leaves it at its own size with scale 1, so the preview is
    // not enlarged.
    QCOMPARE(CPrintSource::fromPicture(page).preview(QSize(4000, 4000), &scale).size(), QSize(2000, 1000));
    QCOMPARE(scale, 1.0);
}

void TestPrintPreview::savedPreviewIsAnnounced()
{
    const QString path = m_dir.filePath("photo.jpg");
    CPrintService service([path] { return CPrintSource::fromFile(path); });
    QSignalSpy saved(&service, &CPrintService::previewSaved);
    const QString appData = m_dir.filePath("appdata/");
    // Same page limit as previewOfLargePicture, so the saved file and the signal must show the
    // same 595 x 446 and 0.14875.
    const QString preview = service.savePreview(appData, 595, 842);
    QVERIFY(preview.startsWith(appData + "tmp/print/"));
    // The file name must be eight digits, an underscore, six digits and .png.
    QVERIFY(QRegularExpression("/\\d{8}_\\d{6}\\.png$").match(preview).hasMatch());
    QCOMPARE(QImage(preview).size(), QSize(595, 446));
    // One previewSaved signal, carrying the saved path first and the scale second.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().at(0).toString(), preview);
    QCOMPARE(saved.first().at(1).toDouble(), 0.14875);
}

void TestPrintPreview::unreadablePictureSavesNothing()
{
    const QString path = m_dir.filePath("missing.jpg");
    CPrintService service([path] { return CPrintSource::fromFile(path); });
    QSignalSpy saved(&service, &CPrintService::previewSaved);
    // A failed read returns an empty path, emits nothing and writes no file; the separate appdata2
    // folder keeps the other test's file out of this check.
    QCOMPARE(service.savePreview(m_dir.filePath("appdata2/"), 595, 842), QString());
    QCOMPARE(saved.size(), 0);
    QVERIFY(QDir(m_dir.filePath("appdata2/tmp/print")).isEmpty());
}

QTEST_MAIN(TestPrintPreview)
#include "test_printpreview.moc"
