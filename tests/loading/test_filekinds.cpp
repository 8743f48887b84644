/*
 * Tests how the loader classifies files by name and how it takes the embedded preview out of
 * zephrola documents. The name checks are table-driven: each row gives a name and the answers
 * CFileKinds must return. The preview tests build zip archives at run time with QuaZip, some of
 * them altered afterwards, and check that CZephrolaPreview writes preview_01.jpg into its preview
 * folder only for a well-formed root entry and never above that folder. They also check that two
 * threads reading previews at once each get their own document's picture. initTestCase must run
 * first, since every path comes from the fixture's application data folder.
 */
#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>
#include <thread>

#include "loading/cfilekinds.h"
#include "loading/czephrolapreview.h"
#include "lvtestfixture.h"
#include "shell/cksappsetting.h"

namespace {

// Encodes a generated picture as JPEG in memory; the tests compare these bytes with the extracted
// file and its decoded size with width x height.
QByteArray jpegBytes(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    LvTest::makeImage(width, height, QImage::Format_RGB32).save(&buffer, "JPG");
    return bytes;
}

using Entries = QList<QPair<QString, QByteArray>>;

// Creates a new archive holding each entry under its name exactly as given, including names with
// folders or "..". It returns false when opening, a short write or closing fails, so a
// half-written archive is never used as a fixture.
bool writeZip(const QString &path, const Entries &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &entry : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first)) || file.write(entry.second) != entry.second.size())
            return false;
        file.close();
    }
    zip.close();
    // Errors while closing, such as failing to write the archive's central directory, show up only
    // here.
    return zip.getZipError() == ZIP_OK;
}

} // namespace

// QtTest runs each private slot as a test in declaration order; each _data slot fills the rows for
// the slot of the same name.
class TestFileKinds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void supportAndDrop_data();
    void supportAndDrop();
    void isRawImageFile_data();
    void isRawImageFile();
    void rawExtensionSet();
    void filterPatterns_data();
    void filterPatterns();
    void allSupportedCoversOpenableKinds();
    void readerFilters();

    void zephrolaPreview_data();
    void zephrolaPreview();
    void zephrolaPreviewFollowsTheDocument();
    void zephrolaPreviewOfGiantClaimIsRefused();
    void concurrentPreviewsKeepTheirDocument();

private:
    // Owns the temporary application data folder for the whole run; the extracted preview lands in
    // its tmp folder.
    std::unique_ptr<LvTestEnvironment> m_env;
};

void TestFileKinds::initTestCase()
{
    m_env = std::make_unique<LvTestEnvironment>();
    QVERIFY(m_env->isValid());
    // Every path the loader derives from the settings must fall inside the fixture's folder, not
    // the user's.
    QCOMPARE(CKSAppSetting::instance()->getAppDataPath(false), m_env->appDataPath());
}

void TestFileKinds::supportAndDrop_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("openable");
    QTest::addColumn<bool>("droppable");
    // Only the last extension counts, compared without regard to case; a name with no extension or
    // a bare dot matches nothing.
    QTest::newRow("upper-case JPG") << "IMG_0001.JPG" << true << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("part of an extension") << "a.jp" << false << false;
    QTest::newRow("one letter of .png") << "x.p" << false << false;
    QTest::newRow("no dot, a letter of the list") << "e" << false << false;
    QTest::newRow("a dot only") << "photo." << false << false;
    QTest::newRow("last extension counts") << "a.png.txt" << false << false;
    QTest::newRow("zip") << "a.zip" << false << false;
    // Editor files open but are refused from a drop, while zephrola documents are accepted both
    // ways.
    QTest::newRow("editor document") << "plan.zmd" << true << false;
    QTest::newRow("editor template") << "plan.ZMT" << true << false;
    QTest::newRow("zephrola document") << "plan.zpd" << true << true;
    QTest::newRow("starred RAW entry") << "shot.crw" << true << true;
    QTest::newRow("AVIF") << "a.avif" << true << true;
    QTest::newRow("HEIC") << "IMG_0001.HEIC" << true << true;
    QTest::newRow("HEIF") << "a.heif" << true << true;
    QTest::newRow("JPEG XL") << "a.jxl" << true << true;
    QTest::newRow("GIMP") << "a.xcf" << true << true;
    QTest::newRow("OpenEXR") << "a.exr" << true << true;
    QTest::newRow("QOI") << "a.qoi" << true << true;
}

