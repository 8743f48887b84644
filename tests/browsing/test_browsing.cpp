/*
 * Unit tests for the browsing layer. They cover row texts for the photo list and the file-system
 * model's size, permission and URL roles. They also cover QML sorting, save-dialog file names and
 * start folders, EXIF orientation, FileContent caching, handing a picture to an external editor,
 * and the size limit for thumbnails. One LvTestEnvironment and one CKSAppSetting instance are
 * shared by every test and released in cleanupTestCase.
 */
#include <QDataStream>
#include <QDir>
#include <QImageReader>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include "browsing/ceditorlauncher.h"
#include "browsing/cfiledialogs.h"
#include "browsing/cfileservices.h"
#include "browsing/cphotolistrow.h"
#include "browsing/cthumbnailmaker.h"
#include "browsing/displayfilesystemmodel.h"
#include "browsing/filecontent.h"
#include "cregistry.h"
#include "lvhostilefiles.h"
#include "lvtestfixture.h"
#include "shell/cksappsetting.h"

class TestBrowsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storageSizeText_data();
    void storageSizeText();
    void pixelSizeHeightFirst();
    void rowFromItem();
    void sizeRole_data();
    void sizeRole();
    void permissionRole_data();
    void permissionRole();
    void sortingKeepsAListOnItsFolder();
    void extensionRule_data();
    void extensionRule();
    void startFolder();
    void imgTransformation_data();
    void imgTransformation();
    void fileContentReadsOnce();
    void editorHandOver();
    void editorWithoutWindowGetsANewStart();
    void hugePictureWithoutReducedDecodeGetsNoThumbnail_data();
    void hugePictureWithoutReducedDecodeGetsNoThumbnail();

private:
    QScopedPointer<LvTestEnvironment> m_env;
};

void TestBrowsing::initTestCase()
{
    m_env.reset(new LvTestEnvironment);
    QVERIFY(m_env->isValid());
    CKSAppSetting::createInstance(LvTest::programDir());
}

void TestBrowsing::cleanupTestCase()
{
    CKSAppSetting::destroyInstance();
    m_env.reset();
}

void TestBrowsing::storageSizeText_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    // Units change at 1024: 1000 and 1023 stay in bytes, and 1024 becomes 1KB.
    QTest::newRow("1536") << 1536.0 << "1.51KB";
    QTest::newRow("1024") << 1024.0 << "1KB";
    QTest::newRow("1000") << 1000.0 << "1000B";
    QTest::newRow("0") << 0.0 << "0B";
    QTest::newRow("1.5 MiB") << 1572864.0 << "1.51MB";
    // 3 GiB plus 1000 bytes still prints as a whole 3GB.
    QTest::newRow("3 GiB + 1000") << 3221226472.0 << "3GB";
    QTest::newRow("1023") << 1023.0 << "1023B";
}

void TestBrowsing::storageSizeText()
{
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(CPhotoListRow::storageSizeText(bytes), text);
}

void TestBrowsing::pixelSizeHeightFirst()
{
    QCOMPARE(CPhotoListRow::pixelSizeText(4000, 3000), QString("4000*3000"));
    // The first argument comes first in the text; a large value prints in six-significant-digit
    // exponent form.
    QCOMPARE(CPhotoListRow::pixelSizeText(1234567, 2), QString("1.23457e+06*2"));
}

void TestBrowsing::rowFromItem()
{
    const QJsonObject item{{"filename", "a.png"}, {"filesize", 1536}, {"w", 3000}, {"h", 4000},
                           {"imgfile", "/x/a.png"}, {"imgdata", "QUJD"}, {"checked", true}};
    const QVariantMap row = CPhotoListRow::fromItem(item, 4);
    QCOMPARE(row.value("sortId").toInt(), 4);
    QCOMPARE(row.value("thumb_url").toString(), QString("image://CodeImg/base64?data=QUJD"));
    QCOMPARE(row.value("image_storage_size").toString(), QString("1.51KB"));
    // fromItem passes h before w: w 3000 and h 4000 give "4000*3000".
    QCOMPARE(row.value("image_pixel_size").toString(), QString("4000*3000"));
    // selected_flag stays false even though the item is checked.
    QCOMPARE(row.value("selected_flag").toBool(), false);
    QJsonObject bare = item;
    bare["imgdata"] = "";
    QVERIFY(CPhotoListRow::fromItem(bare, 0).value("thumb_url").toString().isEmpty());
    QCOMPARE(CPhotoListRow::placeholder().value("sortId").toInt(), -1);
}

