// The online image functions against the reference service running on this
// machine: what each call sends, the result it stores and where, and how
// refusals, an ended token and a slow service come back.

#include <QApplication>
#include <QCryptographicHash>
#include <QImageReader>
#include <QJsonDocument>
#include <QtTest>
#include <functional>

#include "lvapiserver.h"
#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "online/cimageresult.h"
#include "online/cnetworkutility.h"
#include "online/conlineimagefunctions.h"
#include "online/creplyenvelope.h"
#include "shell/cksappsetting.h"

namespace {

// The account is created in the service in initTestCase; login() sends the password as the hex MD5
// of these bytes, not as text.
const char kAccount[] = "13800000001";
const char kPassword[] = "secret-9";
// A third-party photograph (480x360) of the shared test pictures.
const char kPicture[] = "exif/exif-samples/Canon_PowerShot_S40.jpg";

// What one call reported, whichever signal it came through.
struct Outcome
{
    // Counts reports across all watched signals, so a duplicate report shows as 2; code starts at
    // -100, which is neither 0 (success) nor -1 (silence), so an unset code stays visible.
    int calls = 0;
    int code = -100;
    QString resultFile;
    QString sourceFile;
    QString message;
    QJsonObject data;
    // Counts onlineProcessProgress emissions; eachFunction expects at least one.
    int progress = 0;
};

// Where the result must land: the saveDir given to the call, the source picture's folder, or
// "tmp/" under the app data path.
enum Where { InSaveDir, BesideSource, InGenerated };

// One row per online function: its route, how to start it, the text fields and file parts the
// recorded request must show, where the result goes and what size it has.
struct Call
{
    const char *name;
    const char *path;
    // Starts the call on pic (a copy of the photograph) with results for dir.
    std::function<void(COnlineImageFunctions &, const QString &pic, const QString &dir)> run;
    // Values are strings even where the call passed numbers, so a width of 480 is expected as
    // "480".
    QJsonObject fields; // text parts the service must see
    QStringList files; // file parts, by name
    Where where;
    // For the 480x360 photograph with scale 2 the expected size is 960x720; a non-empty size such
    // as 96x64 is used as it stands.
    QSize size; // the result's size; empty: the photograph's times scale
    int scale;
};

// Compact JSON text, the form doOnlineImageProcess takes as its second argument.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Built once, on first use, as a function-local static; a row's index is also its data row in
// eachFunction_data and the number in its pictures-N and saved-N folders.
const QList<Call> &calls()
{
    using F = COnlineImageFunctions;
    static const QList<Call> table = {
        {"face separation",
         "/api/v1/facealignment/segment",
         [](F &f, const QString &pic, const QString &dir) {
             f.doOnlineImageProcess(
                 0, json({{"image", pic}, {"width", 480}, {"height", 360}, {"size", 7}, {"saveDir", dir}}));
         },
         {{"width", "480"}, {"height", "360"}, {"size", "7"}},
         {"image"},
         InSaveDir,
         {},
         1},
        {"style transfer",
         "/api/v1/facealignment/stylize",
         [](F &f, const QString &pic, const QString &dir) {
             // The expected fields include style_image as an empty string and its width and height
             // as "0", though this call passes none of them.
             f.doOnlineImageProcess(1,
                                    json({{"image", pic},
                                          {"width", 480},
                                          {"height", 360},
                                          {"style_channels", 3},
                                          {"style_ratio", 0.7},
                                          {"color_ratio", 0.25},
                                          {"image_styled_type", "warm"},
                                          {"saveDir", dir}}));
         },
         {{"width", "480"},
          {"height", "360"},
          {"style_channels", "3"},
          {"style_image", ""},
          {"style_image_width", "0"},
          {"style_image_height", "0"},
          {"style_ratio", "0.7"},
          {"color_ratio", "0.25"},
          {"image_styled_type", "warm"}},
         {"image"},
         InSaveDir,
         {},
         1},
        {"cut-out",
         "/api/v2/tool/imageMatting",
         [](F &f, const QString &pic, const QString &) {
             // No saveDir is passed; the result must land beside the source picture.
             f.doOnlineImageProcess(2, json({{"image", pic}}));
         },
         {{"type", "1"}},
         {"file"},
         BesideSource,
         {},
         1},
        {"super-resolution",
         "/api/v2/tool/superResolution",
         [](F &f, const QString &pic, const QString &dir) {
             // "times" 2 must reach the service as "upscaleFactor" 2, and the result doubles in
             // each direction (scale 2).
             f.doOnlineImageProcess(3, json({{"name", pic}, {"mode", "lanczos"}, {"times", 2}, {"saveDir", dir}}));
         },
         {{"mode", "lanczos"}, {"upscaleFactor", "2"}, {"type", "1"}},
         {"file"},
         InSaveDir,
         {},
         2},
        {"sky segmentation",
         "/api/v2/tool/segmentSky",
         [](F &f, const QString &pic, const QString &dir) {
             f.doOnlineImageProcess(4, json({{"image", pic}, {"saveDir", dir}}));
         },
         {{"type", "1"}},
         {"file"},
         InSaveDir,
         {},
         1},
        {"retouch skin",
         "/api/v2/tool/retouchskin",
         [](F &f, const QString &pic, const QString &) { f.doRetouchSkin(pic, 60, 20); },
         {{"retouchdegree", "60"}, {"whiteningdegree", "20"}},
         {"file"},
         BesideSource,
         {},
         1},
        {"liquify face",
         "/api/v2/tool/liquifyface",
         [](F &f, const QString &pic, const QString &) { f.doLiquifyFace(pic, 35); },
         {{"slimdegree", "35"}},
         {"file"},
         BesideSource,
         {},
         1},
        {"face beauty",
         "/api/v2/tool/facebeauty",
         [](F &f, const QString &pic, const QString &) { f.doFaceBeauty(pic, 10, 40, 70); },
         {{"sharp", "10"}, {"smooth", "40"}, {"white", "70"}},
         {"file"},
         BesideSource,
         {},
         1},
        {"face tidy-up",
         "/api/v2/tool/facetidyup",
         [](F &f, const QString &pic, const QString &) { f.doFaceTidyup(pic, "45"); },
         {{"param", "45"}},
         {"file"},
         BesideSource,
         {},
         1},
        {"face make-up",
         "/api/v2/tool/facemakeup",
         [](F &f, const QString &pic, const QString &) { f.doFaceMakeup(pic, "2", 80, "1"); },
         {{"resourcetype", "2"}, {"strength", "80"}, {"makeuptype", "1"}},
         {"file"},
         BesideSource,
         {},
         1},
        {"image to image",
         "/api/v2/tool/ai/imggetimg",
         [](F &f, const QString &pic, const QString &) {
             f.doAIGCImgGenerateImg({{"imgfile", pic}, {"styleId", "vivid"}, {"strength", "0.5"}});
         },
         {{"styleId", "vivid"}, {"strength", "0.5"}},
         {"file"},
         InGenerated,
         {},
         1},
        {"text to image",
         "/api/v2/tool/ai/textgetimg",
         [](F &f, const QString &, const QString &) {
             // Sends no picture, so the row lists no fields or files and eachFunction checks a
             // JSON body instead.
             f.doAIGCTxtGenerateImg({{"prompt", "a lighthouse at dusk"}, {"width", 96}, {"height", 64}});
         },
         {},
         {},
         InGenerated,
         QSize(96, 64),
         1},
    };
    return table;
}

// Linear search by name; an unknown name aborts the run through qFatal instead of returning.
const Call &callNamed(const QString &name)
{
    for (const Call &call : calls())
        if (name == QLatin1String(call.name))
            return call;
    qFatal("no call named %s", qPrintable(name));
}

} // namespace