void TestFileKinds::supportAndDrop()
{
    QFETCH(QString, name);
    QFETCH(bool, openable);
    QFETCH(bool, droppable);
    QCOMPARE(CFileKinds::supportFileFormat(name), openable);
    QCOMPARE(CFileKinds::isDroppable(name), droppable);
}

void TestFileKinds::isRawImageFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("raw");
    QTest::newRow("upper-case CR2") << "/photos/IMG_0001.CR2" << true;
    QTest::newRow("cr3 is openable but not RAW here") << "/photos/IMG_0001.cr3" << false;
    QTest::newRow("no dot") << "/photos/nef" << false;
    // The extension is taken after the last dot of the file name, not of the whole path, so a
    // dotted folder gives no extension.
    QTest::newRow("dot only in the folder") << "/photos/trip.nef/picture" << false;
    QTest::newRow("last dot counts") << "/photos/shot.dng.jpg" << false;
    QTest::newRow("four letters") << "clip.CINE" << true;
    QTest::newRow("digit first") << "frame.3fr" << true;
}

void TestFileKinds::isRawImageFile()
{
    QFETCH(QString, path);
    QFETCH(bool, raw);
    QCOMPARE(CFileKinds::isRawImageFile(path), raw);
}

void TestFileKinds::rawExtensionSet()
{
    const QStringList raw = CFileKinds::rawExtensions();
    // 38 entries and 38 distinct ones, so the list holds no duplicates; its first and last entries
    // are pinned too.
    QCOMPARE(raw.size(), 38);
    QCOMPARE(QSet<QString>(raw.begin(), raw.end()).size(), 38);
    QCOMPARE(raw.first(), QStringLiteral("bay"));
    QCOMPARE(raw.last(), QStringLiteral("srw"));
    QVERIFY(CFileKinds::isRawExtension("nef"));
    QVERIFY(!CFileKinds::isRawExtension("NEF")); // the caller lower-cases
    QVERIFY(!CFileKinds::isRawExtension(""));
    // Kinds the viewer opens that the RAW set leaves out: each must fail isRawExtension yet pass
    // supportFileFormat.
    for (const char *openableOnly : { "cr3", "iiq", "mfw", "gpr", "dxo", "arq" }) {
        QVERIFY2(!CFileKinds::isRawExtension(openableOnly), openableOnly);
        QVERIFY2(CFileKinds::supportFileFormat(QStringLiteral("x.") + openableOnly), openableOnly);
    }
}

void TestFileKinds::filterPatterns_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("patterns");
    QTest::newRow("all") << "all" << QStringList { "*.*" };
    QTest::newRow("jpg adds jpeg") << "jpg" << QStringList { "*.jpg", "*.jpeg" };
    // The word is lower-cased before the patterns are made, and some words bring in their other
    // spellings or related document kinds.
    QTest::newRow("tif adds tiff, lower-cased") << "TIF" << QStringList { "*.tif", "*.tiff" };
    QTest::newRow("brevik adds the documents")
        << "brevik" << QStringList { "*.brevik", "*.zpd", "*.zpt", "*.aid", "*.ait" };
    QTest::newRow("single kind") << "png" << QStringList { "*.png" };
}

void TestFileKinds::filterPatterns()
{
    QFETCH(QString, word);
    QFETCH(QStringList, patterns);
    QCOMPARE(CFileKinds::filterPatterns(word), patterns);
}

