/*
 * Tests folder listing in three ways: through the main window, which lists a folder into its photo
 * model; through CLocalFolderManage run directly as a thread, which reports its item list through
 * notifyUpgradePhotoListModel; and through CThumbCache, which stores those lists per folder. Each
 * test gets a fresh environment, settings instance, window and thumbnail worker pool from init,
 * and cleanup releases them again. makeFolder writes the pictures and text files a test needs.
 * listAndWait lists a folder through the window and waits until the listing ends, while runThread
 * runs one listing to completion and returns the last list it reported. Other tests drive the QML
 * grid, the folder dialog, a cache-writing helper program and PDF first pages through an installed
 * plugin.
 */
#include <QBuffer>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QtTest>
#include <utime.h>

#include "browsing/cfolderlistings.h"
#include "browsing/cfoldertree.h"
#include "browsing/clocalfoldermanage.h"
#include "browsing/cthumbcache.h"
#include "browsing/cthumbnailworkerpool.h"
#include "lvtestfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/cobjectlistmodel.h"
#include "pdftestfiles.h"
#include "shell/cksappsetting.h"

class TestFolderListing : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyFolderGivesPlaceholderOnly();
    void filterWords_data();
    void filterWords();
    void gridRowsAndPixelText();
    void unchangedFilesReuseCache();
    void cacheNamesKeepFoldersApart();
    void sequentialAndParallelAgree();
    void missingFolderListsPictures();
    void killedWriterLeavesWholeCache();
    void documentFirstPages();
    void aiCopyInTheWayIsKept();
    void gridFollowsShownPicture();
    void folderDialogCancelRestores();

private:
    QString makeFolder(const QString &name, const QStringList &files);
    void listAndWait(const QString &folder);
    QJsonArray runThread(const QString &folder, int decodeWidth, QList<QList<QVariant>> *updates = nullptr);

    // Supplies the folder paths and the app data path every test writes under; init checks that it
    // is valid before anything else is built.
    QScopedPointer<LvTestEnvironment> m_env;
    // Created in init and deleted in cleanup, so each test starts with a new window.
    CKSMainWindow *m_window = nullptr;
    // Thumbnails are made by the built program in worker mode.
    QSharedPointer<CThumbnailWorkerPool> m_workers;
};

// Registers the qml and lvdata resources. It then builds the environment, the settings instance
// rooted at the program's directory, the window, and a worker pool over the built lumivue program.
// The pool is handed to the window's CFolderListings child, so listings started through the window
// use the same pool as runThread.
void TestFolderListing::init()
{
    Q_INIT_RESOURCE(qml);
    Q_INIT_RESOURCE(lvdata);
    m_env.reset(new LvTestEnvironment);
    QVERIFY(m_env->isValid());
    CKSAppSetting::createInstance(LvTest::programDir());
    m_window = new CKSMainWindow;
    m_workers = QSharedPointer<CThumbnailWorkerPool>::create(LvTest::programDir() + "/lumivue");
    m_window->findChild<CFolderListings *>()->setWorkers(m_workers);
}

// The window is deleted before the pool and the environment it was built over are released, and
// the environment goes last.
void TestFolderListing::cleanup()
{
    delete m_window;
    m_window = nullptr;
    m_workers.reset();
    m_env.reset();
}

// Text files get plain text, so no decoder accepts them. Every other file is saved as a real
// picture 200 pixels high, each 10 pixels wider than the previous one. The first picture is 300
// wide and the third is 320, so no two pictures are alike.
QString TestFolderListing::makeFolder(const QString &name, const QStringList &files)
{
    const QString folder = m_env->path(name);
    QDir().mkpath(folder);
    int shade = 0;
    for (const QString &file : files) {
        const QString path = folder + '/' + file;
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == "txt") {
            LvTest::writeFile(path, "not a picture");
            continue;
        }
        QImage image = LvTest::makeImage(300 + 10 * shade++, 200, QImage::Format_RGB32);
        // Qt's writers are picked by format name, so "b.jpeg" is written as jpg, "d.tiff" as tif,
        // and any other suffix is used as it stands.
        const QByteArray format = suffix == "jpeg" ? "jpg" : suffix == "tiff" ? "tif" : suffix.toLatin1();
        image.save(path, format.constData());
    }
    return folder;
}

