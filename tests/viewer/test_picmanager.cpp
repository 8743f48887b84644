#include <QMovie>
#include <QSettings>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>

#include "lvtestfixture.h"
#include "viewer/cdocumentpages.h"
#include "viewer/cfirstpicture.h"
#include "viewer/config.h"
#include "viewer/imagecache.h"
#include "viewer/imagewrapper.h"
#include "viewer/picmanager.h"

// The picture manager's files, folder list, watched files and pre-reading,
// and the decoded-file cache behind it.
class TestPicManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openShowsFileAndListsFolder();
    void openingShownFileAgainDoesNotReload();
    void fileOutsideFilterHasNoIndex();
    void listModeFollowsDeletedFiles();
    void unreadableFileShowsLoadError();
    void previousAndNextRequests();
    void preReadPictureIsShownAsIs();
    void preReadPictureComesWithItsSmoothCopy();
    void firstPictureIsTakenOnceWithItsCopy_data();
    void firstPictureIsTakenOnceWithItsCopy();
    void firstPictureStandInIsReplacedByTheWholePicture();
    void firstPictureIsPaintedBeforeReadingAhead();
    void bigPictureDecodesAsideInBands_data();
    void bigPictureDecodesAsideInBands();
    void startUpDecodeShowsWhatCameBeforeTheView();
    void openingAnotherPictureStopsTheAsideDecode();
    void bigNextPictureIsNotReadAhead();
    void jpegOrientationTurnedOnce_data();
    void jpegOrientationTurnedOnce();
    void missingFileWrapperIsReadyAtOnce();
    void withoutPreReadingOneWrapperIsReused();
    void icoKeepsWidestFrame_data();
    void icoKeepsWidestFrame();
    void gifFramesAndMovies();
    void animatedSvgRerenders();
    void pdfWithoutPluginKeepsPicture();
    void unrenderableEpsIsALoadError();
    void epsIsRenderedByThePlugin();
    void epsPageIsShownFromItsPng();
    void documentPagesByIndex();
    void zephrolaDocumentReloadsItsPreview();
    void directoryChangeKeepsShownFile();

private:
    // Fails the running test if the configuration does not read back the value just written.
    void setPreReading(bool on);
    // A new shown manager with pre-reading on; false when it is not exposed.
    bool restartWithPreReading();
    QString makeFolder(const QString &name, const QStringList &files);

    // Lives for the whole run, so folders made by makeFolder outlast each test, and tests that use
    // the same folder name share its files.
    std::unique_ptr<LvTestEnvironment> m_env;
    // Recreated for every test by init() and by restartWithPreReading(). Tests observe it only
    // through its getters and signal spies.
    std::unique_ptr<PicManager> m_manager;
    // Root of the third-party test pictures. When it is empty, the tests that copy from it skip.
    QString m_data;
};

namespace {
// Read before any test changes it, so cleanup() can put back the default after tests that set it
// to their own picture's pixel count.
const qint64 kAsidePixels = CFirstPicture::asidePixels();
} // namespace

void TestPicManager::initTestCase()
{
    m_env = std::make_unique<LvTestEnvironment>();
    m_data = LvTest::testDataDir();
    // The program's own image-format plug-ins, as at start-up.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    // Obtains the configuration singleton once, before any test writes settings through its ini
    // path.
    Config::instance();
}

void TestPicManager::init()
{
    // Every test starts with pre-reading off. Tests that want it call setPreReading or
    // restartWithPreReading.
    setPreReading(false);
    m_manager = std::make_unique<PicManager>();
    m_manager->resize(800, 600);
    m_manager->show();
}

void TestPicManager::cleanup()
{
    m_manager.reset();
    CFirstPicture::instance()->discard();
    // Several tests lower the threshold to their picture's pixel count to force an aside decode;
    // this undoes that.
    CFirstPicture::setAsidePixels(kAsidePixels);
}