// m_functions is shared by the style-list, refusal and unreadable-JSON tests, while eachFunction
// and the scripted test build their own. watch() connects with this as context, so tests on the
// shared object call disconnect(this) afterwards; without that, lambdas holding a finished test's
// local Outcome would run on later reports.
class TestAiFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void resultUrl_data();
    void resultUrl();
    void eachFunction_data();
    void eachFunction();
    void styleListAndTemplate();
    void refusalReportsOnce_data();
    void refusalReportsOnce();
    void unreadableJsonSendsNothing();
    void scriptedServiceKeepsLoopRunning_data();
    void scriptedServiceKeepsLoopRunning();

private:
    void login();
    void watch(COnlineImageFunctions &functions, Outcome *outcome);
    QString copyPicture(const QString &folder);
    ControllerConfig configFor(const QString &baseUrl) const;

    QScopedPointer<LvTestEnvironment> m_env;
    QScopedPointer<LvServiceProcess> m_service;
    QScopedPointer<COnlineImageFunctions> m_functions;
    // Holds picture copies and results and is removed with the test object.
    QTemporaryDir m_work;
};

void TestAiFunctions::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    CKSAppSetting::createInstance(LvTest::programDir())->setScreenSize(QSize(1920, 1080));
    m_service.reset(new LvServiceProcess);
    // Recording requests lets tests read recordedRequests(); the list keeps growing across tests.
    QVERIFY2(m_service->start({"--record-requests"}), qPrintable(m_service->errorText()));
    QVERIFY(m_service->addUser(kAccount, kPassword, "Tester"));
    m_functions.reset(new COnlineImageFunctions(configFor(m_service->baseUrl())));
}

