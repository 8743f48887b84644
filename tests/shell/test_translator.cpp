#include "shell/ckstranslator.h"

#include "lvtestfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

QString programLanguageDir()
{
    return LvTest::programDir() + "/language/";
}

// The identifiers of the English source file, which carries every text of the program.
QStringList sourceIds()
{
    QFile file(QStringLiteral(LV_LANGUAGE_SOURCE_DIR "translator_enu.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("source"))
            ids << xml.readElementText();
    }
    return ids;
}

// Restores the default locale a test changed.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void languageForLocale_data();
    void languageForLocale();
    void unsetLanguageFollowsLocale_data();
    void unsetLanguageFollowsLocale();
    void defaultWithoutFile();
    void onlySimplifiedChinesePresent();
    void allLanguagesShipped();
    void missingFileKeepsPreviousTranslation();
    void probingDoesNotLeakAnotherLanguage();
    void switchingLanguageRetranslates();
    void everyTextIsTranslated_data();
    void everyTextIsTranslated();

private:
    QString languageDirWith(const QString &name, const QStringList &codes);

    LvTestEnvironment m_env;
};

QString TestTranslator::languageDirWith(const QString &name, const QStringList &codes)
{
    const QString dir = m_env.path(name) + "/";
    for (const QString &code : codes) {
        const QString file = "translator_" + code + ".qm";
        if (!LvTest::writeFile(dir + file, LvTest::readFile(programLanguageDir() + file)))
            return QString();
    }
    QDir().mkpath(dir);
    return dir;
}

void TestTranslator::languageForLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("language");
    QTest::newRow("Chinese, China") << QLocale(QLocale::Chinese, QLocale::China) << 1;
    QTest::newRow("Chinese, Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << 2;
    QTest::newRow("Chinese, Hong Kong") << QLocale(QLocale::Chinese, QLocale::HongKong) << 2;
    QTest::newRow("English, US") << QLocale(QLocale::English, QLocale::UnitedStates) << 0;
    QTest::newRow("German, Germany") << QLocale(QLocale::German, QLocale::Germany) << 0;
    QTest::newRow("C") << QLocale::c() << 0;
}

void TestTranslator::languageForLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(int, language);
    QCOMPARE(CKSTranslator::languageForLocale(locale), language);
}

void TestTranslator::unsetLanguageFollowsLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese, China") << QLocale(QLocale::Chinese, QLocale::China) << 1 << QStringLiteral("信息");
    QTest::newRow("Chinese, Taiwan") << QLocale(QLocale::Chinese, QLocale::Taiwan) << 2 << QStringLiteral("資訊");
    QTest::newRow("French, France") << QLocale(QLocale::French, QLocale::France) << 0 << QStringLiteral("Information");
}

void TestTranslator::unsetLanguageFollowsLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(int, language);
    QFETCH(QString, title);
    LocaleGuard guard(locale);
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), -1);
    QCOMPARE(translator.GetOSLanguage(), language);
    QCOMPARE(translator.GetLanguage(), language);
    QCOMPARE(translator.getString("IDS_MSGBOX_INFO_TITLE", "Information"), title);
}

void TestTranslator::defaultWithoutFile()
{
    CKSTranslator uninitialised;
    QCOMPARE(uninitialised.getString("IDS_MSGBOX_INFO_TITLE", "Information"), QStringLiteral("Information"));
    QCOMPARE(uninitialised.GetLanguageCount(), 0);

    CKSTranslator empty;
    empty.InitialTranslator(QCoreApplication::instance(), languageDirWith("nofiles", {}), 1);
    QCOMPARE(empty.GetLanguage(), 1);
    QCOMPARE(empty.GetLanguageCount(), 0);
    QCOMPARE(empty.GetLanguageByIndex(0), -1);
    QCOMPARE(empty.getString("IDS_MSGBOX_INFO_TITLE", "Information"), QStringLiteral("Information"));
    QCOMPARE(empty.getString("IDS_MSGBOX_INFO_TITLE"), QString());
}

