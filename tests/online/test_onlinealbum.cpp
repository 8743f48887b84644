// The online album against the real reference service: the side panel's
// section lists the signed-in user's pictures with thumbnails, a click shows
// one in the viewer from the cache, stepping fetches the next, a picture is
// saved into the download folder and deleted from the service; logging out
// empties the album. Also which listed rows the album keeps.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRandomGenerator>
#include <QtTest>
#include <memory>

#include "lvapiserver.h"
#include "lvboxcloser.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "lvtestmain.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "online/cksappinstance.h"
#include "online/conlinealbum.h"
#include "online/conlinealbummodel.h"
#include "serviceclient.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

namespace {

// Checked in cleanupTestCase, after every test and the window's deletion.
QStringList g_qmlWarnings;
void collectQmlWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && (message.contains("KsOnlineAlbumPage.qml") || message.contains("KsBrowseCtrl.qml")))
        g_qmlWarnings << message;
}

// An unreadable file gives an empty array, which the check after loading the test pictures
// catches.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes in memory so the scripted server can serve the image as a reply body.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One listing row with the fields the album model reads; the thumbnail URL is derived from the
// picture URL.
QJsonObject row(const QString &id, const QString &url, const QString &name = "a.jpg")
{
    return {{"id", id},   {"name", name},           {"size", 3}, {"time", "2026-12-13 10:00:00"},
            {"url", url}, {"thumb", url + "/thumb"}};
}

} // namespace

// The slots share one window and one logged-in state and run in declaration order. The section is
// opened, row 1 shown, then stepped, saved and deleted, and finally the user is logged out and
// back in, so later tests rely on earlier ones.
class TestOnlineAlbum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keepsOnlyUsableRows_data();
    void keepsOnlyUsableRows();
    void fetchesAreBounded();
    void sectionListsTheUsersPictures();
    void clickShowsThePictureFromTheCache();
    void steppingFetchesTheNextPicture();
    void savingKeepsACopyUnderAFreeName();
    void deletingRemovesThePictureEverywhere();
    void loggingOutEmptiesTheAlbum();
    void expiredTokenEmptiesTheAlbum();

private:
    QQuickWidget *browseView() const;
    QQuickItem *rootItem(const char *name) const;
    void upload(const QString &token, const QString &name, const QByteArray &content);
    int serviceCount(const QString &token);
    QString cacheFolder() const;

    std::unique_ptr<LvTestEnvironment> m_env;
    std::unique_ptr<LvServiceProcess> m_service;
    std::unique_ptr<ServiceClient> m_client;
    CKSMainWindow *m_window = nullptr;
    QtMessageHandler m_previousHandler = nullptr;
    // Token of the client's own login, used to upload and to count the album on the service
    // independently of the window.
    QString m_token;
    // Raw file bytes, compared against cached and saved files to prove they arrive unchanged.
    QByteArray m_photo;
    QByteArray m_turned;
};

void TestOnlineAlbum::initTestCase()
{
    Q_INIT_RESOURCE(lvdata);
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no third-party test pictures (LUMIVUE_TESTDATA)");
    Q_INIT_RESOURCE(qml);
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start(), qPrintable(m_service->errorText()));
    // The second user's picture must never show up in the first user's album.
    QVERIFY(m_service->addUser("alice", "pw-alice"));
    QVERIFY(m_service->addUser("bob", "pw-bob"));
    m_client = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_token = m_client->login("alice", "pw-alice");
    QVERIFY(!m_token.isEmpty());
    m_photo = readFile(LvTest::testDataDir() + "/exif/exif-samples-gps/DSCN0010.jpg");
    m_turned = readFile(LvTest::testDataDir() + "/exif/orientation/Landscape_6.jpg");
    QVERIFY(!m_photo.isEmpty() && !m_turned.isEmpty());
    // The window's listing is expected in reverse upload order: the picture uploaded last comes
    // first as row 0.
    upload(m_token, "DSCN0010.jpg", m_photo);
    upload(m_client->login("bob", "pw-bob"), "bobs.jpg", m_photo);
    upload(m_token, "Landscape_6.jpg", m_turned);

    const QString appDir = m_env->path("program");
    QVERIFY(m_service->writeProgramSetting(appDir));
    CKSAppSetting::createInstance(appDir);
    m_previousHandler = qInstallMessageHandler(collectQmlWarnings);
    m_window = new CKSMainWindow;
    m_window->show();
    QSignalSpy replied(m_window->appInstance(), &CKSAppInstance::dialogLoginReplied);
    // The window logs in as the same user through its app instance; reply code 0 and then the
    // logon flag confirm it.
    QVERIFY(m_window->appInstance()->loginByPassword("alice", "pw-alice"));
    QVERIFY(replied.wait(10000));
    QCOMPARE(replied.first().at(0).toInt(), 0);
    QTRY_VERIFY(CKSAppSetting::instance()->getUserLogon());
}