void TestFileKinds::allSupportedCoversOpenableKinds()
{
    const QStringList all = CFileKinds::filterPatterns("all_supported");
    // 55 patterns, all distinct; an empty word gives the same list as all_supported.
    QCOMPARE(all.size(), 55);
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 55);
    QCOMPARE(CFileKinds::filterPatterns(""), all);
    QVERIFY(all.contains("*.ai") && all.contains("*.pdf") && !all.contains("*.zmd"));
    // Every RAW kind the viewer opens is also listed in a folder, and so is
    // every kind read through the toolkit's plug-ins.
    const QStringList openable = CFileKinds::openableExtensions().split(' ', Qt::SkipEmptyParts);
    // Only entries of the form *.ext are checked; other words in the openable string are skipped.
    for (const QString &entry : openable) {
        if (entry.startsWith("*."))
            QVERIFY2(all.contains(entry), qPrintable(entry));
    }
    for (const char *extension : {"avif", "heic", "heif", "jxl", "xcf", "exr", "qoi"})
        QVERIFY2(all.contains(QStringLiteral("*.") + extension), extension);
}

void TestFileKinds::readerFilters()
{
    const QString formats = CFileKinds::readableFormatFilter();
    QVERIFY(formats.startsWith("*."));
    QVERIFY(formats.split(' ').contains("*.png"));
    // The open dialog offers the readable formats under Images and then a catch-all filter,
    // separated by ";;" as Qt's file dialogs expect.
    QCOMPARE(CFileKinds::openDialogFilter(), QString("Images (%1);;All Files (*)").arg(formats));
}

// Only a root entry named exactly preview_01.jpg is extracted; the other rows change the entry
// names, the archive or the file itself until extraction must fail.
void TestFileKinds::zephrolaPreview_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("extracted");
    QTest::newRow("preview among other entries") << "good" << true;
    QTest::newRow("no preview entry") << "missing" << false;
    QTest::newRow("preview only in a sub-folder") << "nested" << false;
    QTest::newRow("name differs in case") << "case" << false;
    QTest::newRow("not a zip archive") << "garbage" << false;
    QTest::newRow("archive cut short") << "truncated" << false;
    QTest::newRow("damaged entry data") << "damaged" << false;
    QTest::newRow("file does not exist") << "absent" << false;
}

void TestFileKinds::zephrolaPreview()
{
    QFETCH(QString, kind);
    QFETCH(bool, extracted);

    // Each row writes its own document, so a file from an earlier row can't be read by mistake.
    const QString document = m_env->path(kind + ".zpd");
    const QByteArray preview = jpegBytes(48, 32);
    const QByteArray other = "<document/>";
    Entries entries;
    // The good, truncated and damaged rows share the full entry list, which also holds a
    // ../escape.jpg entry that must never be written outside the preview folder.
    if (kind == "missing")
        entries = { { "document.xml", other } };
    else if (kind == "nested")
        entries = { { "pages/preview_01.jpg", preview } };
    else if (kind == "case")
        entries = { { "PREVIEW_01.JPG", preview } };
    else
        entries = { { "preview_01.jpg", preview }, { "../escape.jpg", preview }, { "document.xml", other } };

    // garbage writes 4096 bytes with no zip structure; absent writes nothing at all.
    if (kind == "garbage") {
        QVERIFY(LvTest::writeFile(document, QByteArray(4096, 'x')));
    } else if (kind != "absent") {
        QVERIFY(writeZip(document, entries));
        QByteArray bytes = LvTest::readFile(document);
        if (kind == "truncated")
            bytes.truncate(bytes.size() / 2);
        if (kind == "damaged") {
            // The first entry's data follows its 30-byte local header, name and extra field.
            const int nameLength = uchar(bytes[26]) | uchar(bytes[27]) << 8;
            // The name and extra-field lengths are 16-bit little-endian values at offsets 26 and
            // 28 of the local header, as the zip format lays them out.
            const int extraLength = uchar(bytes[28]) | uchar(bytes[29]) << 8;
            // For preview_01.jpg (14 bytes) with an empty extra field, the data starts at 30 + 14
            // = 44.
            const int data = 30 + nameLength + extraLength;
            // Flips 32 bytes of the entry's contents, from data + 8 to data + 40, so the header
            // and name still parse and only the stored data is wrong.
            for (int i = data + 8; i < data + 40; ++i)
                bytes[i] = char(bytes[i] ^ 0x5a);
        }
        QVERIFY(LvTest::writeFile(document, bytes));
    }

    // Removes a preview left by an earlier row, so a stale file can't pass for a fresh extraction.
    QFile::remove(CZephrolaPreview::previewFolder() + "preview_01.jpg");
    const QString path = CZephrolaPreview::extractPreview(document);
    QCOMPARE(!path.isEmpty(), extracted);
    // The ../escape.jpg entry would land one level above the preview folder, in the application
    // data folder itself; it must not be there.
    QVERIFY(!QFile::exists(m_env->appDataPath() + "escape.jpg"));
    if (!extracted) {
        QVERIFY(!QFile::exists(CZephrolaPreview::previewFolder() + "preview_01.jpg"));
        return;
    }
    // The preview goes under the one fixed name in the tmp folder of the application data folder,
    // with its bytes unchanged.
    QCOMPARE(path, m_env->appDataPath() + "tmp/preview_01.jpg");
    QCOMPARE(LvTest::readFile(path), preview);
    QCOMPARE(QImage(path).size(), QSize(48, 32));
}