void TestPicManager::setPreReading(bool on)
{
    // Writes to the same ini file the configuration reads, syncs it to disk and then reloads.
    // Without the sync, the reload could miss the new value.
    QSettings settings(Config::instance()->getIniFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Advanced/PreReading"), on);
    settings.sync();
    Config::instance()->initConfigValue();
    // A failed QCOMPARE returns only from this helper, but the test is still recorded as failed.
    QCOMPARE(Config::instance()->getPreReading(), on);
}

bool TestPicManager::restartWithPreReading()
{
    // The old manager is destroyed before the setting changes. Its replacement is then built and
    // shown at the same 800 x 600 size as in init().
    m_manager.reset();
    setPreReading(true);
    m_manager = std::make_unique<PicManager>();
    m_manager->resize(800, 600);
    m_manager->show();
    // Returned for the caller to QVERIFY, because later checks depend on the window actually being
    // on screen.
    return QTest::qWaitForWindowExposed(m_manager.get());
}

// Small pictures with distinct sizes, so that the shown one can be told apart.
QString TestPicManager::makeFolder(const QString &name, const QStringList &files)
{
    const QString folder = m_env->path(name);
    QDir().mkpath(folder);
    // i counts every listed name, whether the file already exists or not, so the nth name is 40+n
    // by 30+n pixels. In {c.png, a.png, b.jpg, d.foo}, c.png is 41 x 31, a.png 42 x 32, b.jpg 43 x
    // 33 and d.foo 44 x 34.
    int i = 0;
    for (const QString &file : files) {
        ++i;
        const QString suffix = QFileInfo(file).suffix();
        // Only a jpg suffix is saved as JPEG. Every other name, d.foo included, holds PNG data.
        const char *format = suffix == QLatin1String("jpg") ? "JPG" : "PNG";
        // Existing files are kept. Calling again with the same folder and more names only adds the
        // new files, which directoryChangeKeepsShownFile relies on.
        if (!QFile::exists(folder + "/" + file))
            LvTest::makeImage(40 + i, 30 + i, QImage::Format_RGB32).save(folder + "/" + file, format);
    }
    return folder;
}

void TestPicManager::openShowsFileAndListsFolder()
{
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    // The index argument -1 is used for every plain file open in these tests.
    m_manager->openFile(folder + "/b.jpg", -1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("b.jpg"));
    QCOMPARE(m_manager->getCurrentPath(), QFileInfo(folder + "/b.jpg").absoluteFilePath());
    QCOMPARE(m_manager->getFolder(), QFileInfo(folder).absoluteFilePath() + "/");
    // The list is sorted and leaves out d.foo, whose suffix is outside the filter, so b.jpg sits
    // at index 1.
    QCOMPARE(m_manager->getList(), QStringList({"a.png", "b.jpg", "c.png"}));
    QCOMPARE(m_manager->getCurrentIndex(), 1);
    QVERIFY(!m_manager->isListMode());
    // 43 x 33 is the size makeFolder gave the third name, which tells b.jpg apart from its
    // neighbours.
    QCOMPARE(m_manager->getImage().size(), QSize(43, 33));
    // In folder mode the folder itself is watched.
    QVERIFY(m_manager->getWatchedPaths().contains(QFileInfo(folder).absoluteFilePath()));
}

void TestPicManager::openingShownFileAgainDoesNotReload()
{
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    m_manager->openFile(folder + "/a.png", -1);
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    QSignalSpy info(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    // The rotation can survive only if the second openFile of the same path does not reload. The
    // 90 checked below proves that no spy fired and no state was reset.
    m_manager->rotateRight();
    m_manager->openFile(folder + "/a.png", -1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(info.count(), 0);
    QCOMPARE(m_manager->getRotation(), 90);
}

void TestPicManager::fileOutsideFilterHasNoIndex()
{
    setPreReading(true);
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    m_manager->openFile(folder + "/d.foo", -1);
    // d.foo is shown even though it is not in the list, so its index is -1. Its PNG content still
    // decodes, so the picture is not null.
    QCOMPARE(m_manager->getCurrentIndex(), -1);
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("d.foo"));
    QVERIFY(!m_manager->getImage().isNull());
    // Lets the pre-read started by the open finish before the cache entries are inspected.
    QThreadPool::globalInstance()->waitForDone();
    // The pre-read takes the first entry of the list.
    bool preReadFirst = false;
    for (ImageWrapper *wrapper : ImageCache::entries())
        preReadFirst |= wrapper->getPath() == m_manager->getFolder() + "a.png";
    QVERIFY(preReadFirst);
}

void TestPicManager::listModeFollowsDeletedFiles()
{
    const QString folder = makeFolder(QStringLiteral("list"), {"one.png", "two.png", "three.png"});
    const QStringList files = {folder + "/one.png", folder + "/two.png", folder + "/three.png"};
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    // An explicit list of files puts the manager in list mode: there is no folder and each file is
    // watched on its own, hence three watched paths.
    m_manager->openFiles(files);
    QVERIFY(m_manager->isListMode());
    QCOMPARE(m_manager->getFolder(), QString());
    QCOMPARE(m_manager->getCurrentIndex(), 0);
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("one.png"));
    QCOMPARE(m_manager->getWatchedPaths().size(), 3);

    // The shown file goes: the entry now at its place is shown.
    QVERIFY(QFile::remove(files[0]));
    // Deletions reach the manager through the file watcher, so each check polls for up to five
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->getDisplayName(), QStringLiteral("two.png"), 5000);
    QCOMPARE(m_manager->getList().size(), 2);
    QCOMPARE(m_manager->getCurrentIndex(), 0);

    // Another listed file goes: the shown one stays.
    QVERIFY(QFile::remove(files[2]));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->getList().size(), 1, 5000);
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("two.png"));
    QCOMPARE(m_manager->getCurrentIndex(), 0);

    // The only file goes: the view empties and announces an empty name.
    QVERIFY(QFile::remove(files[1]));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->getCurrentPath(), QString(), 5000);
    // The last imageChanged carries an empty name once nothing is left to show.
    QCOMPARE(changed.last().at(0).toString(), QString());
    QVERIFY(m_manager->getImage().isNull());
    // With nothing shown, prePic() returns false, as it does on the fresh manager in
    // previousAndNextRequests.
    QVERIFY(!m_manager->prePic());
}

void TestPicManager::unreadableFileShowsLoadError()
{
    const QString folder = makeFolder(QStringLiteral("broken"), {});
    // Content that does not decode, written under a .png name. The explicit length of 17 keeps
    // every byte, including any NUL.
    QVERIFY(LvTest::writeFile(folder + "/broken.png", QByteArray("\x89PNG\r\n\x1a\n garbage", 17)));
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    m_manager->openFile(folder + "/broken.png", -1);
    // The name is still announced, even though no picture results.
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("broken.png"));
    QVERIFY(m_manager->getImage().isNull());
    QVERIFY(m_manager->isMessageActive());
    QCOMPARE(m_manager->getMessageText(), QStringLiteral("Load error"));
    QVERIFY(m_manager->isMessageVisible());
    // The message hides itself within three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isMessageVisible(), 3000);
}

void TestPicManager::previousAndNextRequests()
{
    QSignalSpy pressed(m_manager.get(), &PicManager::browserBtnPressed);
    // With nothing open, prePic() returns false but nextPic() returns true and emits
    // browserBtnPressed with 1. After c.png, the last sorted entry, is opened, prePic() succeeds
    // and emits 0.
    QVERIFY(!m_manager->prePic());
    QVERIFY(m_manager->nextPic());
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.last().at(0).toInt(), 1);
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    m_manager->openFile(folder + "/c.png", -1);
    QVERIFY(m_manager->prePic());
    QCOMPARE(pressed.last().at(0).toInt(), 0);
}