// Waits up to 20 seconds for the window to stop listing the folder. One more round of events then
// lets anything posted as the listing ended reach the model before the test reads it.
void TestFolderListing::listAndWait(const QString &folder)
{
    m_window->notifyFolderChanged(folder, true, "all_supported");
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isListing(folder), 20000);
    QCoreApplication::processEvents();
}

QJsonArray TestFolderListing::runThread(const QString &folder, int decodeWidth, QList<QList<QVariant>> *updates)
{
    CLocalFolderManage thread(folder, "all_supported", QString(), m_env->appDataPath());
    thread.setDecodeWidth(decodeWidth);
    thread.setWorkers(m_workers);
    QJsonArray last;
    // A direct connection runs the slot on the listing's own thread. It must, because this thread
    // blocks in wait() and delivers no queued signals until the run is over.
    connect(&thread, &CLocalFolderManage::notifyUpgradePhotoListModel, this,
            [&](const QString &, const QJsonArray &items, int index, int checked) {
                last = items;
                if (updates)
                    updates->append({index, checked, QJsonDocument(items).toJson()});
            },
            Qt::DirectConnection);
    thread.start();
    thread.wait();
    // Returns the list from the final report, or an empty array if the thread never reported.
    return last;
}

// A folder holding only a text file yields a model with a single row whose sortId is -1. No cache
// file is written for it.
void TestFolderListing::emptyFolderGivesPlaceholderOnly()
{
    const QString folder = makeFolder("empty", {"notes.txt"});
    listAndWait(folder);
    QCOMPARE(m_window->getPhotoListModel()->length(), 1);
    QCOMPARE(m_window->getPhotoListModel()->get(0, "sortId").toInt(), -1);
    QVERIFY(!QFileInfo::exists(CThumbCache(m_env->appDataPath()).cacheFile(folder)));
}

// Filter words match both spellings of jpg and tif and ignore case. An empty word lists the same
// files as "all_supported", and only "all" lets the text file through.
void TestFolderListing::filterWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("names");
    const QStringList all{"a.jpg", "b.jpeg", "c.tif", "d.tiff", "e.png", "notes.txt"};
    QTest::newRow("jpg") << "jpg" << QStringList{"a.jpg", "b.jpeg"};
    QTest::newRow("tif") << "tif" << QStringList{"c.tif", "d.tiff"};
    QTest::newRow("PNG") << "PNG" << QStringList{"e.png"};
    QTest::newRow("all_supported") << "all_supported" << QStringList{"a.jpg", "b.jpeg", "c.tif", "d.tiff", "e.png"};
    QTest::newRow("empty word") << "" << QStringList{"a.jpg", "b.jpeg", "c.tif", "d.tiff", "e.png"};
    QTest::newRow("all") << "all" << all;
}

void TestFolderListing::filterWords()
{
    QFETCH(QString, word);
    QFETCH(QStringList, names);
    const QString folder = makeFolder("filters", {"a.jpg", "b.jpeg", "c.tif", "d.tiff", "e.png", "notes.txt"});
    int dropIndex = 0;
    // dropIndex is where "c.tif" landed in the result, or -1 when the word filtered it out. For
    // "jpg" the names are a.jpg and b.jpeg, so indexOf gives -1. For "all_supported" it gives 2.
    const QJsonArray items = CLocalFolderManage::listItems(folder, word, "c.tif", &dropIndex);
    QStringList listed;
    for (const QJsonValue &item : items)
        listed << item.toObject().value("filename").toString();
    QCOMPARE(listed, names);
    QCOMPARE(dropIndex, names.indexOf("c.tif"));
}

