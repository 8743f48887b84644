/*
 * Checks the interface translations in three ways. First, every IDS_ key quoted anywhere in the
 * app sources must have a simplified and a traditional Chinese text that is neither empty nor
 * equal to the English text. Second, the key help rows must come out translated once a Chinese
 * translator is installed. Third, pressing the header's language control must re-translate the
 * pages that are already open: titles, button labels, tooltips, key help rows and the picture
 * information. The switch test starts the CKSTranslator singleton at index 0 and steps through
 * indices 1 and 2 before wrapping back to 0.
 */
#include <QDirIterator>
#include <QQuickItem>
#include <QQuickWidget>
#include <QRegularExpression>
#include <QTranslator>
#include <QtTest>

#include "lvwindowfixture.h"
#include "mainwindow/cksdialoghost.h"
#include "mainwindow/cksmainwindow.h"
#include "mainwindow/cksviewerkeys.h"
#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"
#include "viewer/config.h"
#include "viewer/mainwindow.h"
#include "viewer/picmanager.h"

// The interface languages: every text the program shows has its Chinese
// translations, and switching the language from the header re-translates the
// open pages, the key help and the picture information at once.
class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyTextHasBothChineseTranslations_data();
    void everyTextHasBothChineseTranslations();
    void keyHelpInChinese();
    void switchRetranslatesOpenPages();

private:
    // The trailing slash lets callers append a file name directly, as in languageDir() +
    // "translator_chs.qm".
    QString languageDir() const { return LvTest::programDir() + "/language/"; }
};

namespace {
// The texts keys of the program's sources and pages name.
QStringList keysInSources()
{
    // A set drops keys that appear in several files, and the sorted list keeps the failure message
    // in a stable order.
    QSet<QString> keys;
    // Capture group 1 holds the key without its quotes, so "IDS_EDIT_BACK" in a source file yields
    // IDS_EDIT_BACK; unquoted identifiers are not collected.
    const QRegularExpression key(QStringLiteral("\"(IDS_[A-Za-z0-9_]+)\""));
    // LV_SOURCE_DIR is joined to "/app" by string-literal concatenation, and the scan walks every
    // subdirectory for C++, QML and JavaScript files.
    QDirIterator files(QStringLiteral(LV_SOURCE_DIR "/app"), {"*.cpp", "*.h", "*.qml", "*.js"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString text = QString::fromUtf8(LvTest::readFile(files.next()));
        for (auto match = key.globalMatch(text); match.hasNext();)
            keys.insert(match.next().captured(1));
    }
    QStringList sorted = keys.values();
    sorted.sort();
    return sorted;
}
} // namespace

// Fails the whole case early when the compiled simplified-Chinese file is absent, rather than
// letting each test fail on load.
void TestLanguage::initTestCase()
{
    QVERIFY(QFileInfo::exists(languageDir() + "translator_chs.qm"));
}

// Two rows make the data-driven test below run once per Chinese translation file, with code "chs"
// or "cht".
void TestLanguage::everyTextHasBothChineseTranslations_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("simplified") << "chs";
    QTest::newRow("traditional") << "cht";
}

void TestLanguage::everyTextHasBothChineseTranslations()
{
    QFETCH(QString, code);
    QTranslator english;
    QTranslator chinese;
    // The name is passed without a suffix; QTranslator::load also tries it with ".qm" appended.
    QVERIFY(english.load(languageDir() + "translator_enu"));
    QVERIFY(chinese.load(languageDir() + "translator_" + code));
    const QStringList keys = keysInSources();
    // Guards against a scan that finds no sources, which would otherwise pass with nothing to
    // check.
    QVERIFY(keys.size() > 100);
    // A tip the login page keeps empty in every language.
    const QStringList empty{"IDS_LOGIN_ACCOUNT_CHECK_TIP4"};
    QStringList missing;
    for (const QString &key : keys) {
        const QByteArray id = key.toLatin1();
        const QString text = chinese.translate("zephrola", id);
        // A key counts as missing when the Chinese text is empty or is the same as the English
        // text. Keys listed in empty are skipped.
        if (!empty.contains(key) && (text.isEmpty() || text == english.translate("zephrola", id)))
            missing << key;
    }
    // On failure, every missing key is printed, separated by spaces.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(' ')));
}

void TestLanguage::keyHelpInChinese()
{
    QTranslator chinese;
    QVERIFY(chinese.load(languageDir() + "translator_chs"));
    // A new CKSViewerKeys is built before and after the install, so each set of rows is read with
    // the translator that is then in place.
    const QVariantList english = CKSViewerKeys().helpRows();
    QCoreApplication::installTranslator(&chinese);
    const QVariantList translated = CKSViewerKeys().helpRows();
    // The translator is removed before any assertion. A failing check returns early, and that
    // would destroy the local translator while it was still installed.
    QCoreApplication::removeTranslator(&chinese);
    // Equal counts let the loop compare the rows pairwise; each translated text must be non-empty
    // and differ from its English row.
    QCOMPARE(translated.size(), english.size());
    for (int i = 0; i < english.size(); ++i) {
        const QString text = translated[i].toMap().value("text").toString();
        QVERIFY2(!text.isEmpty() && text != english[i].toMap().value("text").toString(), qPrintable(text));
    }
}