// With pre-reading on, the next file's decode is shown as it is; the picture,
// its name, size and description are those of a fresh load.
void TestPicManager::preReadPictureIsShownAsIs()
{
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    QSignalSpy info(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    m_manager->openFile(folder + "/a.png", -1);
    // Drains any background work started by the first open before b.jpg is opened.
    QThreadPool::globalInstance()->waitForDone();
    m_manager->openFile(folder + "/b.jpg", -1);
    // Pre-reading is off here, so nothing is hit. This picture and its description are the fresh
    // decode that the second half compares against.
    QCOMPARE(m_manager->getPreReadHits(), 0);
    const QImage fresh = m_manager->getImage();
    const QString freshInfo = info.last().at(0).toString();

    m_manager.reset();
    setPreReading(true);
    // A manager with pre-reading on. It is never shown, because only the decoded result and the
    // signals are compared.
    m_manager = std::make_unique<PicManager>();
    QSignalSpy preReadInfo(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    m_manager->openFile(folder + "/a.png", -1);
    // Waits for the read-ahead of b.jpg, so the next open takes it from the cache and counts one
    // hit.
    QThreadPool::globalInstance()->waitForDone();
    m_manager->openFile(folder + "/b.jpg", -1);
    QCOMPARE(m_manager->getPreReadHits(), 1);
    QCOMPARE(m_manager->getImage().toImage(), fresh);
    // The pixel format is compared as well as the pixels, so a cached decode in another format
    // would fail.
    QCOMPARE(m_manager->getImage().format(), fresh.format());
    QCOMPARE(preReadInfo.last().at(0).toString(), freshInfo);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("b.jpg"));

    // A file changed after its pre-read is decoded afresh.
    m_manager->openFile(folder + "/a.png", -1);
    QThreadPool::globalInstance()->waitForDone();
    // More than a second passes before b.jpg is rewritten, so its modification time moves even at
    // one-second resolution.
    QTest::qWait(1100);
    LvTest::makeImage(90, 70, QImage::Format_RGB32).save(folder + "/b.jpg");
    m_manager->openFile(folder + "/b.jpg", -1);
    // 90 x 70 is the new content. The stale pre-read of the old 43 x 33 picture must not be used.
    QCOMPARE(m_manager->getImage().size(), QSize(90, 70));
}

// Stepping to a pre-read photo shows it smooth at once: the copy for this view
// was made with the decode. Without smoothing in the settings no copy is made.
void TestPicManager::preReadPictureComesWithItsSmoothCopy()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(m_data + "/jpeg/pillow/xmp_test.jpg", folder.filePath("a.jpg")));
    QVERIFY(QFile::copy(m_data + "/exif/exif-samples/Reconyx_HC500_Hyperfire.jpg", folder.filePath("b.jpg")));
    QVERIFY(restartWithPreReading());
    m_manager->openFile(folder.filePath("a.jpg"), -1);
    QThreadPool::globalInstance()->waitForDone();

    // copySize gives the size of the smooth copy this view wants for a picture of a given size. It
    // must be valid here for the rest of the test to mean anything.
    const DisplayRequest request = m_manager->displayRequest();
    // b.jpg follows a.jpg, so with pre-reading on it is already decoded in the cache.
    ImageWrapper *next = ImageCache::findDecoded(folder.filePath("b.jpg"));
    QVERIFY(next);
    const QSize copySize = request.copySize(next->getImage().size());
    QVERIFY(copySize.isValid());
    // The copy was made together with the decode, at exactly the size this view asks for.
    QCOMPARE(next->displayCopy().size(), copySize);
    m_manager->openFile(folder.filePath("b.jpg"), -1);
    QCOMPARE(m_manager->getPreReadHits(), 1);
    QVERIFY(m_manager->paintedDisplayCopy());

    QSettings settings(Config::instance()->getIniFilePath(), QSettings::IniFormat);
    // With antialiasing off in the settings, copySize becomes invalid and a repaint paints without
    // the copy.
    settings.setValue(QStringLiteral("Effect/Antialiasing"), int(Config::NoAntialias));
    settings.sync();
    Config::instance()->initConfigValue();
    QCOMPARE(m_manager->getAntialiasMode(), int(Config::NoAntialias));
    QVERIFY(!m_manager->displayRequest().copySize(next->getImage().size()).isValid());
    m_manager->repaint();
    QVERIFY(!m_manager->paintedDisplayCopy());
    // The setting is removed and reloaded, so later tests see the default smoothing.
    settings.remove(QStringLiteral("Effect/Antialiasing"));
    settings.sync();
    Config::instance()->initConfigValue();
}

void TestPicManager::firstPictureIsTakenOnceWithItsCopy_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("photo") << "/jpeg/pillow/xmp_test.jpg";
    QTest::newRow("turned by its EXIF orientation") << "/exif/orientation/Landscape_6.jpg";
}