// Every extraction writes the same file name, so each call must overwrite it with the current
// document's preview; reading the first document again shows the second one's file did not stick.
void TestFileKinds::zephrolaPreviewFollowsTheDocument()
{
    const QString first = m_env->path("first.zpt");
    const QString second = m_env->path("second.zpd");
    QVERIFY(writeZip(first, { { "preview_01.jpg", jpegBytes(20, 10) } }));
    QVERIFY(writeZip(second, { { "preview_01.jpg", jpegBytes(10, 30) } }));
    QCOMPARE(QImage(CZephrolaPreview::extractPreview(first)).size(), QSize(20, 10));
    QCOMPARE(QImage(CZephrolaPreview::extractPreview(second)).size(), QSize(10, 30));
    QCOMPARE(QImage(CZephrolaPreview::extractPreview(first)).size(), QSize(20, 10));
}

void TestFileKinds::zephrolaPreviewOfGiantClaimIsRefused()
{
    // A preview of a few hundred bytes whose header claims 64250 x 64250 pixels.
    QByteArray preview = jpegBytes(16, 16);
    // Finds the baseline start-of-frame marker; after its two-byte length and one-byte precision,
    // the height and width start at frame + 5.
    const int frame = preview.indexOf(QByteArray("\xFF\xC0", 2));
    QVERIFY(frame > 0);
    preview.replace(frame + 5, 4, QByteArray("\xFA\xFA\xFA\xFA", 4));
    const QString document = m_env->path("giant.zpd");
    QVERIFY(writeZip(document, {{"preview_01.jpg", preview}}));
    // The archive itself is well formed, so extraction succeeds; only decoding is refused, with or
    // without a requested size.
    QVERIFY(!CZephrolaPreview::extractPreview(document).isEmpty());
    QVERIFY(CZephrolaPreview::readPreview(document, QSize(64, 64)).isNull());
    QVERIFY(CZephrolaPreview::readPreview(document).isNull());
}

// The viewer and the folder listing read previews at the same time: each gets
// its own document's picture although both go through the one fixed name.
void TestFileKinds::concurrentPreviewsKeepTheirDocument()
{
    const QString first = m_env->path("wide.zpt");
    const QString second = m_env->path("tall.zpd");
    QVERIFY(writeZip(first, { { "preview_01.jpg", jpegBytes(20, 10) } }));
    QVERIFY(writeZip(second, { { "preview_01.jpg", jpegBytes(10, 30) } }));
    // Counts the mismatches from both threads; it is atomic because both threads add to it.
    std::atomic<int> wrong{0};
    const auto readMany = [&wrong](const QString &document, const QSize &expected) {
        for (int i = 0; i < 40; ++i)
            wrong += CZephrolaPreview::readPreview(document).size() == expected ? 0 : 1;
    };
    // The second thread reads the tall document while this one reads the wide one, 40 times each.
    std::thread other(readMany, second, QSize(10, 30));
    readMany(first, QSize(20, 10));
    other.join();
    QCOMPARE(wrong.load(), 0);
    // A requested size scales the picture to fit inside it and keeps its aspect: 10 x 30 into 6 x
    // 6 gives 2 x 6.
    QCOMPARE(CZephrolaPreview::readPreview(second, QSize(6, 6)).size(), QSize(2, 6));
}

QTEST_MAIN(TestFileKinds)
#include "test_filekinds.moc"
