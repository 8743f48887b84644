/*
 * Checks CKSTranslator's choice of language, its getString lookups and the program's tr() texts
 * against the shipped .qm files and the .ts sources they come from. Helpers parse a .ts file into
 * TsMessage records with QXmlStreamReader. They split the getString keys (context kStringContext)
 * from the code's own contexts and reduce texts to their placeholders and edge punctuation for
 * comparison. Tests that need only some languages copy those .qm files into a fresh directory
 * through languageDirWith, and the rest read the program's language folder. Language numbers are 0
 * for English, 1 for Simplified Chinese and 2 for Traditional Chinese, as the data rows pair them
 * with the files enu, chs and cht.
 */
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>

#include "lvtestfixture.h"
#include "shell/ckstranslator.h"
#include "viewer/exifreader.h"
#include "viewer/imageinfo.h"

namespace {

QString programLanguageDir()
{
    // Ends in a slash, like the directories languageDirWith returns, so file names are appended
    // directly.
    return LvTest::programDir() + "/language/";
}

// One message of a translation source file.
struct TsMessage
{
    QString context;
    QString source;
    QString translation;
    // The translation element's type attribute; Qt Linguist sets it on unfinished or obsolete
    // entries, so empty means a finished entry.
    QString type;
};

QList<TsMessage> tsMessages(const QString &code)
{
    // LV_LANGUAGE_SOURCE_DIR must expand to a string literal, since it is joined to the next
    // literal at compile time; a file that will not open gives an empty list.
    QFile file(QStringLiteral(LV_LANGUAGE_SOURCE_DIR "translator_") + code + QStringLiteral(".ts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<TsMessage> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        // Only start tags matter; text, end tags and every other token are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            // A context's name element comes before its messages, so each message takes the
            // context name read last.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Opens a record that the following source and translation elements fill; the isEmpty
            // guards ignore such elements met before any message.
            messages.append({context, {}, {}, {}});
        } else if (xml.name() == QLatin1String("source") && !messages.isEmpty()) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !messages.isEmpty()) {
            // Read before readElementText, which moves the reader past the start tag these
            // attributes belong to.
            messages.last().type = xml.attributes().value(QLatin1String("type")).toString();
            messages.last().translation = xml.readElementText();
        }
    }
    return messages;
}

// The keys that CKSTranslator::getString looks up.
const char kStringContext[] = "zephrola";

// The identifiers of the English source file, which carries every text of the program.
QStringList sourceIds()
{
    QStringList ids;
    // Keeps file order and keeps duplicates, so the caller can count them.
    for (const TsMessage &message : tsMessages(QStringLiteral("enu"))) {
        if (message.context == QLatin1String(kStringContext))
            ids << message.source;
    }
    return ids;
}

// The program's own tr() texts: every context but the getString keys.
QList<TsMessage> codeMessages(const QString &code)
{
    QList<TsMessage> messages = tsMessages(code);
    // remove_if keeps the remaining messages in file order, which the index-by-index comparison
    // with English relies on.
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [](const TsMessage &m) { return m.context == QLatin1String(kStringContext); }),
                   messages.end());
    return messages;
}

QStringList placeholders(const QString &text)
{
    QStringList found;
    // Example: "%2 of %1, %1" gives %1, %1, %2 after sorting, so reordered placeholders still
    // compare equal while a dropped or extra one does not.
    auto it = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

// The spaces and ASCII punctuation a text starts and ends with, which joined
// pieces and labels rely on.
QString edges(const QString &text)
{
    // The class covers the space and each ASCII punctuation range, so any letter, digit or
    // non-ASCII mark ends the run; both expressions are built only once.
    static const QRegularExpression lead(QStringLiteral("^[ !-/:-@\\[-`{-~]*"));
    static const QRegularExpression trail(QStringLiteral("[ !-/:-@\\[-`{-~]*$"));
    // Example: "Size: " has no leading run and a trailing ": ", giving "|: "; the bar keeps a
    // leading run apart from a trailing one.
    return lead.match(text).captured() + QLatin1Char('|') + trail.match(text).captured();
}

// Restores the default locale a test changed.
class LocaleGuard
{
public:
    // m_old is initialised as a member before this body runs, so it holds the default that was in
    // force before the change.
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    // Restores on scope exit, even when a failed check returns early.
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
    void everyCodeTextIsTranslated_data();
    void everyCodeTextIsTranslated();
    void viewerTexts_data();
    void viewerTexts();

private:
    QString languageDirWith(const QString &name, const QStringList &codes);

    LvTestEnvironment m_env;
};

QString TestTranslator::languageDirWith(const QString &name, const QStringList &codes)
{
    const QString dir = m_env.path(name) + "/";
    for (const QString &code : codes) {
        const QString file = "translator_" + code + ".qm";
        // Copies each shipped .qm file named by code; a failed write gives an empty path, which
        // callers check.
        if (!LvTest::writeFile(dir + file, LvTest::readFile(programLanguageDir() + file)))
            return QString();
    }
    // Needed for an empty code list, where no file write has created the directory.
    QDir().mkpath(dir);
    return dir;
}

void TestTranslator::languageForLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("language");
    // Mainland China maps to 1, Taiwan and Hong Kong to 2, and other locales, C included, to 0.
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
    // -1 gives no language, so the translator takes the one for the default locale that guard set.
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), -1);
    QCOMPARE(translator.GetOSLanguage(), language);
    QCOMPARE(translator.GetLanguage(), language);
    // The title shows that the matching file was loaded, not only that its number was chosen.
    QCOMPARE(translator.getString("IDS_MSGBOX_INFO_TITLE", "Information"), title);
}