// The picture decoded while the window is built is exactly what the picture
// manager's own load gives, comes with the smooth copy for the view, and is
// used once: asking for another file leaves it, and it is gone once taken.
void TestPicManager::firstPictureIsTakenOnceWithItsCopy()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    QFETCH(QString, file);
    QTemporaryDir folder;
    QVERIFY(QFile::copy(m_data + file, folder.filePath("first.jpg")));
    QVERIFY(QFile::copy(m_data + "/jpeg/jpeg-decoder/rgb.jpg", folder.filePath("other.jpg")));
    QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    // A reference decode of first.jpg through the same QImageMill loader, compared pixel for pixel
    // at the end.
    QImageMill expected;
    QVERIFY(expected.load(folder.filePath("first.jpg")));

    // The third argument is the auto-rotate flag, as startUpDecodeShowsWhatCameBeforeTheView
    // passes it from the configuration.
    CFirstPicture::instance()->start(folder.filePath("first.jpg"), m_manager->displayRequest(), true);
    QImageMill image, copy;
    // Asking for a different path returns false and leaves image empty. The decode stays reserved
    // for first.jpg.
    QVERIFY(!CFirstPicture::instance()->take(folder.filePath("other.jpg"), image, copy));
    QVERIFY(image.isNull());
    QSignalSpy info(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    m_manager->openFile(folder.filePath("first.jpg"), -1);
    // Reduced or whole, it is described and placed as the upright picture.
    const QString size = QString("[w: %1px , h: %2px]").arg(expected.width()).arg(expected.height());
    QTRY_VERIFY(info.count() >= 1);
    QVERIFY(info.first().at(0).toString().contains(size));
    QTRY_VERIFY(!m_manager->isShowingStandIn());
    QCOMPARE(m_manager->getImage().toImage(), expected.toImage());
    QVERIFY(m_manager->paintedDisplayCopy());
    // openFile took the picture, so a second take of the same path fails.
    QVERIFY(!CFirstPicture::instance()->take(folder.filePath("first.jpg"), image, copy));
}

// A large JPEG named on the command line shows reduced in the decoder first,
// without the open waiting for it; the whole picture replaces it, and zooming
// in before that does nothing, so 100 % never shows the reduced pixels.
void TestPicManager::firstPictureStandInIsReplacedByTheWholePicture()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("large.jpg");
    // A 6000 x 4000 noise JPEG at quality 95, large enough to be shown reduced first.
    QVERIFY(LvTest::noiseField(QSize(6000, 4000)).save(path, "JPG", 95));
    QImageMill expected;
    QVERIFY(expected.load(path));
    QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    // fitted is the scale at which the whole picture fits the view. zoomIn adds its step to the
    // scale, as the later check of 1.0 shows, so a step of 1.0 - fitted asks for 100 %.
    const double fitted = ImageViewer::fitScale(m_manager->getScaleMode(), m_manager->size(), expected.size());

    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    QSignalSpy info(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    CFirstPicture::instance()->start(path, m_manager->displayRequest(), true);
    m_manager->openFile(path, -1);
    // openFile returns before the decode ends, with no picture yet.
    QVERIFY(m_manager->getImage().isNull());
    QTRY_VERIFY(m_manager->isShowingStandIn());
    QVERIFY(m_manager->getImage().isNull());
    // The description arrives once, already naming the whole picture's 6000 x 4000 size.
    QVERIFY2(info.count() == 1 && info.last().at(0).toString().contains("[w: 6000px , h: 4000px]"),
             "the description names the whole picture's size");
    m_manager->zoomIn(1.0 - fitted, m_manager->rect().center());
    QVERIFY(m_manager->isShowingStandIn());
    QVERIFY(!m_manager->isZoomedByUser());

    // imageChanged fires once, when the whole picture arrives. Up to 20 seconds are allowed for
    // the decode.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 20000);
    QVERIFY(!m_manager->isShowingStandIn());
    QCOMPARE(m_manager->getImage().toImage(), expected.toImage());
    QVERIFY(m_manager->paintedDisplayCopy());
    m_manager->zoomIn(1.0 - m_manager->getScale(), m_manager->rect().center());
    QCOMPARE(m_manager->getScale(), 1.0);
    m_manager->repaint();
    // At 100 % the picture's own pixels are painted, not the smooth copy.
    QVERIFY(!m_manager->paintedDisplayCopy());
    QCOMPARE(m_manager->getImage().size(), QSize(6000, 4000));
}

// The next file of the command-line picture's folder is read ahead only once
// that picture is on screen: both want the cores at start.
void TestPicManager::firstPictureIsPaintedBeforeReadingAhead()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    QTemporaryDir folder;
    QVERIFY(QFile::copy(m_data + "/jpeg/pillow/xmp_test.jpg", folder.filePath("a.jpg")));
    QVERIFY(QFile::copy(m_data + "/jpeg/jpeg-decoder/rgb.jpg", folder.filePath("b.jpg")));
    QVERIFY(restartWithPreReading());
    // Cache entries are matched on the fingerprint key of b.jpg, the file after a.jpg.
    const int next = ImageCache::fileFingerprint(folder.filePath("b.jpg"));
    const auto readAhead = [next] {
        const QList<ImageWrapper *> &entries = ImageCache::entries();
        return std::any_of(entries.begin(), entries.end(), [next](const ImageWrapper *w) { return w->key == next; });
    };

    CFirstPicture::instance()->start(folder.filePath("a.jpg"), m_manager->displayRequest(), true);
    m_manager->openFile(folder.filePath("a.jpg"), -1);
    QVERIFY(!readAhead());
    QTRY_VERIFY(!m_manager->isShowingStandIn());
    QTRY_VERIFY(readAhead());
}

void TestPicManager::bigPictureDecodesAsideInBands_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("reducedFirst");
    // A JPEG's stand-in comes from its reduced decode, a PNG's from its whole one.
    QTest::newRow("JPEG") << "big.jpg" << QSize(6000, 4000) << true;
    QTest::newRow("PNG") << "big.png" << QSize(3000, 2000) << false;
}