void TestBrowsing::sizeRole_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Up to 10240 bytes the size is a plain number. Above that it is in K, and above 10 MiB in M,
    // so 10485760 bytes is still "10240K".
    QTest::newRow("10240") << qint64(10240) << "10240";
    QTest::newRow("10241") << qint64(10241) << "10K";
    QTest::newRow("10 MiB") << qint64(10485760) << "10240K";
    QTest::newRow("10 MiB + 1") << qint64(10485761) << "10M";
    QTest::newRow("empty") << qint64(0) << "0";
}

void TestBrowsing::sizeRole()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    const QString path = m_env->path(QString("size_%1.bin").arg(bytes));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize gives the file its exact size without writing content.
    QVERIFY(file.resize(bytes));
    file.close();
    DisplayFileSystemModel model;
    model.setRootPath(m_env->root());
    const QModelIndex index = model.index(path);
    QVERIFY(index.isValid());
    // QTRY, because the model fills in file details asynchronously.
    QTRY_COMPARE(model.data(index, DisplayFileSystemModel::SizeRole).toString(), text);
    QCOMPARE(model.data(index, DisplayFileSystemModel::UrlStringRole).toString(), QUrl::fromLocalFile(path).toString());
    QVERIFY(!model.data(index, DisplayFileSystemModel::LastModifiedRole).toString().isEmpty());
    QCOMPARE(model.roleNames().value(DisplayFileSystemModel::SizeRole), QByteArray("size"));
    // The role number is fixed at 260; QML reaches it by the name "size".
    QCOMPARE(int(DisplayFileSystemModel::SizeRole), 260);
    // A folder has no size text.
    QCOMPARE(model.data(model.index(m_env->root()), DisplayFileSystemModel::SizeRole).toString(), QString());
}

void TestBrowsing::permissionRole_data()
{
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("text");
    // The text is a type character followed by owner, group and other triplets.
    QTest::newRow("read-only") << int(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther) << "-r--r--r--";
    QTest::newRow("owner all, group read")
        << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup) << "-rwxr-----";
    QTest::newRow("others write") << int(QFile::ReadOwner | QFile::WriteOther) << "-r------w-";
}

void TestBrowsing::permissionRole()
{
    QFETCH(int, permissions);
    QFETCH(QString, text);
    const QString path = m_env->path(QString("perm_%1.txt").arg(permissions));
    QVERIFY(LvTest::writeFile(path, "x"));
    QVERIFY(QFile::setPermissions(path, QFile::Permissions(permissions)));
    DisplayFileSystemModel model;
    model.setRootPath(m_env->root());
    QTRY_COMPARE(model.data(model.index(path), DisplayFileSystemModel::DisplayableFilePermissionsRole).toString(),
                 text);
    const QString text2 = DisplayFileSystemModel::permissionText(QFileInfo(m_env->root()));
    QCOMPARE(text2.at(0), QChar('d'));
}

// A folder list in QML is a DelegateModel rooted at the folder; re-sorting the
// model must leave it on that folder with the rows in the new order.
void TestBrowsing::sortingKeepsAListOnItsFolder()
{
    const QString folder = m_env->path("sorted");
    QVERIFY(QDir().mkpath(folder + "/inner"));
    QVERIFY(LvTest::writeFile(folder + "/a.png", "x"));
    QVERIFY(LvTest::writeFile(folder + "/b.txt", "x"));
    DisplayFileSystemModel model;
    model.setRootPath(m_env->root());
    const QModelIndex index = model.index(folder);
    // fetchMore is needed before the folder's rows appear; the folder holds inner, a.png and
    // b.txt, hence 3.
    model.fetchMore(index);
    QTRY_COMPARE(model.rowCount(index), 3);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport QtQml.Models 2.15\n"
                      "DelegateModel {\n"
                      "    delegate: QtObject { }\n"
                      "    function names() {\n"
                      "        var shown = []\n"
                      "        for (var i = 0; i < items.count; ++i) shown.push(items.get(i).model.fileName)\n"
                      "        return shown.join(',')\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    QScopedPointer<QObject> list(component.create());
    QVERIFY2(list, qPrintable(component.errorString()));
    list->setProperty("model", QVariant::fromValue<QObject *>(&model));
    list->setProperty("rootIndex", QVariant::fromValue(index));
    const auto names = [&list] {
        QVariant shown;
        QMetaObject::invokeMethod(list.data(), "names", Q_RETURN_ARG(QVariant, shown));
        return shown.toString();
    };
    // In ascending order the folder comes first, then the files by name.
    QTRY_COMPARE(names(), QString("inner,a.png,b.txt"));

    model.sort(0, Qt::DescendingOrder);
    // Sorting must not move the list's rootIndex to another folder.
    QCOMPARE(list->property("rootIndex").value<QModelIndex>(), QModelIndex(model.index(folder)));
    QTRY_COMPARE(names(), QString("b.txt,a.png,inner"));
}