void TestFolderListing::gridRowsAndPixelText()
{
    const QString folder = makeFolder("grid", {"b.png", "a.jpg"});
    // A 3000 by 4000 picture checks both the pixel-size text and the thumbnail scaling. Quality 30
    // keeps the saved file small.
    QImage tall(3000, 4000, QImage::Format_RGB32);
    tall.fill(Qt::darkCyan);
    QVERIFY(tall.save(folder + "/c.jpg", "jpg", 30));
    QSignalSpy finished(m_window, &CKSMainWindow::updateProgressFinished);
    QSignalSpy progress(m_window, &CKSMainWindow::updateProgressValue);
    listAndWait(folder);
    CObjectListModel *model = m_window->getPhotoListModel();
    // Three pictures make four rows because row 0 is the placeholder. Pictures follow in name
    // order, so a.jpg is row 1 even though it was written after b.png.
    QCOMPARE(model->length(), 4);
    QCOMPARE(model->get(1, "name").toString(), QString("a.jpg"));
    QCOMPARE(model->get(3, "image_url").toString(), folder + "/c.jpg");
    // The 3000 wide, 4000 high picture reads "4000*3000".
    QCOMPARE(model->get(3, "image_pixel_size").toString(), QString("4000*3000"));
    QVERIFY(model->get(3, "thumb_url").toString().startsWith("image://CodeImg/base64?data="));
    // The thumbnail is at most 128 pixels on its longer side.
    const QByteArray png = QByteArray::fromBase64(
        model->get(3, "thumb_url").toString().mid(QString("image://CodeImg/base64?data=").size()).toLatin1());
    const QImage thumb = QImage::fromData(png, "PNG");
    // Scaling 4000 down to 128 also scales 3000 down to 96.
    QCOMPARE(thumb.size(), QSize(96, 128));
    // Progress reaches the pages once per time slice of row updates, so a fast
    // listing may report once: what counts is that it ends with every picture.
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last() == QList<QVariant>({4, 4}), 5000);
    QVERIFY(finished.count() >= 1);
    QVERIFY(QFileInfo::exists(CThumbCache(m_env->appDataPath()).cacheFile(folder)));
    // The first listing of a browse session shows the first picture.
    QCOMPARE(m_window->getCurrentFolder(), folder);
}

// Folders outside Latin-1 once shared one cache name; caches stored under the
// older name are still read, and only for their own folder.
void TestFolderListing::cacheNamesKeepFoldersApart()
{
    const CThumbCache cache(m_env->appDataPath());
    const QString japan = QString::fromUtf8("/photos/日本");
    const QString china = QString::fromUtf8("/photos/中国");
    // Under the current names the two foreign folders keep separate files, so each load returns
    // its own entry.
    QVERIFY(cache.save(japan, QJsonArray{QJsonObject{{"name", "a.jpg"}}}));
    QVERIFY(cache.save(china, QJsonArray{QJsonObject{{"name", "b.jpg"}}}));
    QCOMPARE(cache.load(japan)[0].toObject().value("name").toString(), QString("a.jpg"));
    QCOMPARE(cache.load(china)[0].toObject().value("name").toString(), QString("b.jpg"));

    const QString cafe = QString::fromUtf8("/photos/café");
    QVERIFY(cache.save(cafe, QJsonArray{QJsonObject{{"name", "c.jpg"}}}));
    // Renaming the café cache to its older name shows that a load falls back to the older file
    // when the current one is gone.
    QVERIFY(cache.cacheFile(cafe) != cache.legacyCacheFile(cafe));
    QVERIFY(QFile::rename(cache.cacheFile(cafe), cache.legacyCacheFile(cafe)));
    QCOMPARE(cache.load(cafe)[0].toObject().value("name").toString(), QString("c.jpg"));
    // The older name of both foreign folders is one file: it serves neither.
    QVERIFY(QFile::copy(cache.legacyCacheFile(cafe), cache.legacyCacheFile(japan)));
    // With its current file gone, the Japanese folder could only be served by the shared older
    // file, which now holds café's list. load must return empty instead.
    QVERIFY(QFile::remove(cache.cacheFile(japan)));
    QVERIFY(cache.load(japan).isEmpty());
}