// However it is opened, a picture of the aside size decodes off the
// user-interface thread: the open returns with the picture's stand-in, which
// fills top to bottom while the event loop goes on; the whole picture replaces
// it, and zooming to 100 % before that does nothing.
void TestPicManager::bigPictureDecodesAsideInBands()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, reducedFirst);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    // A null format lets the suffix pick JPEG or PNG.
    QVERIFY(LvTest::noiseField(size).save(path, nullptr, 90));
    QImageMill expected;
    QVERIFY(expected.load(path));
    QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    // The threshold equals this picture's pixel count, 6000 x 4000 = 24 000 000 for the JPEG, so
    // the picture counts as big enough to decode aside.
    CFirstPicture::setAsidePixels(qint64(size.width()) * size.height());
    const QSize standIn = CFirstPicture::standInSize(m_manager->displayRequest(), size);

    QStringList events;
    QList<QRect> bands;
    connect(CFirstPicture::instance(), &CFirstPicture::standInBand, m_manager.get(),
            [&](const QString &, const QImage &band, int top, const QSize &) {
                bands.append(QRect(QPoint(0, top), band.size()));
                events.append(QStringLiteral("band"));
            });
    connect(m_manager.get(), &PicManager::imageChanged, m_manager.get(), [&] { events.append("whole"); });
    bool answeredWhileDecoding = false;
    QTimer::singleShot(0, m_manager.get(), [&] {
        answeredWhileDecoding = m_manager->isShowingStandIn() && m_manager->getImage().isNull();
    });
    m_manager->openFile(path, -1);
    QVERIFY(m_manager->isShowingStandIn());
    QVERIFY(m_manager->getImage().isNull());
    // Zooming to actual size before the whole picture arrives must leave the scale untouched.
    m_manager->zoomToActualSize();
    QVERIFY(!m_manager->isZoomedByUser());

    QTRY_VERIFY_WITH_TIMEOUT(events.contains("whole"), 30000);
    QVERIFY2(answeredWhileDecoding, "the event loop turned before the picture was decoded");
    // The whole picture comes last and only once. No band may arrive after it.
    QCOMPARE(events.last(), QStringLiteral("whole"));
    QCOMPARE(events.count("whole"), 1);
    // Bands follow one another down the stand-in and cover it.
    const QList<QRect> progressive = reducedFirst ? bands.mid(0, bands.size() - 1) : bands;
    // At least three bands, so the picture really filled in steps rather than all at once.
    QVERIFY2(progressive.size() >= 3, qPrintable(QString::number(progressive.size())));
    int next = 0;
    for (const QRect &band : progressive) {
        QCOMPARE(band.top(), next);
        QCOMPARE(band.width(), standIn.width());
        next = band.bottom() + 1;
    }
    QCOMPARE(next, standIn.height());
    if (reducedFirst)
        QCOMPARE(bands.last(), QRect(QPoint(), standIn));
    QVERIFY(!m_manager->isShowingStandIn());
    QCOMPARE(m_manager->getImage().toImage(), expected.toImage());
    m_manager->zoomToActualSize();
    QCOMPARE(m_manager->getScale(), 1.0);
    QCOMPARE(m_manager->getImage().size(), size);
}

// The picture named at start-up decodes before the view exists: the bands it
// delivered while nobody listened are on the view's stand-in from its first
// paint, not left blank until the whole picture comes.
void TestPicManager::startUpDecodeShowsWhatCameBeforeTheView()
{
    const QSize size(6000, 4000);
    QTemporaryDir folder;
    const QString path = folder.filePath("big.jpg");
    QVERIFY(LvTest::noiseField(size).save(path, nullptr, 90));
    QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
    CFirstPicture::setAsidePixels(qint64(size.width()) * size.height());
    CFirstPicture *first = CFirstPicture::instance();
    // Started with no view listening, so nothing receives the band signals as they arrive.
    first->start(path, m_manager->displayRequest(), Config::instance()->getAutoRotate());
    // No event loop meanwhile, as at start-up: the bands' signals find no view.
    QElapsedTimer waited;
    waited.start();
    // Sleeps in 2 ms steps for up to 30 seconds without running the event loop, as start-up would.
    while (!first->isStandInFinished(path) && waited.elapsed() < 30000)
        QThread::msleep(2);
    QVERIFY(first->isStandInFinished(path));
    // Everything the decoder has produced, kept for a view that opens later.
    const QImage decoded = first->standInSoFar(path);
    QVERIFY(!decoded.isNull());

    m_manager->openFile(path, -1);
    QVERIFY(m_manager->isShowingStandIn());
    const QImage shown = m_manager->shownStandIn();
    QCOMPARE(shown.size(), decoded.size());
    // Both sides are converted to RGB32, so only the pixels matter and not the stored format.
    QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), decoded.convertToFormat(QImage::Format_RGB32));
}

// Leaving a big picture before its decode ends stops that decode: the next
// picture shows at once and nothing of the first comes after it.
void TestPicManager::openingAnotherPictureStopsTheAsideDecode()
{
    const QString folder = makeFolder(QStringLiteral("stop"), {"small.png"});
    const QString big = folder + "/big.jpg";
    QVERIFY(LvTest::noiseField(QSize(6000, 4000)).save(big, "JPG", 90));
    // 24 000 000 equals the big JPEG's pixel count, so its open decodes aside.
    CFirstPicture::setAsidePixels(6000 * 4000);
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    m_manager->openFile(big, -1);
    // The aside decode belongs to big.jpg until another file is opened.
    QVERIFY(CFirstPicture::instance()->isFor(big));
    m_manager->openFile(folder + "/small.png", -1);
    QVERIFY(!CFirstPicture::instance()->isFor(big));
    QVERIFY(!m_manager->isShowingStandIn());
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("small.png"));
    // Only small.png announced a change. Nothing from the stopped decode did.
    QCOMPARE(changed.count(), 1);
    // The stopped decode's thread is joined: whatever it sent is queued by now.
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 1);
    // 41 x 31 is small.png, the first name made in this folder.
    QCOMPARE(m_manager->getImage().size(), QSize(41, 31));
}