void TestAiFunctions::cleanupTestCase()
{
    m_functions.reset();
    m_service.reset();
    CKSAppSetting::destroyInstance();
    m_env.reset();
}

// Runs before every test function and every data row, so the ended token of one refusal row does
// not carry into the rows and tests that follow.
void TestAiFunctions::init()
{
    login();
}

ControllerConfig TestAiFunctions::configFor(const QString &baseUrl) const
{
    ControllerConfig config;
    config.setEndpoints(baseUrl);
    return config;
}

// Uses its own CNetworkUtility; the first argument of logined is success, and the fourth is the
// token that goes into the settings.
void TestAiFunctions::login()
{
    CNetworkUtility network(configFor(m_service->baseUrl()));
    QSignalSpy spy(&network, &CNetworkUtility::logined);
    network.login(kAccount, QString::fromLatin1(QCryptographicHash::hash(kPassword, QCryptographicHash::Md5).toHex()));
    QVERIFY(spy.wait(15000));
    QVERIFY(spy.at(0).at(0).toBool());
    CKSAppSetting::instance()->setUserToken(spy.at(0).at(3).toString());
    QVERIFY(CKSAppSetting::instance()->getUserLogon());
}

// Every report signal feeds the same Outcome, so a test counts reports whichever signal carries
// them; signals with JSON data take strResultFile, strFilePath and message from it.
void TestAiFunctions::watch(COnlineImageFunctions &f, Outcome *outcome)
{
    auto object = [outcome](int code, const QJsonObject &data) {
        ++outcome->calls;
        outcome->code = code;
        outcome->data = data;
        outcome->resultFile = data.value("strResultFile").toString();
        outcome->sourceFile = data.value("strFilePath").toString();
        outcome->message = data.value("message").toString();
    };
    using F = COnlineImageFunctions;
    connect(&f, &F::onlineImageProcess, this, [outcome](int, int code, const QString &source, const QString &result) {
        ++outcome->calls;
        outcome->code = code;
        outcome->sourceFile = source;
        outcome->resultFile = result;
    });
    connect(&f, &F::onlineUserImageProcess, this, [object](int, int code, const QJsonObject &o) { object(code, o); });
    for (auto signal :
         {&F::replyRetouchSkin, &F::replyAIGCTxtGenerateImg, &F::replyAIGCImgGenerateImg, &F::replyAIGCRandom})
        connect(&f, signal, this, object);
    connect(&f, &F::replyAIGCStyleList, this,
            [object](int code, const QJsonObject &o, const QJsonArray &) { object(code, o); });
    connect(&f, &F::onlineProcessProgress, this, [outcome] { ++outcome->progress; });
}