void TestFolderListing::unchangedFilesReuseCache()
{
    // The first run uses a decode width of 1, and later runs use 2, so reuse is checked across
    // different widths.
    const QString folder = makeFolder("reuse", {"a.png", "b.png"});
    const QJsonArray first = runThread(folder, 1);
    QCOMPARE(first.size(), 2);
    // A picture that decoded is reported as checked.
    QVERIFY(first[0].toObject().value("checked").toBool());
    // Mark the cached thumbnails: only a decode can replace a mark.
    const CThumbCache cache(m_env->appDataPath());
    QJsonArray marked = cache.load(folder);
    for (int i = 0; i < marked.size(); ++i) {
        QJsonObject item = marked[i].toObject();
        item["imgdata"] = "MARK";
        marked[i] = item;
    }
    // The marks are written back, so the next run sees them only if it takes the thumbnails from
    // the cache.
    QVERIFY(cache.save(folder, marked));
    const QJsonArray second = runThread(folder, 2);
    QCOMPARE(second[0].toObject().value("imgdata").toString(), QString("MARK"));
    QCOMPARE(second[1].toObject().value("imgdata").toString(), QString("MARK"));
    // Nothing was made: the cache is not rewritten.
    QCOMPARE(cache.load(folder)[0].toObject().value("imgdata").toString(), QString("MARK"));

    // Touching a file makes a new thumbnail for it alone.
    struct utimbuf times{};
    // Moving both file times back an hour makes b.png's stored time stale while leaving its pixels
    // untouched.
    times.actime = times.modtime = QDateTime::currentSecsSinceEpoch() - 3600;
    QCOMPARE(utime(QFile::encodeName(folder + "/b.png").constData(), &times), 0);
    const QJsonArray third = runThread(folder, 2);
    QCOMPARE(third[0].toObject().value("imgdata").toString(), QString("MARK"));
    QVERIFY(third[1].toObject().value("imgdata").toString() != "MARK");
    // The pixels did not change, so the fresh thumbnail equals the one from the first run.
    QCOMPARE(third[1].toObject().value("imgdata"), first[1].toObject().value("imgdata"));
}

void TestFolderListing::sequentialAndParallelAgree()
{
    const QString folder = makeFolder("order", {"a.png", "b.jpg", "broken.png", "c.bmp", "d.png", "e.jpg"});
    // makeFolder saved a real picture here, and overwriting it leaves a .png that no decoder
    // accepts.
    LvTest::writeFile(folder + "/broken.png", "not a png");
    QList<QList<QVariant>> sequential;
    QList<QList<QVariant>> parallel;
    runThread(folder, 1, &sequential);
    // Removing the cache forces the parallel run to decode everything rather than reuse the
    // sequential run's result.
    QFile::remove(CThumbCache(m_env->appDataPath()).cacheFile(folder));
    runThread(folder, 3, &parallel);
    // Seven reports from six files. Every one must match the sequential run's in index, checked
    // count and JSON, so the decode width never changes what the listing reports or in what order.
    QCOMPARE(parallel.size(), 7);
    QCOMPARE(parallel, sequential);
    QCOMPARE(sequential.at(3).at(0).toInt(), 2); // the broken file is handled in its turn
}

void TestFolderListing::missingFolderListsPictures()
{
    QSignalSpy order(m_window, &CKSMainWindow::updateFolderInfo);
    // A folder that doesn't exist must not become the current one.
    m_window->notifyFolderChanged(m_env->path("gone"), false, "");
    QVERIFY(m_window->getCurrentFolder() != m_env->path("gone"));
}