void TestBrowsing::extensionRule_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("result");
    const int save = CFileDialogs::SaveFile;
    // Without an extension, the first pattern of the filter is added. An allowed extension stays
    // in any case, and a disallowed one is replaced.
    QTest::newRow("no extension") << save << "/p/photo" << "PNG File(*.png)" << "/p/photo.png";
    QTest::newRow("allowed kept") << save << "/p/photo.jpeg" << "JPEG File(*.jpg *.jpeg *.jfif)" << "/p/photo.jpeg";
    QTest::newRow("case-insensitive") << save << "/p/photo.JPG" << "JPEG File(*.jpg *.jpeg *.jfif)" << "/p/photo.JPG";
    QTest::newRow("wrong replaced") << save << "/p/photo.gif" << "PNG File(*.png)" << "/p/photo.png";
    // A dot in a folder name is not an extension.
    QTest::newRow("dotted folder, plain name") << save << "/p/holiday.2020/photo" << "PNG File(*.png)"
                                               << "/p/holiday.2020/photo.png";
    QTest::newRow("folder choice unchanged") << int(CFileDialogs::ChooseFolder) << "/p/holiday.2020" << ""
                                             << "/p/holiday.2020";
    // A cancelled dialog, an empty name, stays empty; with no filter the name is left as chosen.
    QTest::newRow("cancelled") << save << "" << "" << "";
    QTest::newRow("no filter") << save << "/p/notes" << "" << "/p/notes";
}

void TestBrowsing::extensionRule()
{
    QFETCH(int, mode);
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(QString, result);
    QCOMPARE(CFileDialogs::finalName(CFileDialogs::Mode(mode), chosen, filter), result);
}

void TestBrowsing::startFolder()
{
    // With no folder given and no cache, the start is Pictures in the home folder; every result
    // ends with a slash.
    QCOMPARE(CFileDialogs::startFolder("", {}), QDir::homePath() + "/Pictures/");
    QCOMPARE(CFileDialogs::startFolder("/given", {}), QString("/given/"));
    const QVariantMap cache{{"dirparam", QVariantMap{{"savedir", "/remembered"}}}};
    QCOMPARE(CFileDialogs::startFolder("", cache), QString("/remembered/"));
    // Every filter offers the group names with their patterns.
    QVERIFY(CFileDialogs::forType("puzzle").filter.startsWith("JPEG File(*.jpg *.jpeg *.jfif);;PNG File(*.png)"));
    QCOMPARE(CFileDialogs::forType("more").mode, CFileDialogs::ChooseFolder);
    QVERIFY(CFileDialogs::addPictureFilter().contains(";;RAW File(*.TIF *.CRW"));
}

void TestBrowsing::imgTransformation_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("degrees");
    const QString dir = LvTest::testDataDir() + "/exif/orientation/";
    for (const char *kind : {"Landscape", "Portrait"}) {
        for (int orientation = 0; orientation <= 8; ++orientation) {
            // Tags 5 to 8 turn the picture by a quarter (with or without a mirror).
            const QString name = QString("%1_%2.jpg").arg(kind).arg(orientation);
            // Tags 0 to 4 expect 0 degrees, and 5 to 8 expect 90.
            QTest::newRow(qPrintable(name)) << dir + name << (orientation >= 5 ? 90 : 0);
        }
    }
}

void TestBrowsing::imgTransformation()
{
    QFETCH(QString, file);
    QFETCH(int, degrees);
    // The samples are read from the test data folder and may be absent; the test then skips rather
    // than fails.
    if (!QFileInfo::exists(file))
        QSKIP("orientation samples not on this machine");
    QCOMPARE(CFileServices::getImgTransformation(file), degrees);
    const QSize shown = CFileServices::getImageSize(file);
    QImageReader reader(file);
    const QSize stored = reader.size();
    // For a quarter turn the shown size is the stored size with width and height swapped.
    QCOMPARE(shown, degrees == 90 ? stored.transposed() : stored);
}