// Any earlier copy is removed because QFile::copy does not overwrite; an empty return means the
// copy failed, which callers check.
QString TestAiFunctions::copyPicture(const QString &folder)
{
    const QString source = LvTest::testDataDir() + "/" + kPicture;
    QDir().mkpath(folder);
    const QString copy = folder + "/photo.jpg";
    QFile::remove(copy);
    return QFile::copy(source, copy) ? copy : QString();
}

// The URL may sit in data.url or be data itself, with a "label:" prefix removed. The extension
// comes only from the last path segment and ignores the query, and it is empty when that segment
// has no plain dot. A file scheme, a missing host, or a missing or non-string url gives no URL.
void TestAiFunctions::resultUrl_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("extension");
    QTest::newRow("data.url") << QByteArray(R"({"code":0,"data":{"url":"http://h/r/a.png"}})") << "http://h/r/a.png"
                              << ".png";
    QTest::newRow("address as data, labelled")
        << QByteArray(R"({"code":0,"data":"styled_image_url:https://h/r/b.JPG"})") << "https://h/r/b.JPG"
        << ".JPG";
    QTest::newRow("segment label") << QByteArray(R"({"code":0,"data":{"url":"segment_image_url:http://h/c.webp"}})")
                                   << "http://h/c.webp"
                                   << ".webp";
    QTest::newRow("no dot: bare name") << QByteArray(R"({"code":0,"data":{"url":"http://1.2.3.4:80/r/abc"}})")
                                       << "http://1.2.3.4:80/r/abc"
                                       << "";
    QTest::newRow("query is no extension")
        << QByteArray(R"({"code":0,"data":{"url":"http://h/r/x.png?s=a.b/c"}})") << "http://h/r/x.png?s=a.b/c"
        << ".png";
    QTest::newRow("dot in a folder only")
        << QByteArray(R"({"code":0,"data":{"url":"http://h/a.b/name"}})") << "http://h/a.b/name"
        << "";
    QTest::newRow("odd extension") << QByteArray(R"({"code":0,"data":{"url":"http://h/r/x.p%2Fng"}})")
                                   << "http://h/r/x.p%2Fng"
                                   << "";
    QTest::newRow("file address refused") << QByteArray(R"({"code":0,"data":{"url":"file:///etc/passwd"}})") << ""
                                          << "";
    QTest::newRow("no host") << QByteArray(R"({"code":0,"data":{"url":"http:///x.png"}})") << ""
                             << "";
    QTest::newRow("no url") << QByteArray(R"({"code":0,"data":{}})") << ""
                            << "";
    QTest::newRow("number") << QByteArray(R"({"code":0,"data":{"url":5}})") << ""
                            << "";
}

// An empty expected url means the result must be invalid; otherwise fileName must be the MD5 hex
// of the given bytes plus the extension, e.g. MD5("bytes") + ".png".
void TestAiFunctions::resultUrl()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, url);
    QFETCH(QString, extension);
    const QUrl found = CImageResult::resultUrl(CReplyEnvelope::parse(reply));
    QCOMPARE(found.isValid(), !url.isEmpty());
    if (url.isEmpty())
        return;
    QCOMPARE(found.toString(QUrl::FullyEncoded), url);
    QCOMPARE(CImageResult::extension(found), extension);
    const QString name = CImageResult::fileName("bytes", found);
    QCOMPARE(name, QString::fromLatin1(QCryptographicHash::hash("bytes", QCryptographicHash::Md5).toHex()) + extension);
}

void TestAiFunctions::eachFunction_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < calls().size(); ++i)
        QTest::newRow(calls().at(i).name) << i;
}

void TestAiFunctions::eachFunction()
{
    // Skipped, not failed, when the shared pictures are absent.
    if (LvTest::testDataDir().isEmpty())
        QSKIP("the shared test pictures are not there");
    QFETCH(int, row);
    const Call &call = calls().at(row);
    const QString pictures = m_work.filePath(QString("pictures-%1").arg(row));
    const QString saveDir = m_work.filePath(QString("saved-%1/").arg(row));
    const QString picture = copyPicture(pictures);
    QVERIFY(!picture.isEmpty());
    // Read before the call, since results beside the source share its folder.
    const QSize pictureSize = QImageReader(picture).size();

    COnlineImageFunctions functions(configFor(m_service->baseUrl()));
    Outcome outcome;
    watch(functions, &outcome);
    call.run(functions, picture, saveDir);
    // The call itself reports nothing; reports come only later from the event loop.
    QCOMPARE(outcome.calls, 0); // nothing is answered while the call is made
    QTRY_VERIFY_WITH_TIMEOUT(outcome.calls > 0, 60000);
    // The extra 100 ms gives a second report time to arrive, so calls of 1 means exactly one.
    QTest::qWait(100);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.code, 0);
    QVERIFY(outcome.progress > 0);

    // Stored where the call says, under the MD5 of its bytes.
    const QString folder = call.where == InSaveDir ? saveDir
        : call.where == BesideSource               ? pictures + "/"
                                                   : CKSAppSetting::instance()->getAppDataPath(false) + "tmp/";
    // Both sides go through absolutePath, as saveDir ends in a slash and the other folders are
    // built differently.
    QCOMPARE(QFileInfo(outcome.resultFile).absolutePath(), QDir(folder).absolutePath());
    const QByteArray bytes = LvTest::readFile(outcome.resultFile);
    // Every row here expects the MD5 hex of the stored bytes plus ".png", and no ".tmp" file left
    // beside it.
    QCOMPARE(QFileInfo(outcome.resultFile).fileName(),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()) + ".png");
    QVERIFY(!QFile::exists(outcome.resultFile + ".tmp"));
    // Checked only when the signal carried a source path.
    if (!outcome.sourceFile.isEmpty())
        QCOMPARE(outcome.sourceFile, picture);
    const QImage result(outcome.resultFile);
    QVERIFY(!result.isNull());
    QCOMPARE(result.size(), call.size.isEmpty() ? pictureSize * call.scale : call.size);

    // What the service saw.
    QJsonObject shape;
    // When several requests hit the same path, the last recorded one is kept.
    for (const QJsonObject &request : m_service->recordedRequests())
        if (request.value("path").toString() == call.path)
            shape = request;
    QCOMPARE(shape.value("method").toString(), QString("POST"));
    // The token query parameter must be present and recorded as the literal value compared here.
    QCOMPARE(shape.value("query").toObject().value("token").toString(), QString("<secret>"));
    // Text-to-image only: a JSON body instead of form parts.
    if (call.files.isEmpty()) {
        QVERIFY(shape.value("contentType").toString().startsWith("application/json"));
        QCOMPARE(shape.value("accept").toString(), QString("application/json"));
        QCOMPARE(shape.value("body").toObject().value("prompt").toString(), QString("a lighthouse at dusk"));
        return;
    }
    QCOMPARE(shape.value("fields").toObject(), call.fields);
    QStringList files;
    // Each file part must name photo.jpg and have the copy's size; the part names, in order, must
    // match the table.
    for (const QJsonValue &file : shape.value("files").toArray()) {
        files << file.toObject().value("name").toString();
        QCOMPARE(file.toObject().value("filename").toString(), QString("photo.jpg"));
        QCOMPARE(qint64(file.toObject().value("size").toDouble()), QFileInfo(picture).size());
    }
    QCOMPARE(files, call.files);
}

// Both requests go out back to back, and the wait needs one of each; connections capture locals by
// reference, so they are cut before the checks. The last recorded request is whichever reached the
// service last, and both must be GET.
void TestAiFunctions::styleListAndTemplate()
{
    Outcome outcome;
    QJsonArray styles;
    QJsonObject templ;
    int templates = 0;
    connect(m_functions.data(), &COnlineImageFunctions::replyAIGCStyleList, this,
            [&](int code, const QJsonObject &, const QJsonArray &list) {
                ++outcome.calls;
                outcome.code = code;
                styles = list;
            });
    connect(m_functions.data(), &COnlineImageFunctions::replyAIGCRandom, this, [&](int code, const QJsonObject &data) {
        templates += code == 0;
        templ = data;
    });
    m_functions->doGetAIGCStyleList();
    m_functions->doGetAIGCRandom();
    QTRY_VERIFY_WITH_TIMEOUT(outcome.calls == 1 && templates == 1, 20000);
    m_functions->disconnect(this);
    QCOMPARE(outcome.code, 0);
    QVERIFY(!styles.isEmpty());
    QVERIFY(!templ.isEmpty());
    const QJsonObject shape = m_service->recordedRequests().last();
    QCOMPARE(shape.value("method").toString(), QString("GET"));
    QCOMPARE(shape.value("accept").toString(), QString("application/json"));
}

// A picture the service cannot read gives code 16 and its message, an ended
// token code 12, one warning box and the logged-out state; either way one
// report, no result, nothing beside the picture.
void TestAiFunctions::refusalReportsOnce_data()
{
    // A null array means the photograph; QByteArray("") is empty but not null, so the "empty file"
    // row writes a zero-byte file.
    QTest::addColumn<QByteArray>("content"); // null: the photograph
    QTest::addColumn<bool>("expireToken");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("boxes");
    QTest::newRow("not a picture") << QByteArray("just some text\n") << false << "retouch skin" << 16 << 0;
    QTest::newRow("empty file") << QByteArray("") << false << "retouch skin" << 16 << 0;
    QTest::newRow("expired token") << QByteArray() << true << "liquify face" << 12 << 1;
}

void TestAiFunctions::refusalReportsOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, expireToken);
    QFETCH(QString, call);
    QFETCH(int, code);
    QFETCH(int, boxes);
    // The data tag gives each row its own folder.
    const QString folder = m_work.filePath(QString("refused-%1").arg(QTest::currentDataTag()));
    QString picture = folder + "/bad.jpg";
    if (content.isNull()) {
        if (LvTest::testDataDir().isEmpty())
            QSKIP("the shared test pictures are not there");
        picture = copyPicture(folder);
    } else {
        QDir().mkpath(folder);
        QVERIFY(LvTest::writeFile(picture, content));
    }
    if (expireToken)
        QVERIFY(m_service->admin({"--expire-tokens", kAccount}));
    int shown = 0;
    QTimer closer;
    // Every 50 ms, closes whatever modal widget is active and counts it.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++shown;
            modal->close();
        }
    });
    closer.start(50);
    Outcome outcome;
    watch(*m_functions, &outcome);
    callNamed(call).run(*m_functions, picture, folder);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.calls > 0, 20000);
    QTest::qWait(100);
    m_functions->disconnect(this);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.code, code);
    QVERIFY(!outcome.message.isEmpty());
    QCOMPARE(outcome.resultFile, QString());
    // The folder must hold only the input afterwards: nothing was stored beside it, not even a
    // partial file.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(picture).fileName()});
    QCOMPARE(shown, boxes);
    // Logon is lost only in the expired-token row.
    QCOMPARE(CKSAppSetting::instance()->getUserLogon(), !expireToken);
}