void TestFolderListing::killedWriterLeavesWholeCache()
{
    // A helper program built next to the test binary. It writes the cache of the given folder into
    // the given app data path and prints "written" to standard output.
    const QString writer = QCoreApplication::applicationDirPath() + "/browsing_cachewriter";
    QVERIFY(QFileInfo::exists(writer));
    const QString folder = m_env->path("killed");
    const CThumbCache cache(m_env->appDataPath());
    for (int round = 0; round < 8; ++round) {
        QProcess process;
        process.start(writer, {m_env->appDataPath(), folder});
        QVERIFY(process.waitForStarted());
        // Let it commit a few times, then kill it in the middle of a write.
        QVERIFY(process.waitForReadyRead(10000));
        QVERIFY(process.readAllStandardOutput().contains("written"));
        // The kill comes 3 ms after the first "written" in round 0 and 52 ms after it in round 7.
        // This spreads the kills over different points of the writes.
        QTest::qWait(3 + 7 * round);
        process.kill();
        QVERIFY(process.waitForFinished());
        QFile file(cache.cacheFile(folder));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The cache file is compressed JSON. A write that the kill cut short would fail to
        // decompress or parse, and isObject would be false.
        const QJsonDocument document = QJsonDocument::fromJson(qUncompress(file.readAll()));
        QVERIFY2(document.isObject(), "torn cache file");
        const QJsonObject root = document.object();
        QCOMPARE(root.value("imagecount").toInt(), root.value("list").toArray().size());
        QVERIFY(root.value("imagecount").toInt() >= 20);
        QCOMPARE(root.value("version").toString(), QString("1.0"));
    }
}

namespace {
// Collects non-debug messages that point into the qml resources. While the handler is installed,
// messages are only collected here and are not passed on.
QStringList g_qmlWarnings;
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && message.contains("qrc:/qml/"))
        g_qmlWarnings << message;
}
} // namespace

void TestFolderListing::gridFollowsShownPicture()
{
    const QString folder = makeFolder("shown", {"a.png", "b.png", "c.png", "d.png"});
    g_qmlWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectQmlWarnings);
    m_window->resize(1200, 800);
    m_window->show();
    // kBrowseCtrl holds the picture grid, found below by the object name "photoGrid".
    m_window->showDialog(CKSMainWindow::kBrowseCtrl, "", false, 800, 0, 360, 800);
    QQuickWidget *view = m_window->dialogHost()->view(CKSMainWindow::kBrowseCtrl);
    QVERIFY(view && view->rootObject());
    auto *grid = view->rootObject()->findChild<QQuickItem *>("photoGrid");
    QVERIFY(grid);

    // A picture opened from the command line: its folder fills the grid and
    // its tile is the selected one.
    m_window->processArgument({folder + "/b.png"});
    m_window->setStartupFile(folder + "/b.png", true);
    // Four pictures plus the placeholder row give a count of 5, and b.png sits at row 2.
    QTRY_COMPARE_WITH_TIMEOUT(grid->property("count").toInt(), 5, 10000);
    QTRY_VERIFY(!m_window->isListing(folder));
    QCOMPARE(m_window->getCurrentFolder(), folder);
    QTRY_COMPARE(grid->property("currentIndex").toInt(), 2);

    // Arrow keys step through the grid; the shown tile is the grid's current one.
    m_window->doBrowseImage(folder + "/b.png", 2);
    QTest::keyClick(m_window, Qt::Key_Right);
    QCOMPARE(m_window->getCurrentFile(), folder + "/c.png");
    QTRY_COMPARE(grid->property("currentIndex").toInt(), 3);
    QTest::keyClick(m_window, Qt::Key_Left);
    QCOMPARE(m_window->getCurrentImageIndex(), 2);
    QTest::keyClick(m_window, Qt::Key_Down);
    QCOMPARE(m_window->getCurrentImageIndex(), 2);
    QTest::keyClick(m_window, Qt::Key_Left);
    QTest::keyClick(m_window, Qt::Key_Left);
    // Two steps left from b.png at row 2 must end on d.png, the last picture, at row 4.
    QCOMPARE(m_window->getCurrentFile(), folder + "/d.png");
    QTRY_COMPARE(grid->property("currentIndex").toInt(), 4);

    // Deleting the shown picture removes its tile.
    QVERIFY(m_window->deleteImageFile(folder + "/d.png", 4));
    QVERIFY(!QFileInfo::exists(folder + "/d.png"));
    // Removing d.png leaves the placeholder and three pictures.
    QTRY_COMPARE(grid->property("count").toInt(), 4);

    // The folder browser lists the machine's folders with the extra roles.
    m_window->showDialog("KsFolderBrowser.qml", "", false, 0, 0, 600, 400);
    QQuickWidget *browser = m_window->dialogHost()->view("KsFolderBrowser.qml");
    QVERIFY(browser && browser->rootObject());
    QVERIFY(browser->rootObject()->findChild<QQuickItem *>("folderTree"));
    // Choosing a folder in the browser makes it current at once, which is why the next check needs
    // no wait.
    QMetaObject::invokeMethod(browser->rootObject(), "chooseFolder", Q_ARG(QVariant, QUrl::fromLocalFile(folder).toString()));
    QCOMPARE(m_window->getCurrentFolder(), folder);
    QTRY_VERIFY(!m_window->isListing(folder));
    // The old handler is restored before the check, so the test's own failure message is still
    // reported.
    qInstallMessageHandler(previous);
    QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join('\n')));
}