// A big next picture would take the cores and its memory for a step that may
// not come; it decodes aside when it is shown. A small one is read ahead.
void TestPicManager::bigNextPictureIsNotReadAhead()
{
    const QString folder = makeFolder(QStringLiteral("ahead"), {"a.png", "c.png"});
    QVERIFY(LvTest::noiseField(QSize(600, 400)).save(folder + "/b.jpg", "JPG", 90));
    // 600 x 400 = 240 000 makes b.jpg exactly big enough to count as an aside decode, while a.png
    // (41 x 31) and c.png (42 x 32) are small.
    CFirstPicture::setAsidePixels(600 * 400);
    QVERIFY(restartWithPreReading());
    const auto readAhead = [](const QString &path) {
        const int key = ImageCache::fileFingerprint(path);
        const QList<ImageWrapper *> &entries = ImageCache::entries();
        return std::any_of(entries.begin(), entries.end(), [key](const ImageWrapper *w) { return w->key == key; });
    };
    // Opening c.png reads a.png ahead, which the poll below waits for.
    m_manager->openFile(folder + "/c.png", -1);
    QTRY_VERIFY(readAhead(folder + "/a.png"));
    m_manager->openFile(folder + "/a.png", -1);
    // One event-loop pass lets any read-ahead queued by the open start before the check.
    QCoreApplication::processEvents();
    // b.jpg, which follows a.png, is big, so it is not read ahead.
    QVERIFY(!readAhead(folder + "/b.jpg"));
}

void TestPicManager::jpegOrientationTurnedOnce_data()
{
    QTest::addColumn<int>("orientation");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("%d", orientation) << orientation;
}

// The picture manager's load and the wrapper's decode both turn the picture
// by its EXIF orientation exactly once: it then matches the upright original.
void TestPicManager::jpegOrientationTurnedOnce()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    QFETCH(int, orientation);
    // The upright original, scaled to 90 x 60 in RGB32, is the reference for every orientation.
    const QImage upright =
        QImage(m_data + "/exif/orientation/Landscape_1.jpg").scaled(90, 60).convertToFormat(QImage::Format_RGB32);
    const QString file = m_data + QStringLiteral("/exif/orientation/Landscape_%1.jpg").arg(orientation);
    // The mean absolute grey difference per pixel over the 90 x 60 = 5400 pixels. A picture turned
    // the wrong way, or twice, lands far from the reference.
    const auto distance = [&upright](const QImage &picture) {
        const QImage small = picture.scaled(90, 60).convertToFormat(QImage::Format_RGB32);
        qint64 sum = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x)
                sum += qAbs(qGray(small.pixel(x, y)) - qGray(upright.pixel(x, y)));
        return sum / (90 * 60);
    };
    m_manager->openFile(file, -1);
    // Every orientation must come out at the upright picture's 1800 x 1200.
    QCOMPARE(m_manager->getImage().size(), QSize(1800, 1200));
    QVERIFY2(distance(m_manager->getImage()) < 20, qPrintable(QString::number(distance(m_manager->getImage()))));

    ImageWrapper wrapper;
    wrapper.key = 1;
    wrapper.load(file, true);
    QCOMPARE(wrapper.getImage().size(), QSize(1800, 1200));
    // The wrapper's own decode must match the manager's, pixel for pixel.
    QCOMPARE(wrapper.loadedImage().toImage(), m_manager->getImage().toImage());
}

void TestPicManager::missingFileWrapperIsReadyAtOnce()
{
    ImageWrapper *wrapper = ImageCache::getImage(m_env->path(QStringLiteral("no/such.png")));
    // A missing file gets key 0, the same value fileFingerprint returns for it. It is marked ready
    // at once with no picture, so there is no decode to wait for.
    QCOMPARE(wrapper->key, 0);
    QVERIFY(wrapper->ready.load());
    QVERIFY(wrapper->currentImage().isNull());
    QCOMPARE(ImageCache::fileFingerprint(m_env->path(QStringLiteral("no/such.png"))), 0);
}

void TestPicManager::withoutPreReadingOneWrapperIsReused()
{
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    // The manager is dropped and the cache emptied, so only the two requests below are in it.
    m_manager.reset();
    ImageCache::clearCache();
    ImageWrapper *first = ImageCache::getImage(folder + "/a.png");
    ImageWrapper *second = ImageCache::getImage(folder + "/c.png");
    // With pre-reading off, the second request returns the same wrapper, now pointed at c.png, and
    // the cache holds one entry.
    QCOMPARE(second, first);
    QCOMPARE(ImageCache::entries().size(), 1);
    second->waitUntilReady();
    QCOMPARE(second->getPath(), folder + "/c.png");
    // 41 x 31 is c.png, the first name made in this folder.
    QCOMPARE(second->currentImage().size(), QSize(41, 31));
    // Empties the cache again, so the reused wrapper does not carry into later tests.
    ImageCache::clearCache();
}

void TestPicManager::icoKeepsWidestFrame_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("width");
    // index is the frame kept and width is its width. When widths are equal, the first widest
    // frame wins.
    QTest::newRow("16 32 48") << "ico/pillow/python.ico" << 2 << 48;
    QTest::newRow("equal widths: first") << "ico/metadata-extractor/Icon_1.ico" << 3 << 256;
    QTest::newRow("single") << "ico/pillow/hopper.ico" << 0 << 16;
}