void TestLanguage::switchRetranslatesOpenPages()
{
    LvWindowFixture fixture;
    CKSTranslator *translator = CKSTranslator::instance();
    // Starts at language index 0, which the checks below show to be English, and reads the files
    // from the program's language folder.
    translator->InitialTranslator(QCoreApplication::instance(), languageDir(), 0);
    QCOMPARE(translator->GetLanguageCount(), 3);
    // A key the shortcut file binds to a viewer action: the key help shows the action's description.
    QVERIFY(LvTest::writeFile(Config::instance()->getShortcutFilePath(),
                              "<shortcuts><shortcut keys=\"Ctrl+K\" action=\"KeepImageSize\"/></shortcuts>\n"));
    CKSMainWindow *window = fixture.open();
    window->showKeysHelp();
    QQuickItem *header = LvWindowFixture::findIn(window->rootView()->rootObject(), "headerBar");
    QQuickItem *title = LvWindowFixture::findIn(fixture.pageRoot("KsKeysHelp.qml"), "keysHelpTitle");
    QVERIFY(header && title);
    QQuickItem *back = nullptr;
    // The browse page loads asynchronously, so the assignment inside QTRY_VERIFY is retried until
    // the back button exists.
    QTRY_VERIFY(back = LvWindowFixture::findIn(fixture.pageRoot(CKSMainWindow::kBrowseCtrl), "tool_back"));
    QQuickItem *language = LvWindowFixture::findIn(header, "languageButton");
    QQuickItem *rows = LvWindowFixture::findIn(fixture.pageRoot("KsKeysHelp.qml"), "keysHelpRows");
    QVERIFY(rows);
    // Scrolls the list to its end before collecting texts, so the last row, which holds the custom
    // binding, has been created and its text can be read.
    const auto shownRows = [rows] {
        QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        return LvWindowFixture::textsIn(rows);
    };
    // Establishes the English baseline before any switch.
    QTRY_VERIFY2(shownRows().contains("Setting Scale Mode: Keep Image Size"), qPrintable(shownRows().join('|')));
    QCOMPARE(title->property("text").toString(), QString("Keys"));
    QCOMPARE(back->property("label").toString(), QString("Back"));
    QCOMPARE(language->property("tip").toString(), QString("Language: English"));
    QString info;
    // The picture-information checks run only when a test data folder is configured.
    if (!LvTest::testDataDir().isEmpty()) {
        window->processArgument({LvTest::testDataDir() + "/exif/exif-samples/Nikon_D70.jpg"});
        QTRY_VERIFY(window->browseWidget()->getPicManager()->hasPicture());
        QVERIFY(window->getImageInfoText().startsWith("File name: Nikon_D70.jpg"));
    }

    // The header's control: the next language, on the open pages at once.
    QVERIFY(QMetaObject::invokeMethod(header, "nextLanguage"));
    // One press moves from index 0 to 1, and the choice is also stored in CKSAppSetting.
    QCOMPARE(translator->GetLanguage(), 1);
    QCOMPARE(CKSAppSetting::instance()->getLanguageIndex(), 1);
    QCOMPARE(title->property("text").toString(), QString::fromUtf8("快捷键"));
    // Compared with the translator's own string for the key, and the next check confirms it is no
    // longer the English label.
    QCOMPARE(back->property("label").toString(), translator->getString("IDS_EDIT_BACK"));
    QVERIFY(back->property("label").toString() != QString("Back"));
    QCOMPARE(language->property("tip").toString(), QString::fromUtf8("语言: 简体中文"));
    // The window's key help list must be re-translated too, both at its first entry and at the
    // custom binding at its end.
    const QVariantList help = window->getKeyHelp();
    QCOMPARE(help.first().toMap().value("text").toString(), QString::fromUtf8("上一张图片"));
    QCOMPARE(help.last().toMap().value("text").toString(), QString::fromUtf8("设置缩放模式: 保持图片原始尺寸"));
    QTRY_VERIFY2(shownRows().contains(QString::fromUtf8("设置缩放模式: 保持图片原始尺寸")),
                 qPrintable(shownRows().join('|')));
    // The picture information text built before the switch is rebuilt in the new language.
    if (!LvTest::testDataDir().isEmpty())
        QVERIFY2(window->getImageInfoText().startsWith(QString::fromUtf8("文件名")),
                 qPrintable(window->getImageInfoText()));

    // A second press reaches index 2, and a third wraps around to 0, restoring the English texts
    // on every open page.
    QVERIFY(QMetaObject::invokeMethod(header, "nextLanguage"));
    QCOMPARE(translator->GetLanguage(), 2);
    QCOMPARE(title->property("text").toString(), QString::fromUtf8("快速鍵"));
    QVERIFY(QMetaObject::invokeMethod(header, "nextLanguage"));
    QCOMPARE(translator->GetLanguage(), 0);
    QCOMPARE(title->property("text").toString(), QString("Keys"));
    QCOMPARE(back->property("label").toString(), QString("Back"));
    QTRY_VERIFY(shownRows().contains("Setting Scale Mode: Keep Image Size"));
}

// QTEST_MAIN creates the application object and runs the private slots in declaration order.
QTEST_MAIN(TestLanguage)
#include "test_language.moc"