void TestTranslator::onlySimplifiedChinesePresent()
{
    const QString dir = languageDirWith("chsonly", {"chs"});
    QVERIFY(!dir.isEmpty());
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), dir, 1);
    QCOMPARE(translator.GetLanguageCount(), 1);
    QCOMPARE(translator.GetLanguageByIndex(0), 1);
    QCOMPARE(translator.GetLanguageByIndex(1), -1);
    QCOMPARE(translator.GetLanguageByIndex(-1), -1);
    QCOMPARE(translator.getString("IDS_PROGRAM_IS_RUNNING", "x"), QStringLiteral("程序已在运行，请稍后再试"));
}

void TestTranslator::allLanguagesShipped()
{
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), 0);
    QCOMPARE(translator.GetLanguageCount(), 3);
    QCOMPARE(translator.GetLanguageByIndex(0), 0);
    QCOMPARE(translator.GetLanguageByIndex(2), 2);
    QCOMPARE(translator.GetLanguageByIndex(5), -1);
    // The English file carries the defaults, unknown keys fall back.
    QCOMPARE(translator.getString("IDS_PROGRAM_IS_RUNNING", "x"),
             QStringLiteral("The program is already running. Please try again later"));
    QCOMPARE(translator.getString("IDS_NOT_A_KEY", "fallback"), QStringLiteral("fallback"));
    QCOMPARE(translator.getString("IDS_MSGBOX_WARN_TITLE", ""), QString());
}

void TestTranslator::missingFileKeepsPreviousTranslation()
{
    const QString dir = languageDirWith("chsonly2", {"chs"});
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), dir, 1);
    translator.SetLanguage(2);
    QCOMPARE(translator.GetLanguage(), 2);
    QCOMPARE(translator.getString("IDS_BTN_CANCEL", "Cancel"), QStringLiteral("取消"));
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("删除"));
}

void TestTranslator::probingDoesNotLeakAnotherLanguage()
{
    // English chosen, its file missing: the texts are the defaults, not the
    // last Chinese file that was found while listing the languages.
    const QString dir = languageDirWith("noenglish", {"chs", "cht"});
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), dir, 0);
    QCOMPARE(translator.GetLanguageCount(), 2);
    QCOMPARE(translator.GetLanguageByIndex(0), 1);
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("Delete"));
}

void TestTranslator::switchingLanguageRetranslates()
{
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), 1);
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("删除"));
    translator.SetLanguage(2);
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("刪除"));
    translator.SetLanguage(0);
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("Delete"));
    QCOMPARE(translator.getString("IDS_LUMIVUE_NAME", "Lumi Vue"), QStringLiteral("Lumi Vue"));
}

void TestTranslator::everyTextIsTranslated_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Simplified Chinese") << 1;
    QTest::newRow("Traditional Chinese") << 2;
}

void TestTranslator::everyTextIsTranslated()
{
    QFETCH(int, language);
    QStringList ids = sourceIds();
    QVERIFY(ids.size() > 70);
    QCOMPARE(ids.removeDuplicates(), 0);
    // Texts whose English default is empty.
    const QStringList emptyInEnglish = {"IDS_LOGIN_ACCOUNT_CHECK_TIP4", "IDS_MSGBOX_WARN_TITLE"};

    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), language);
    QCOMPARE(translator.GetLanguage(), language);
    for (const QString &id : ids) {
        QVERIFY2(id.startsWith(QLatin1String("IDS_")), qPrintable(id));
        const QString text = translator.getString(id, QString());
        const bool mayBeEmpty =
            id == QLatin1String("IDS_LOGIN_ACCOUNT_CHECK_TIP4") || (language == 0 && emptyInEnglish.contains(id));
        QVERIFY2(mayBeEmpty || !text.isEmpty(), qPrintable(id));
        if (language != 0 && !text.isEmpty())
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\\x{3400}-\\x{9FFF}]"))),
                     qPrintable(id + " " + text));
    }
}

QTEST_MAIN(TestTranslator)
#include "test_translator.moc"
