// The start-up report and the feedback form as the running reference service
// records them, and the usage record's file.
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "lvserviceprocess.h"
#include "lvtestfixture.h"
#include "online/chttpapi.h"
#include "online/creplyenvelope.h"
#include "online/cuserrecordmanage.h"
#include "online/fileupdaterequestcontroller.h"

// Each slot builds its own CHttpApi or reader against one service that records requests, and
// checks what the service saw or what was read back from a file.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void report();
    void feedback_data();
    void feedback();
    void usageRecordFile_data();
    void usageRecordFile();
    void usageRecordThread();

private:
    QJsonObject lastRequest(const QString &path) const;

    std::unique_ptr<LvServiceProcess> m_service;
    QTemporaryDir m_files;
};

void TestReports::initTestCase()
{
    m_service = std::make_unique<LvServiceProcess>();
    QVERIFY2(m_service->start({"--record-requests"}), qPrintable(m_service->errorText()));
}

QJsonObject TestReports::lastRequest(const QString &path) const
{
    QJsonObject found;
    for (const QJsonObject &shape : m_service->recordedRequests())
        if (shape.value("path").toString() == path)
            found = shape;
    return found;
}

void TestReports::report()
{
    CHttpApi api(m_service->baseUrl());
    QSignalSpy ended(&api, &CHttpApi::notifyEndReportSysInfo);
    // The four values are version, channel code, OS text and terminal code, in that order.
    api.reportSysInfo({"2.5.1.30424", "lv-channel", "Debian GNU/Linux 12", "TC-0001"});
    QTRY_COMPARE(ended.count(), 1);
    const QJsonObject shape = lastRequest("/api/v1/common/operationInfo/report");
    QCOMPARE(shape.value("method").toString(), QString("POST"));
    QCOMPARE(shape.value("contentType").toString(), QString("application/json"));
    const QJsonObject body = shape.value("body").toObject();
    QCOMPARE(body.value("appName").toString(), QString("zePhrola"));
    QCOMPARE(body.value("appVersion").toString(), QString("2.5.1.30424"));
    QCOMPARE(body.value("channelCode").toString(), QString("lv-channel"));
    QCOMPARE(body.value("osInfo").toString(), QString("Debian GNU/Linux 12"));
    QCOMPARE(body.value("terminalCode").toString(), QString("TC-0001"));
    // localTime must have the form yyyy-MM-dd hh:mm:ss.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                .match(body.value("localTime").toString())
                .hasMatch());
    // Six keys in all: the five compared above plus localTime, and nothing else.
    QCOMPARE(body.size(), 6);
}

void TestReports::feedback_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QStringList>("fileParts");
    // The files have different sizes, 1000, 2000 and 3000 bytes, so each part can be recognised by
    // its size.
    const QString a = m_files.filePath("a.jpg"), b = m_files.filePath("b.jpg"), c = m_files.filePath("c.jpg");
    QVERIFY(LvTest::writeFile(a, QByteArray(1000, 'a')) && LvTest::writeFile(b, QByteArray(2000, 'b'))
            && LvTest::writeFile(c, QByteArray(3000, 'c')));
    const auto files = [](const QStringList &keys, const QStringList &paths) {
        QJsonArray array;
        for (int i = 0; i < keys.size(); ++i)
            array.append(QJsonObject{{"fileKey", keys[i]}, {"filePath", paths[i]}});
        return array;
    };
    // The multipart text fields expected. questions is sent as option and the number 4 as the text
    // "4". version and ostype are added beside the form's own fields.
    const QJsonObject texts{{"version", "2.5.1.30424"},
                            {"ostype", FileUpdateRequestController::osType()},
                            {"option", "crash,slow"},
                            {"description", "It stops"},
                            {"score", "4"},
                            {"opinion", "More formats"},
                            {"contact", "me@example.org"}};
    QJsonObject form{{"questions", "crash,slow"},
                     {"description", "It stops"},
                     {"score", 4},
                     {"opinion", "More formats"},
                     {"contact", "me@example.org"}};
    form.insert("files", files({"file[0]", "file[1]"}, {a, b}));
    QTest::newRow("two files") << QString(QJsonDocument(form).toJson()) << texts
                               << QStringList{"file[0]:1000", "file[1]:2000"};
    // Keys are looked up for i below the number of files: file[3] is never reached.
    form.insert("files", files({"file[0]", "file[2]", "file[3]"}, {a, b, c}));
    QTest::newRow("gap in the keys") << QString(QJsonDocument(form).toJson()) << texts
                                     << QStringList{"file[0]:1000", "file[2]:2000"};
    // The unreadable file is left out, while c still goes out under its own key, file[1].
    form.insert("files", files({"file[0]", "file[1]"}, {m_files.filePath("missing.jpg"), c}));
    QTest::newRow("unreadable file") << QString(QJsonDocument(form).toJson()) << texts << QStringList{"file[1]:3000"};
    // When the form is not a JSON object, the text fields are empty, score is "0" and no file
    // parts are sent. version and ostype are still filled.
    QJsonObject empty = texts;
    for (const char *name : {"option", "description", "opinion", "contact"})
        empty.insert(name, "");
    empty.insert("score", "0");
    QTest::newRow("not a JSON object") << QString("[1,2]") << empty << QStringList();
}