void TestTranslator::defaultWithoutFile()
{
    CKSTranslator uninitialised;
    // Before InitialTranslator no file is loaded and no language is counted, so the default comes
    // back.
    QCOMPARE(uninitialised.getString("IDS_MSGBOX_INFO_TITLE", "Information"), QStringLiteral("Information"));
    QCOMPARE(uninitialised.GetLanguageCount(), 0);

    CKSTranslator empty;
    // The directory exists but holds no files: the requested language 1 is kept though none is
    // counted, and index 0 is out of range.
    empty.InitialTranslator(QCoreApplication::instance(), languageDirWith("nofiles", {}), 1);
    QCOMPARE(empty.GetLanguage(), 1);
    QCOMPARE(empty.GetLanguageCount(), 0);
    QCOMPARE(empty.GetLanguageByIndex(0), -1);
    QCOMPARE(empty.getString("IDS_MSGBOX_INFO_TITLE", "Information"), QStringLiteral("Information"));
    // Without a default argument an unknown text comes back empty.
    QCOMPARE(empty.getString("IDS_MSGBOX_INFO_TITLE"), QString());
}

void TestTranslator::onlySimplifiedChinesePresent()
{
    const QString dir = languageDirWith("chsonly", {"chs"});
    QVERIFY(!dir.isEmpty());
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), dir, 1);
    QCOMPARE(translator.GetLanguageCount(), 1);
    // Indexes map to the language numbers of the files found; out-of-range indexes on either side
    // give -1.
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
    // A key missing from the file returns the caller's default.
    QCOMPARE(translator.getString("IDS_NOT_A_KEY", "fallback"), QStringLiteral("fallback"));
    // This key's English text is empty, so with an empty default the result is empty either way.
    QCOMPARE(translator.getString("IDS_MSGBOX_WARN_TITLE", ""), QString());
}

void TestTranslator::missingFileKeepsPreviousTranslation()
{
    const QString dir = languageDirWith("chsonly2", {"chs"});
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), dir, 1);
    // No cht file exists here: the number becomes 2 while the Simplified Chinese texts stay
    // loaded.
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
    // Only found files are listed, so without English the first entry is 1.
    QCOMPARE(translator.GetLanguageByIndex(0), 1);
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("Delete"));
}

void TestTranslator::switchingLanguageRetranslates()
{
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), 1);
    QCOMPARE(translator.getString("IDS_EDIT_DELETE", "Delete"), QStringLiteral("删除"));
    // Each switch replaces the loaded texts; the Traditional form of this word differs from the
    // Simplified one.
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
    // A floor on the count catches a .ts file that was not found or parsed to nothing.
    QVERIFY(ids.size() > 70);
    // removeDuplicates returns how many it dropped, so any repeated key fails here.
    QCOMPARE(ids.removeDuplicates(), 0);
    // Texts whose English default is empty.
    const QStringList emptyInEnglish = {"IDS_LOGIN_ACCOUNT_CHECK_TIP4", "IDS_MSGBOX_WARN_TITLE"};

    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), language);
    QCOMPARE(translator.GetLanguage(), language);
    for (const QString &id : ids) {
        QVERIFY2(id.startsWith(QLatin1String("IDS_")), qPrintable(id));
        const QString text = translator.getString(id, QString());
        // IDS_LOGIN_ACCOUNT_CHECK_TIP4 may be empty in every language, IDS_MSGBOX_WARN_TITLE only
        // in English.
        const bool mayBeEmpty =
            id == QLatin1String("IDS_LOGIN_ACCOUNT_CHECK_TIP4") || (language == 0 && emptyInEnglish.contains(id));
        QVERIFY2(mayBeEmpty || !text.isEmpty(), qPrintable(id));
        // A non-English text must hold an ideograph from U+3400 to U+9FFF, which catches English
        // left untranslated.
        if (language != 0 && !text.isEmpty())
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[\\x{3400}-\\x{9FFF}]"))),
                     qPrintable(id + " " + text));
    }
}

void TestTranslator::everyCodeTextIsTranslated_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("English") << 0 << QStringLiteral("enu");
    QTest::newRow("Simplified Chinese") << 1 << QStringLiteral("chs");
    QTest::newRow("Traditional Chinese") << 2 << QStringLiteral("cht");
}