void TestPicManager::icoKeepsWidestFrame()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    QFETCH(QString, file);
    QFETCH(int, index);
    QFETCH(int, width);
    ImageWrapper wrapper;
    wrapper.key = 1;
    wrapper.load(m_data + "/" + file, false);
    QCOMPARE(wrapper.getFormat(), QStringLiteral("ico"));
    QCOMPARE(wrapper.getIcoIndex(), index);
    QCOMPARE(wrapper.getImage().width(), width);
    // Only the kept frame is exposed through getImage, while loadedImage stays null.
    QVERIFY(wrapper.loadedImage().isNull());
}

void TestPicManager::gifFramesAndMovies()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    ImageWrapper still;
    still.key = 1;
    still.load(m_data + "/gif/danbooru/test-static-32x32.gif", false);
    // A single-frame GIF has no kinds and no movie and reads as a plain picture.
    QCOMPARE(still.getKinds(), 0);
    QVERIFY(!still.getMovie());
    QCOMPARE(still.getImage().size(), QSize(32, 32));

    ImageWrapper moving;
    moving.key = 1;
    moving.load(m_data + "/gif/danbooru/test-animated-86x52.gif", false);
    // The spy is attached after load, so it counts only frames the running movie delivers later.
    QSignalSpy frames(&moving, &ImageWrapper::animationUpdated);
    QCOMPARE(moving.getKinds(), int(ImageWrapper::MovieKind));
    QVERIFY(moving.getFrameCount() > 1);
    QCOMPARE(moving.currentImage().size(), QSize(86, 52));
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 1, 5000);
    // Each call toggles the movie between paused and running.
    moving.switchAnimationState();
    QCOMPARE(moving.getMovie()->state(), QMovie::Paused);
    moving.switchAnimationState();
    QCOMPARE(moving.getMovie()->state(), QMovie::Running);
    QVERIFY(moving.infoText().contains(QStringLiteral("Frame count: ")));
}

void TestPicManager::animatedSvgRerenders()
{
    if (m_data.isEmpty())
        QSKIP("no third-party test pictures on this machine");
    ImageWrapper still;
    still.key = 1;
    still.load(m_data + "/svg/sdl2-image/svg.svg", false);
    QCOMPARE(still.getFormat(), QStringLiteral("svg"));
    QCOMPARE(still.getKinds(), 0);
    QVERIFY(!still.getImage().isNull());

    ImageWrapper animated;
    animated.key = 1;
    animated.load(m_data + "/svg/svg-loaders-animated/oval.svg", false);
    // An animated SVG is marked as SvgKind and rendered into ARGB32.
    QCOMPARE(animated.getKinds(), int(ImageWrapper::SvgKind));
    QCOMPARE(animated.getImage().format(), QImage::Format_ARGB32);
    const QSize size = animated.getImage().size();
    QVERIFY(!size.isEmpty());
    QSignalSpy frames(&animated, &ImageWrapper::animationUpdated);
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 1, 5000);
    // Re-rendered frames keep the first frame's size.
    QCOMPARE(animated.currentImage().size(), size);
}

// Without the page plug-in the open ends: no picture change, no folder watched.
void TestPicManager::pdfWithoutPluginKeepsPicture()
{
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    m_manager->openFile(folder + "/a.png", -1);
    QVERIFY(LvTest::writeFile(folder + "/doc.pdf", QByteArray("%PDF-1.4\n")));
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    m_manager->openFile(folder + "/doc.pdf", -1);
    // The open ends early. No change is announced, a.png stays shown and the watch list is empty.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("a.png"));
    QVERIFY(m_manager->getWatchedPaths().isEmpty());
    // The plug-in folder exists under the app data path, even though no usable plug-in is found in
    // it.
    QVERIFY(QFileInfo(m_env->appDataPath() + "plugin").isDir());
}

namespace {
// Page renderers that answer, as the main window's will.
class RenderedPages : public CDocumentPages
{
public:
    // Records the path it was asked for and returns a 30 x 20 picture, which
    // epsPageIsShownFromItsPng expects to see shown.
    QImage renderEpsPage(const QString &path) override
    {
        epsPath = path;
        return LvTest::makeImage(30, 20, QImage::Format_RGB32);
    }
    // Reports the PDF plug-in as present for any path, so PDF files open.
    bool isPdfPluginPresent(const QString &) const override { return true; }
    // Page n gives a picture 10+n wide by 10 high. Page 2 is 12 x 10.
    QImage documentPageImage(int index) override { return LvTest::makeImage(10 + index, 10, QImage::Format_RGB32); }

    QString epsPath;
};
} // namespace