void TestBrowsing::fileContentReadsOnce()
{
    const QString path = m_env->path("content.txt");
    QVERIFY(LvTest::writeFile(path, "first"));
    FileContent content;
    content.setFileName(path);
    QCOMPARE(content.getContent(), QString("first"));
    QVERIFY(LvTest::writeFile(path, "second"));
    // The content is read once and cached, so a rewrite shows only after clearContent.
    QCOMPARE(content.getContent(), QString("first"));
    content.clearContent();
    QCOMPARE(content.getContent(), QString("second"));
    QCOMPARE(content.getFileName(), path);
}

void TestBrowsing::editorHandOver()
{
    const QString picture = m_env->path("edit me.png");
    QVERIFY(LvTest::makeImage(20, 10).save(picture));
    CEditorLauncher launcher;
    // Not installed: nothing is started, the caller asks the user.
    QCOMPARE(launcher.open(picture), CEditorLauncher::NotInstalled);

    // A stand-in editor that records its arguments.
    const QString installDir = m_env->path("editor/");
    QDir().mkpath(installDir);
    const QString record = installDir + "args.txt";
    // The script writes each argument followed by '|', so one argument gives the picture path plus
    // "|"; the blank in "edit me.png" must not split it.
    QVERIFY(LvTest::writeFile(installDir + "zephrola", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(installDir + "zephrola", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CRegistry::setValue(CEditorLauncher::kInstallKey, "InstallDir", installDir);
    QCOMPARE(CEditorLauncher::editorPath(), installDir + "zephrola");
    QCOMPARE(launcher.open(picture), CEditorLauncher::Started);
    QTRY_COMPARE(LvTest::readFile(record), (picture + "|").toUtf8());
    // The install folder is reset so later tests find no editor.
    CRegistry::setValue(CEditorLauncher::kInstallKey, "InstallDir", QString());
}

// An editor that runs but has no window to take the picture gets it on a new
// start instead of the picture being reported as handed over.
void TestBrowsing::editorWithoutWindowGetsANewStart()
{
    const QString picture = m_env->path("edit me.png");
    QVERIFY(LvTest::makeImage(20, 10).save(picture));
    const QString installDir = m_env->path("running-editor/");
    QDir().mkpath(installDir);
    // A copy of sleep, started below, gives an editor process that runs but has no window.
    QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), installDir + "zephrola"));
    QVERIFY(QFile::setPermissions(installDir + "zephrola", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    CRegistry::setValue(CEditorLauncher::kInstallKey, "InstallDir", installDir);
    QProcess running;
    running.start(installDir + "zephrola", {"30"});
    QVERIFY(running.waitForStarted());

    CEditorLauncher launcher;
    QCOMPARE(launcher.open(picture), CEditorLauncher::Started);
    running.kill();
    running.waitForFinished();

    // An editor file that cannot run is a failure, not a start.
    QVERIFY(QFile::setPermissions(installDir + "zephrola", QFile::ReadOwner | QFile::WriteOwner));
    // Without the execute bit the file cannot run, and open reports Failed.
    QCOMPARE(launcher.open(picture), CEditorLauncher::Failed);
    CRegistry::setValue(CEditorLauncher::kInstallKey, "InstallDir", QString());
}


// Thumbnails of several files are made at once: a format that cannot decode
// reduced would hold every huge picture whole at the same time.
void TestBrowsing::hugePictureWithoutReducedDecodeGetsNoThumbnail_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("thumbnail");
    // A 4000-pixel square gets a thumbnail; a 13000-pixel square gets none.
    QTest::newRow("4000 x 4000") << 4000 << true;
    QTest::newRow("13000 x 13000") << 13000 << false;
}

void TestBrowsing::hugePictureWithoutReducedDecodeGetsNoThumbnail()
{
    QFETCH(int, side);
    QFETCH(bool, thumbnail);
    const QString path = m_env->path(QString("black-%1.png").arg(side));
    QVERIFY(LvTest::writeFile(path, LvHostile::blackPng(side)));
    QCOMPARE(QImageReader(path).size(), QSize(side, side));
    QJsonObject item{{"imgfile", path}};
    // make fills item in place; checked and imgdata are set together or not at all.
    CThumbnailMaker::make(item, m_env->appDataPath());
    QCOMPARE(item.value("checked").toBool(), thumbnail);
    QCOMPARE(item.contains("imgdata"), thumbnail);
}

QTEST_MAIN(TestBrowsing)
#include "test_browsing.moc"