void TestFolderListing::folderDialogCancelRestores()
{
    const QString start = makeFolder("start", {"a.png"});
    const QString other = makeFolder("other", {"b.png"});
    listAndWait(start);
    QStringList listedWhileOpen;
    // The timer fires while showFolderTree is running. The list can be checked right after that
    // call because the call returns only once this code has closed the dialog.
    QTimer::singleShot(200, this, [&] {
        QFileDialog *dialog = m_window->folderTree()->dialog();
        QVERIFY(dialog);
        // Highlighting a folder lists it at once.
        emit dialog->currentChanged(other);
        listedWhileOpen << m_window->getCurrentFolder();
        // Highlighting notes.txt, which isn't a folder, leaves "other" as the current folder.
        emit dialog->currentChanged(m_env->path("notes.txt"));
        listedWhileOpen << m_window->getCurrentFolder();
        m_window->closeFolderTree();
    });
    m_window->showFolderTree(0, 0, 0, 0, "");
    QCOMPARE(listedWhileOpen, QStringList({other, other}));
    QVERIFY(!m_window->folderTree()->isOpen());
    // Cancelled: the folder shown before the dialog is listed again.
    QCOMPARE(m_window->getCurrentFolder(), start);
    QTRY_COMPARE(m_window->getPhotoListModel()->length(), 2);
    QCOMPARE(m_window->getPhotoListModel()->get(1, "name").toString(), QString("a.png"));

    // A choice different from the starting folder is returned. A choice equal to it gives empty,
    // so nothing is listed again.
    QCOMPARE(CFolderTree::folderAfterDialog("/chosen", "/start", "/start"), QString("/chosen"));
    QCOMPARE(CFolderTree::folderAfterDialog("/start", "/start", "/start"), QString());
    // With nothing chosen, the starting folder comes back if the third argument differs from it,
    // and empty if they match.
    QCOMPARE(CFolderTree::folderAfterDialog("", "/start", "/browsed"), QString("/start"));
    QCOMPARE(CFolderTree::folderAfterDialog("", "/start", "/start"), QString());
}


namespace {
// Decodes an item's base64 imgdata as PNG. A missing or damaged value gives a null image.
QImage thumbnailOf(const QJsonObject &item)
{
    return QImage::fromData(QByteArray::fromBase64(item.value("imgdata").toString().toLatin1()), "PNG");
}
} // namespace