void TestTranslator::everyCodeTextIsTranslated()
{
    QFETCH(int, language);
    QFETCH(QString, code);
    const QList<TsMessage> english = codeMessages(QStringLiteral("enu"));
    const QList<TsMessage> messages = codeMessages(code);
    // Both files must list the same messages in the same order, which the index comparisons below
    // assume.
    QVERIFY(english.size() > 100);
    QCOMPARE(messages.size(), english.size());

    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), language);
    QCOMPARE(translator.GetLanguage(), language);
    const QRegularExpression han(QStringLiteral("[\\x{3400}-\\x{9FFF}]"));
    // Three or more ASCII letters in a row count as a word needing translation; sources like "OK"
    // or "%1 x %2" pass without Chinese text.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    for (int i = 0; i < messages.size(); ++i) {
        const TsMessage &m = messages.at(i);
        const QString where = m.context + QLatin1Char(' ') + m.source + QLatin1String(" -> ") + m.translation;
        QCOMPARE(m.context, english.at(i).context);
        QCOMPARE(m.source, english.at(i).source);
        QVERIFY2(m.type.isEmpty(), qPrintable(where));
        QVERIFY2(!m.translation.isEmpty(), qPrintable(where));
        QVERIFY2(placeholders(m.translation) == placeholders(m.source), qPrintable(where));
        // Example: a source ending in ": " needs a translation that ends in the same ASCII colon
        // and space.
        QVERIFY2(edges(m.translation) == edges(m.source), qPrintable(where));
        if (language == 0)
            QCOMPARE(m.translation, m.source);
        else
            QVERIFY2(m.translation.contains(han) || !m.source.contains(word), qPrintable(where));
        // What a tr() call of that class gets from the installed translator.
        const QByteArray context = m.context.toUtf8();
        const QByteArray source = m.source.toUtf8();
        // Ties the compiled .qm to the .ts: tr() in that context must return the translation read
        // from the source file.
        QCOMPARE(QCoreApplication::translate(context.constData(), source.constData()), m.translation);
    }
}

void TestTranslator::viewerTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("daylight");
    QTest::addColumn<QString>("smallSize");
    QTest::addColumn<QString>("flash");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("exposure");
    QTest::addColumn<QString>("info");
    QTest::newRow("English") << 0 << QStringLiteral("daylight") << QStringLiteral("512 B")
                             << QStringLiteral("flash fired, auto, red-eye reduction mode, return light detected")
                             << QStringLiteral("North latitude 31d 14m 5s") << QStringLiteral("Exposure time: 1/250 s")
                             << QStringLiteral("Image format: png<br>Image size: 4 x 3 (4:3)");
    QTest::newRow("Simplified Chinese") << 1 << QStringLiteral("日光") << QStringLiteral("512 字节")
                                        << QStringLiteral("已闪光, 自动, 防红眼模式, 检测到回光")
                                        << QStringLiteral("北纬 31°14′5″") << QStringLiteral("曝光时间：1/250 秒")
                                        << QStringLiteral("图片格式：png<br>图片尺寸：4 x 3 (4:3)");
    QTest::newRow("Traditional Chinese") << 2 << QStringLiteral("日光") << QStringLiteral("512 位元組")
                                         << QStringLiteral("已閃光, 自動, 防紅眼模式, 偵測到回光")
                                         << QStringLiteral("北緯 31°14′5″") << QStringLiteral("曝光時間：1/250 秒")
                                         << QStringLiteral("圖片格式：png<br>圖片尺寸：4 x 3 (4:3)");
}

void TestTranslator::viewerTexts()
{
    QFETCH(int, language);
    QFETCH(QString, daylight);
    QFETCH(QString, smallSize);
    QFETCH(QString, flash);
    QFETCH(QString, latitude);
    QFETCH(QString, exposure);
    QFETCH(QString, info);
    CKSTranslator translator;
    translator.InitialTranslator(QCoreApplication::instance(), programLanguageDir(), language);
    QCOMPARE(translator.GetLanguage(), language);

    // The ImageInfo helpers use the installed translator, so each row's language changes their
    // words and units.
    QCOMPARE(ImageInfo::lightSourceWord(1), daylight);
    QCOMPARE(ImageInfo::fileSizeText(512), smallSize);
    // Megabyte sizes read alike in every language, with two decimals: 3 * 1048576 bytes gives 3.00
    // MB.
    QCOMPARE(ImageInfo::fileSizeText(3 * 1048576), QStringLiteral("3.00 MB"));
    // The expected text names each condition that 95 sets, joined by ", ".
    QCOMPARE(ImageInfo::flashText(95), flash);
    GpsCoordinate north;
    north.ref = QStringLiteral("N");
    north.degrees = 31;
    north.minutes = 14;
    north.seconds = 5;
    // English spells out the hemisphere and uses d, m and s; the Chinese rows use degree, minute
    // and second marks.
    QCOMPARE(ImageInfo::latitudeText(north), latitude);
    QCOMPARE(QCoreApplication::translate("ImageInfo", "Exposure time: 1/%1 s").arg(250), exposure);
    ExifReader exif;
    // A 4 x 3 image yields its size and the ratio 4:3, on a line joined to the format line by
    // <br>.
    QCOMPARE(ImageInfo::infoText(QString(), QImage(4, 3, QImage::Format_RGB32), QStringLiteral("png"), 1, exif), info);
}

QTEST_MAIN(TestTranslator)
#include "test_translator.moc"