void TestReports::feedback()
{
    QFETCH(QString, form);
    QFETCH(QJsonObject, fields);
    QFETCH(QStringList, fileParts);
    CHttpApi api(m_service->baseUrl());
    QSignalSpy ended(&api, &CHttpApi::notifyHttpPostEnd);
    api.userFeedback(form, "2.5.1.30424");
    QTRY_COMPARE(ended.count(), 1);
    // The signal names the call, userFeedback, and carries the reply text, whose envelope code 0
    // means success.
    QCOMPARE(ended.first().at(0).toString(), QString("userFeedback"));
    QCOMPARE(CReplyEnvelope::parse(ended.first().at(1).toString().toUtf8()).code, 0);
    const QJsonObject shape = lastRequest("/api/v1/pc/feedback");
    QCOMPARE(shape.value("method").toString(), QString("POST"));
    QVERIFY(shape.value("contentType").toString().startsWith("multipart/form-data"));
    QCOMPARE(shape.value("fields").toObject(), fields);
    QStringList parts;
    for (const QJsonValue &file : shape.value("files").toArray()) {
        const QJsonObject part = file.toObject();
        // Each file part is named after its key plus .jpg and typed image/jpg, whatever the source
        // file was called.
        QCOMPARE(part.value("filename").toString(), part.value("name").toString() + ".jpg");
        QCOMPARE(part.value("contentType").toString(), QString("image/jpg"));
        parts << part.value("name").toString() + ":" + QString::number(part.value("size").toInt());
    }
    QCOMPARE(parts, fileParts);
}

void TestReports::usageRecordFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVariantMap>("expected");
    const QVariantMap record{{"panel", "retouch"}, {"tool", "blur_filter"}, {"count", 3}};
    // The format written is the JSON object passed through qCompress, and only that round-trips.
    QTest::newRow("written record") << qCompress(QJsonDocument(QJsonObject::fromVariantMap(record)).toJson()) << record;
    QTest::newRow("not compressed") << QByteArray("{\"panel\":\"x\"}") << QVariantMap();
    QTest::newRow("compressed non-JSON") << qCompress("panel") << QVariantMap();
    QTest::newRow("empty") << QByteArray() << QVariantMap();
    // A damaged size field must not make the reader reserve gigabytes.
    QTest::newRow("huge announced size") << QByteArray("\x7f\xff\xff\xff"
                                                       "abcd",
                                                       8)
                                         << QVariantMap();
}

void TestReports::usageRecordFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QVariantMap, expected);
    const QString file = m_files.filePath("record.ur");
    QVERIFY(LvTest::writeFile(file, content));
    // load() gives an empty map for any content it cannot read as the written format.
    QCOMPARE(CUserRecordManage::load(file), expected);
}

void TestReports::usageRecordThread()
{
    // appData ends in a slash because recordFile() appends its folder name straight after it.
    const QString appData = m_files.filePath("appdata") + "/";
    const QString folder = appData + "user_record";
    const QString file = CUserRecordManage::recordFile(appData);
    // The name is the MD5 hex of the folder path in Latin-1, with .ur appended, inside the
    // user_record folder.
    QCOMPARE(file, folder + "/" + QCryptographicHash::hash(folder.toLatin1(), QCryptographicHash::Md5).toHex() + ".ur");
    QVERIFY(LvTest::writeFile(file, "damaged"));
    QVariantMap record = CUserRecordManage::load(file);
    QVERIFY(record.isEmpty());
    // The mutex, the record and the change counter are shared with the writer thread. Every access
    // on this side holds the mutex.
    QMutex mutex;
    int changes = 0;
    {
        // The writer lives only in this block.
        CUserRecordManage writer(appData, &mutex, &record, &changes);
        writer.start();
        // Woken without a change: the damaged file stays.
        writer.wake();
        QTest::qWait(100);
        QCOMPARE(LvTest::readFile(file), QByteArray("damaged"));
        {
            QMutexLocker locker(&mutex);
            // The record is changed and the counter raised together under the lock, so the writer
            // never sees one without the other.
            record.insert("panel", "retouch");
            ++changes;
        }
        writer.wake();
        QTRY_COMPARE(CUserRecordManage::load(file), (QVariantMap{{"panel", "retouch"}}));
        QMutexLocker locker(&mutex);
        // After writing, the writer has set the change counter back to 0.
        QCOMPARE(changes, 0);
    }
}

QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