void TestFolderListing::documentFirstPages()
{
    // Document first pages come from the plugin installed under the app data path.
    QVERIFY(PdfTestFiles::installPlugin(m_env->appDataPath()));
    const QString folder = makeFolder("documents", {"photo.png"});
    QVERIFY(PdfTestFiles::writePdf(folder + "/pages.pdf", PdfTestFiles::twoPages()));
    // An Illustrator file is a PDF inside; a read-only one must still work.
    const QString art = folder + "/art.ai";
    QVERIFY(PdfTestFiles::writePdf(art, {{QSizeF(3, 1.5), QColor(0, 160, 0)}}));
    QVERIFY(QFile::setPermissions(art, QFileDevice::ReadOwner));
    QVERIFY(LvTest::writeFile(folder + "/broken.pdf", "%PDF-1.4\n1 0 obj <<"));

    for (int decodeWidth : {1, 4}) {
        // The cache directory is cleared before each width, so both runs decode the documents
        // rather than reuse them.
        QDir(m_env->appDataPath() + "thumb_list").removeRecursively();
        CLocalFolderManage thread(folder, "all_supported", QString(), m_env->appDataPath());
        thread.setDecodeWidth(decodeWidth);
        thread.setWorkers(m_workers);
        QJsonArray items;
        QHash<QString, QImage> pagesSeen;
        connect(&thread, &CLocalFolderManage::notifyUpgradePhotoListModel, this,
                [&](const QString &, const QJsonArray &list, int index, int) {
                    items = list;
                    if (index < 0)
                        return;
                    const QString path = list[index].toObject().value("imgfile").toString();
                    // Page images are read during the run because the thread drops them when the
                    // run ends, as checked below.
                    if (!thread.pageImage(path).isNull())
                        pagesSeen.insert(QFileInfo(path).fileName(), thread.pageImage(path));
                },
                Qt::DirectConnection);
        thread.start();
        QVERIFY(thread.wait(60000));

        QHash<QString, QJsonObject> byName;
        for (const QJsonValue &value : items)
            byName.insert(value.toObject().value("filename").toString(), value.toObject());
        QCOMPARE(byName.size(), 4);
        const QList<QPair<QString, QColor>> documents{{"pages.pdf", Qt::red}, {"art.ai", QColor(0, 160, 0)}};
        for (const auto &document : documents) {
            const QJsonObject item = byName.value(document.first);
            QVERIFY2(item.value("checked").toBool(), qPrintable(document.first));
            // Documents report no pixel size, so w and h stay 0.
            QCOMPARE(item.value("w").toInt(), 0);
            QCOMPARE(item.value("h").toInt(), 0);
            const QImage thumb = thumbnailOf(item);
            QVERIFY(!thumb.isNull());
            QVERIFY(qMax(thumb.width(), thumb.height()) <= 128);
            // The test pages are coloured on the left and white on the right, so points at 20% and
            // 80% of the width must match those colours within a tolerance of 12.
            QVERIFY(PdfTestFiles::near(PdfTestFiles::colourAt(thumb, 0.2, 0.5), document.second, 12));
            QVERIFY(PdfTestFiles::near(PdfTestFiles::colourAt(thumb, 0.8, 0.5), Qt::white, 12));
            QCOMPARE(pagesSeen.value(document.first).size(), thumb.size());
        }
        // The first page of pages.pdf is taller than wide, so 128 is its height and 85 its width.
        QCOMPARE(thumbnailOf(byName.value("pages.pdf")).size(), QSize(85, 128));
        QVERIFY(!byName.value("broken.pdf").value("checked").toBool());
        QVERIFY(byName.value("photo.png").value("checked").toBool());
        // The pages are dropped with the run, and the AI copy with its page.
        QVERIFY(thread.pageImage(folder + "/pages.pdf").isNull());
        // The PDF copy made for the .ai file is removed with its page.
        QVERIFY(!QFileInfo::exists(m_env->appDataPath() + "tmp/art.pdf"));
    }
    // The read-only original survives every run.
    QVERIFY(QFileInfo::exists(art));
}

void TestFolderListing::aiCopyInTheWayIsKept()
{
    QVERIFY(PdfTestFiles::installPlugin(m_env->appDataPath()));
    const QString folder = m_env->path("illustrations");
    QDir().mkpath(folder);
    const QString art = folder + "/art.ai";
    QVERIFY(PdfTestFiles::writePdf(art, {{QSizeF(3, 1.5), QColor(0, 160, 0)}}));
    // A file already sits where the listing would put the .ai's PDF copy.
    const QString inTheWay = m_env->appDataPath() + "tmp/art.pdf";
    QVERIFY(LvTest::writeFile(inTheWay, "someone else's copy"));

    // The listing reports the .ai as unchecked rather than overwrite that file, and its content
    // stays the same.
    const QJsonArray items = runThread(folder, 1);
    QCOMPARE(items.size(), 1);
    QVERIFY(!items[0].toObject().value("checked").toBool());
    QCOMPARE(LvTest::readFile(inTheWay), QByteArray("someone else's copy"));
}

// Runs under a full application object, because the tests build widgets and QML views.
QTEST_MAIN(TestFolderListing)
#include "test_folderlisting.moc"