void TestPicManager::unrenderableEpsIsALoadError()
{
    const QString folder = makeFolder(QStringLiteral("eps"), {"page.png"});
    QVERIFY(LvTest::writeFile(folder + "/drawing.eps",
                              QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n1 0 div\n")));
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    m_manager->openFile(folder + "/drawing.eps", -1);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("drawing.eps"));
    // The current path becomes the PNG under the app data tmp folder, named after the EPS, even
    // though rendering failed.
    QCOMPARE(m_manager->getCurrentPath(), m_env->appDataPath() + "tmp/drawing.png");
    QVERIFY(m_manager->getImage().isNull());
    QCOMPARE(m_manager->getMessageText(), QStringLiteral("Load error"));
    // The folder stays that of the EPS file, not the tmp folder.
    QCOMPARE(m_manager->getFolder(), QFileInfo(folder).absoluteFilePath() + "/");
}

void TestPicManager::epsIsRenderedByThePlugin()
{
    const QString folder = makeFolder(QStringLiteral("eps-rendered"), {"page.png"});
    // One inch by half an inch, its left half red: 300 x 150 pixels at the viewer's 300 dpi.
    QVERIFY(LvTest::writeFile(folder + "/drawing.eps",
                              QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n"
                                         "%%BoundingBox: 0 0 72 36\n"
                                         "1 0 0 setrgbcolor 0 0 36 36 rectfill\n")));
    QSignalSpy info(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    m_manager->openFile(folder + "/drawing.eps", -1);
    const QImage image = m_manager->getImage();
    QCOMPARE(image.size(), QSize(300, 150));
    // Pixel (75, 75) lies in the red left half and (225, 75) in the white right half.
    QCOMPARE(QColor(image.pixel(75, 75)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(225, 75)), QColor(Qt::white));
    QVERIFY(QFile::exists(m_env->appDataPath() + "tmp/drawing.png"));
    // The description starts with the EPS name and the rendered size, not the tmp PNG's name.
    QVERIFY(info.last().at(0).toString().startsWith(QStringLiteral("drawing.eps  [w: 300px , h: 150px]")));
    QVERIFY(m_manager->getMessageText().isEmpty());
}

void TestPicManager::epsPageIsShownFromItsPng()
{
    RenderedPages pages;
    // pages lives on this function's stack. It is cleared again at the end, so the manager keeps
    // no pointer to it once it is destroyed.
    m_manager->setDocumentPages(&pages);
    const QString folder = makeFolder(QStringLiteral("eps"), {"page.png"});
    QVERIFY(LvTest::writeFile(folder + "/drawing.eps", QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n")));
    QSignalSpy info(m_manager.get(), &ImageViewer::setBrowseImageInfo);
    m_manager->openFile(folder + "/drawing.eps", -1);
    // The renderer was asked for the EPS itself. Its picture then reaches the view through the PNG
    // saved in tmp.
    QCOMPARE(pages.epsPath, folder + "/drawing.eps");
    QVERIFY(QFile::exists(m_env->appDataPath() + "tmp/drawing.png"));
    QCOMPARE(m_manager->getImage().size(), QSize(30, 20));
    QVERIFY(info.last().at(0).toString().startsWith(QStringLiteral("drawing.eps  [w: 30px , h: 20px]")));
    m_manager->setDocumentPages(nullptr);
}

void TestPicManager::documentPagesByIndex()
{
    RenderedPages pages;
    m_manager->setDocumentPages(&pages);
    const QString folder = makeFolder(QStringLiteral("plain"), {"c.png", "a.png", "b.jpg", "d.foo"});
    QVERIFY(LvTest::writeFile(folder + "/doc.pdf", QByteArray("%PDF-1.4\n")));
    m_manager->openFile(folder + "/doc.pdf", -1);
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("doc.pdf"));
    // Unlike the open without the plug-in, this open leaves paths watched.
    QVERIFY(!m_manager->getWatchedPaths().isEmpty());
    // An empty path with index 2 asks for page 2 of the open document. RenderedPages makes that
    // page 12 x 10, and the name stays doc.pdf.
    m_manager->openFile(QString(), 2);
    QCOMPARE(m_manager->getImage().size(), QSize(12, 10));
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("doc.pdf"));
    m_manager->setDocumentPages(nullptr);
}

void TestPicManager::zephrolaDocumentReloadsItsPreview()
{
    const QString folder = makeFolder(QStringLiteral("zephrola"), {"preview_01.jpg"});
    {
        QuaZip zip(folder + "/work.zpd");
        QVERIFY(zip.open(QuaZip::mdCreate));
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("preview_01.jpg"))));
        entry.write(LvTest::readFile(folder + "/preview_01.jpg"));
        entry.close();
        zip.close();
    }
    // The loose preview is removed, so the picture can only come from inside the archive.
    QVERIFY(QFile::remove(folder + "/preview_01.jpg"));
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    m_manager->openFile(folder + "/work.zpd", -1);
    // 41 x 31 is the preview made as the folder's first name.
    QCOMPARE(m_manager->getImage().size(), QSize(41, 31));
    QCOMPARE(changed.count(), 1);
    // Reopening the same archive announces a change again, unlike reopening a plain file in
    // openingShownFileAgainDoesNotReload.
    m_manager->openFile(folder + "/work.zpd", -1);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("work.zpd"));

    // Not a valid zip, so the open ends in a load error with no picture.
    QVERIFY(LvTest::writeFile(folder + "/empty.zpd", QByteArray("PK not really")));
    m_manager->openFile(folder + "/empty.zpd", -1);
    QVERIFY(m_manager->getImage().isNull());
    QCOMPARE(m_manager->getMessageText(), QStringLiteral("Load error"));
}

void TestPicManager::directoryChangeKeepsShownFile()
{
    const QString folder = makeFolder(QStringLiteral("changing"), {"a.png", "b.png", "c.png"});
    m_manager->openFile(folder + "/b.png", -1);
    QSignalSpy changed(m_manager.get(), &PicManager::imageChanged);
    // Only aa.png is added, since the other names already exist. It is made 44 x 34 as the fourth
    // name.
    makeFolder(QStringLiteral("changing"), {"a.png", "b.png", "c.png", "aa.png"});
    // Called directly, so the test does not wait for the file watcher.
    m_manager->directoryChanged();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_manager->getList().size(), 4);
    // Sorted as a, aa, b, c, the shown b.png moves to index 2 without a reload.
    QCOMPARE(m_manager->getCurrentIndex(), 2);
    QVERIFY(QFile::remove(folder + "/b.png"));
    m_manager->directoryChanged();
    // Once b.png is gone, the entry now at its place, c.png, is shown, and one change is
    // announced.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_manager->getDisplayName(), QStringLiteral("c.png"));
}

// Creates the application object the widgets need and runs every private slot in declaration
// order, with init and cleanup around each one.
QTEST_MAIN(TestPicManager)
#include "test_picmanager.moc"