void TestAiFunctions::unreadableJsonSendsNothing()
{
    // Compared with the count before, as recordings build up across tests.
    const int before = m_service->recordedRequests().size();
    Outcome outcome;
    watch(*m_functions, &outcome);
    // A JSON array and malformed text must each give no report and no request.
    m_functions->doOnlineImageProcess(2, "[1,2]");
    m_functions->doOnlineImageProcess(2, "{not json");
    QTest::qWait(300);
    m_functions->disconnect(this);
    QCOMPARE(outcome.calls, 0);
    QCOMPARE(m_service->recordedRequests().size(), before);
}

// A service that answers and sends the result in slow pieces, and one that
// never answers: the loop keeps turning, and the one report comes with the
// stored result, or after the call's 8 s of silence with -1 and none.
void TestAiFunctions::scriptedServiceKeepsLoopRunning_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("ticks");
    QTest::newRow("slow answer and result") << "face beauty" << false << 0 << 0 << 50;
    // 7500 ms sits a little below the silence limit as a margin; the tick counts at 20 ms mean at
    // least 1 s and 2 s of a turning loop.
    QTest::newRow("silent service") << "face separation" << true << -1 << 7500 << 100;
}

void TestAiFunctions::scriptedServiceKeepsLoopRunning()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("the shared test pictures are not there");
    QFETCH(QString, call);
    QFETCH(bool, silent);
    QFETCH(int, code);
    QFETCH(int, atLeastMs);
    QFETCH(int, ticks);
    const Call &scripted = callNamed(call);
    // A local scripted server replaces the reference service; script() maps a path to a reply.
    LvApiServer server;
    QVERIFY(server.isListening());
    LvApiServer::Reply answer;
    LvApiServer::Reply result;
    if (silent) {
        answer.silent = true;
    } else {
        // The answer points back at this server's /slow/result.jpg, so the download is also slow,
        // sent in four pieces with 400 ms pauses.
        answer.body = QString(R"({"code":0,"data":{"url":"%1/slow/result.jpg"}})").arg(server.baseUrl()).toUtf8();
        answer.pieces = 4;
        answer.pauseMs = 400;
        result.contentType = "image/jpeg";
        result.body = LvTest::readFile(LvTest::testDataDir() + "/" + kPicture);
        result.pieces = 4;
        result.pauseMs = 400;
        server.script("/slow/result.jpg", result);
    }
    server.script(scripted.path, answer);

    const QString folder = m_work.filePath(QString("scripted-%1").arg(QTest::currentDataTag()));
    const QString picture = copyPicture(folder);
    COnlineImageFunctions functions(configFor(server.baseUrl()));
    Outcome outcome;
    watch(functions, &outcome);
    int turned = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++turned; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    // The saveDir given here is folder + "/saved/".
    scripted.run(functions, picture, folder + "/saved/");
    QCOMPARE(outcome.calls, 0);
    QTRY_VERIFY_WITH_TIMEOUT(outcome.calls > 0, 30000);
    QVERIFY(clock.elapsed() >= atLeastMs);
    QTest::qWait(200);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.code, code);
    QVERIFY2(turned > ticks, qPrintable(QString::number(turned)));
    const QByteArray path = scripted.path;
    // left(path.size() + 6) takes the path plus the six characters of "?token", so the token must
    // be the first query parameter.
    QCOMPARE(server.requests().first().target.left(path.size() + 6), path + "?token");
    if (silent) {
        QCOMPARE(outcome.resultFile, QString());
        QCOMPARE(outcome.sourceFile, picture);
    } else {
        // The stored bytes equal exactly what was served, and the suffix comes from the URL's
        // ".jpg".
        QCOMPARE(LvTest::readFile(outcome.resultFile), result.body);
        QCOMPARE(QFileInfo(outcome.resultFile).suffix(), QString("jpg"));
    }
}

QTEST_MAIN(TestAiFunctions)
#include "test_aifunctions.moc"