void TestOnlineAlbum::cleanupTestCase()
{
    delete m_window;
    qInstallMessageHandler(m_previousHandler);
    KSLog::close();
    m_service.reset();
    m_env.reset();
    QVERIFY2(g_qmlWarnings.isEmpty(), qPrintable(g_qmlWarnings.join('\n')));
}

void TestOnlineAlbum::upload(const QString &token, const QString &name, const QByteArray &content)
{
    // Uploads as a single chunk (chunk 0 of 1), with the content's MD5 hex digest and size
    // alongside the file part.
    const auto reply =
        m_client->postMultipart("/api/v1/upload?token=" + token,
                                {{"name", name.toUtf8(), QString()},
                                 {"md5", QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex(), QString()},
                                 {"size", QByteArray::number(content.size()), QString()},
                                 {"chunk", "0", QString()},
                                 {"chunks", "1", QString()},
                                 {"file", content, name}});
    // Inside a helper, a failing QCOMPARE marks the test failed and returns only from this helper.
    QCOMPARE(reply.code(), 0);
}

int TestOnlineAlbum::serviceCount(const QString &token)
{
    const auto reply = m_client->postJson("/api/v1/album/list?token=" + token, {});
    // -1 marks a failed request, distinct from an empty album.
    return reply.code() == 0 ? reply.data().toObject().value("list").toArray().size() : -1;
}

QQuickWidget *TestOnlineAlbum::browseView() const
{
    return m_window->dialogHost()->view(CKSMainWindow::kBrowseCtrl);
}

// By the item tree: a repeater's items are no child objects of anything.
QQuickItem *TestOnlineAlbum::rootItem(const char *name) const
{
    // A breadth-first walk over childItems, returning the first item whose objectName matches.
    QList<QQuickItem *> pending;
    if (browseView() && browseView()->rootObject())
        pending << browseView()->rootObject();
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == QLatin1String(name))
            return item;
        pending << item->childItems();
    }
    return nullptr;
}

QString TestOnlineAlbum::cacheFolder() const
{
    // The album's cache folder; the tests check files inside it and its removal on logout.
    return CKSAppSetting::instance()->getTempCachePath(false) + "/online-album";
}

// Kept rows need an http or https URL with a host, an id of exactly 32 lowercase characters with
// no path parts, and a JSON object. Of two rows with the same id, only the first stays.
void TestOnlineAlbum::keepsOnlyUsableRows_data()
{
    const QString id(32, 'a');
    QTest::addColumn<QJsonArray>("list");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("http and https") << QJsonArray{row(id, "http://h/1"), row(QString(32, 'b'), "https://h/2")}
                                    << QStringList{"http://h/1", "https://h/2"};
    QTest::newRow("other schemes") << QJsonArray{row(id, "file:///etc/passwd"), row(id, "javascript:alert(1)"),
                                                 row(id, "data:image/png;base64,AAAA"), row(id, "ftp://h/1"),
                                                 row(id, "qrc:/qml/KsMain.qml")}
                                   << QStringList{};
    QTest::newRow("no host") << QJsonArray{row(id, "http:///x")} << QStringList{};
    QTest::newRow("ids that are not ours")
        << QJsonArray{row("../../x", "http://h/1"), row(QString(31, 'a'), "http://h/2"),
                      row(QString(32, 'A'), "http://h/3"), row(QString(33, 'a'), "http://h/4")}
        << QStringList{};
    QTest::newRow("an id twice") << QJsonArray{row(id, "http://h/1"), row(id, "http://h/2")}
                                 << QStringList{"http://h/1"};
    QTest::newRow("not objects") << QJsonArray{1, "x", QJsonArray{}} << QStringList{};
}

void TestOnlineAlbum::keepsOnlyUsableRows()
{
    QFETCH(QJsonArray, list);
    QFETCH(QStringList, kept);
    // The model is filled directly, with no network, and read back in row order through UrlRole.
    COnlineAlbumModel model;
    model.setListing(list);
    QStringList urls;
    for (int i = 0; i < model.rowCount(); ++i)
        urls << model.data(model.index(i), COnlineAlbumModel::UrlRole).toString();
    QCOMPARE(urls, kept);
}

// A scripted server names the album: thumbnails past 1 MiB or too large a
// picture inside are refused, a picture announced past 64 MiB is not fetched,
// and the list request carries the token and the page.
void TestOnlineAlbum::fetchesAreBounded()
{
    LvApiServer server;
    QVERIFY(server.isListening());
    // Random noise barely compresses, so the PNG exceeds the thumbnail byte limit, which the next
    // check confirms.
    QImage noise(700, 700, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, QRandomGenerator::global()->generate());
    LvApiServer::Reply big{200, "image/png", png(noise)};
    QVERIFY(big.body.size() > COnlineAlbum::kMaxThumbBytes);
    server.script("/t/big", big);
    // Small in bytes but 5000 pixels wide, so it is refused for its dimensions rather than its
    // size.
    QImage wide(5000, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    server.script("/t/wide", {200, "image/png", png(wide)});
    QImage small(64, 32, QImage::Format_RGB32);
    small.fill(Qt::blue);
    server.script("/t/small", {200, "image/png", png(small)});
    LvApiServer::Reply endless{200, "image/jpeg", QByteArray(1000, 'x')};
    // The announced length is one byte over the picture limit while only 1000 bytes are sent, so
    // the album must give up from the announcement.
    endless.announcedLength = COnlineAlbum::kMaxPictureBytes + 1;
    endless.stopAfter = 1000;
    endless.dropAtStop = false;
    server.script("/p/endless", endless);
    const QString base = server.baseUrl();
    QJsonArray rows;
    int n = 0;
    for (const char *thumb : {"/t/big", "/t/wide", "/t/small"}) {
        // 'a' + n gives the ids aaa…, bbb… and ccc…, each with its own thumbnail and all pointing
        // at the same oversized picture.
        QJsonObject entry = row(QString(32, QChar('a' + n++)), base + "/p/endless");
        entry.insert("thumb", base + thumb);
        rows.append(entry);
    }
    server.json("/api/v1/album/list",
                QJsonDocument(QJsonObject{{"code", 0}, {"data", QJsonObject{{"total", 3}, {"list", rows}}}}).toJson());

    QTemporaryDir cache;
    COnlineAlbum album(base, cache.path());
    QSignalSpy listed(&album, &COnlineAlbum::listed);
    album.refresh();
    QVERIFY(listed.wait(10000));
    QCOMPARE(listed.first().at(0).toInt(), 0);
    const COnlineAlbumModel &photos = album.photos();
    QCOMPARE(photos.rowCount(), 3);
    // Thumbnails are fetched after listing, so the results are read only once the album is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!album.busy(), 10000);
    QCOMPARE(photos.photo(0)->thumbFile, QString());
    QCOMPARE(photos.photo(1)->thumbFile, QString());
    // The accepted 64×32 source still becomes a 128×128 thumbnail, so thumbnails have a fixed size
    // whatever the source size.
    QCOMPARE(QImage(photos.photo(2)->thumbFile).size(), QSize(128, 128));

    QSignalSpy failed(&album, &COnlineAlbum::pictureFailed);
    QSignalSpy ready(&album, &COnlineAlbum::pictureReady);
    // Row 0's picture is refused: a failure signal, no ready signal, and nothing cached.
    album.open(0);
    QVERIFY(failed.wait(10000));
    QCOMPARE(ready.count(), 0);
    QVERIFY(album.cachedFile(0).isEmpty());

    // The first request is the listing: a non-empty token in the query, and page 1 with kPageSize
    // rows in the body.
    const LvApiServer::Request list = server.requests().first();
    QVERIFY(list.target.startsWith("/api/v1/album/list?token="));
    QVERIFY(list.target.size() > int(strlen("/api/v1/album/list?token=")));
    const QJsonObject body = QJsonDocument::fromJson(list.body).object();
    QCOMPARE(body.value("page").toInt(), 1);
    QCOMPARE(body.value("size").toInt(), COnlineAlbum::kPageSize);
}

void TestOnlineAlbum::sectionListsTheUsersPictures()
{
    QTRY_VERIFY(rootItem("section_online_photo"));
    QQuickItem *section = rootItem("section_online_photo");
    QTRY_VERIFY(section->isVisible() && section->width() > 0);
    const QPointF centre = section->mapToScene(QPointF(section->width() / 2, section->height() / 2));
    QTest::mouseClick(browseView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Clicking the section switches the browse source to the online album.
    QCOMPARE(m_window->getBrowseSource(), QString("online"));
    QTRY_VERIFY(rootItem("onlineAlbumPage") && rootItem("onlineAlbumPage")->isVisible());

    const COnlineAlbumModel &photos = m_window->onlineAlbum()->photos();
    // Two rows, the signed-in user's uploads only; the other user's picture is left out.
    QTRY_COMPARE_WITH_TIMEOUT(photos.rowCount(), 2, 10000);
    QCOMPARE(photos.photo(0)->name, QString("Landscape_6.jpg"));
    QCOMPARE(photos.photo(1)->name, QString("DSCN0010.jpg"));
    // Thumbnails are our own small PNGs in the cache, never the service's bytes.
    for (int i = 0; i < 2; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(!photos.data(photos.index(i), COnlineAlbumModel::ThumbRole).toString().isEmpty(),
                                 10000);
        // The role holds a file URL, converted to a local path to check where it lies.
        const QString thumb = QUrl(photos.data(photos.index(i), COnlineAlbumModel::ThumbRole).toString()).toLocalFile();
        QVERIFY(thumb.startsWith(cacheFolder()));
        QCOMPARE(QImage(thumb).size(), QSize(128, 128));
    }
    QQuickItem *grid = rootItem("albumGrid");
    QVERIFY(grid);
    QCOMPARE(grid->property("count").toInt(), 2);
}

void TestOnlineAlbum::clickShowsThePictureFromTheCache()
{
    QQuickItem *page = rootItem("onlineAlbumPage");
    // Row 1 is the first upload. The viewer then shows it from the cache, byte for byte, with a
    // .jpg name.
    QVERIFY(QMetaObject::invokeMethod(page, "openRow", Q_ARG(QVariant, 1)));
    QTRY_VERIFY_WITH_TIMEOUT(m_window->getCurrentFile().startsWith(cacheFolder()), 10000);
    QCOMPARE(m_window->getCurrentImageIndex(), 1);
    QCOMPARE(readFile(m_window->getCurrentFile()), m_photo);
    QVERIFY(m_window->getCurrentFile().endsWith(".jpg"));
    // The local pictures keep their folder: the cache is not the user's to browse.
    QVERIFY(!m_window->property("curDirectory").toString().startsWith(cacheFolder()));
}

void TestOnlineAlbum::steppingFetchesTheNextPicture()
{
    // Continues from the previous test, where row 1 is shown. Stepping forward goes to row 0, and
    // stepping back returns to row 1.
    const QString first = m_window->getCurrentFile();
    m_window->forwardImage(1);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->getCurrentFile() != first, 10000);
    QCOMPARE(m_window->getCurrentImageIndex(), 0);
    QCOMPARE(readFile(m_window->getCurrentFile()), m_turned);
    m_window->backImage(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->getCurrentFile(), first, 10000);
    QCOMPARE(m_window->getCurrentImageIndex(), 1);
    QCOMPARE(rootItem("onlineAlbumPage")->property("curBrowseIndex").toInt(), 1);
}

void TestOnlineAlbum::savingKeepsACopyUnderAFreeName()
{
    QQuickItem *page = rootItem("onlineAlbumPage");
    const QString folder = CKSAppSetting::instance()->getDownloadPath();
    QVariant saved;
    // The first save takes the plain name and the second the " (2)" name, as the first is taken;
    // both copies match the picture.
    for (const QString &name : {QString("DSCN0010.jpg"), QString("DSCN0010 (2).jpg")}) {
        QVERIFY(QMetaObject::invokeMethod(page, "saveShown", Q_RETURN_ARG(QVariant, saved)));
        QVERIFY(saved.toBool());
        QCOMPARE(readFile(QDir(folder).filePath(name)), m_photo);
    }
    // The status text names the file written last.
    QVERIFY(page->property("status").toString().contains("DSCN0010 (2).jpg"));
}

void TestOnlineAlbum::deletingRemovesThePictureEverywhere()
{
    QQuickItem *page = rootItem("onlineAlbumPage");
    // The cached file of the shown picture, which deletion must remove.
    const QString cached = m_window->getCurrentFile();
    QVERIFY(QFileInfo::exists(cached));
    // The panel's Delete asks first; the answer is yes.
    LvBoxCloser closer;
    QQuickItem *tool = rootItem("tool_delete");
    QVERIFY(tool);
    const QPointF centre = tool->mapToScene(QPointF(tool->width() / 2, tool->height() / 2));
    QTest::mouseClick(browseView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    const COnlineAlbumModel &photos = m_window->onlineAlbum()->photos();
    // Afterwards one row is left locally and on the service, the cached file is gone, exactly one
    // question was shown, and nothing is selected.
    QTRY_COMPARE_WITH_TIMEOUT(photos.rowCount(), 1, 10000);
    QCOMPARE(photos.photo(0)->name, QString("Landscape_6.jpg"));
    QCOMPARE(serviceCount(m_token), 1);
    QVERIFY(!QFileInfo::exists(cached));
    QCOMPARE(closer.shown, 1);
    QCOMPARE(page->property("curBrowseIndex").toInt(), -1);
    // Stepping goes through what is left.
    m_window->forwardImage(1);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(m_window->getCurrentFile()), m_turned, 10000);
}

void TestOnlineAlbum::loggingOutEmptiesTheAlbum()
{
    QVERIFY(QDir(cacheFolder()).exists());
    // Logout must empty the model and remove the cache folder.
    m_window->appInstance()->logoutUser();
    QTRY_COMPARE(m_window->onlineAlbum()->photos().rowCount(), 0);
    QVERIFY(!QDir(cacheFolder()).exists());
    // Online stepping needs a signed-in user.
    const QString shown = m_window->getCurrentFile();
    m_window->forwardImage(1);
    // After a short wait the shown file is unchanged, and the service still holds its picture, so
    // logout removes nothing remotely.
    QTest::qWait(200);
    QCOMPARE(m_window->getCurrentFile(), shown);
    QCOMPARE(serviceCount(m_token), 1);
}

// The album's own request meets the ended token: one warning, logged out, empty.
void TestOnlineAlbum::expiredTokenEmptiesTheAlbum()
{
    QSignalSpy replied(m_window->appInstance(), &CKSAppInstance::dialogLoginReplied);
    // The previous test logged out, so the user signs in again first.
    QVERIFY(m_window->appInstance()->loginByPassword("alice", "pw-alice"));
    QVERIFY(replied.wait(10000));
    QTRY_VERIFY(CKSAppSetting::instance()->getUserLogon());
    COnlineAlbum *album = m_window->onlineAlbum();
    // Reopens the online album, which lists the one remaining picture.
    m_window->doBrowseOnlineImageSelect();
    QTRY_COMPARE_WITH_TIMEOUT(album->photos().rowCount(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!album->busy(), 10000);

    // The service ends the user's tokens, so the album's next request is refused.
    QVERIFY(m_service->admin({"--expire-tokens", "alice"}));
    LvBoxCloser closer;
    album->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(closer.shown, 1, 10000);
    QTRY_VERIFY(!CKSAppSetting::instance()->getUserLogon());
    QTRY_COMPARE(album->photos().rowCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!album->busy(), 10000);
    // Waits a little longer and expects the box count still at 1, so the refusal warns only once.
    QTest::qWait(200);
    QCOMPARE(closer.shown, 1);
    QVERIFY(!QDir(cacheFolder()).exists());
}

LV_QTEST_MAIN_WITHOUT_SECRET_STORE(TestOnlineAlbum)

#include "test_onlinealbum.moc"
