/*
 * Tests CLosslessTurn and CJpegMarkers on copies of third-party pictures, with jpegtran, exiftool
 * and Qt's image readers as references. init gives each test an empty QTemporaryDir, and copy puts
 * the picture there with owner-only permissions. saveLossless either rewrites a JPEG by moving its
 * blocks and returns Saved, or leaves the file as it was and returns NeedsReencode, after which
 * saveReencoded writes a turned copy through a new encoding. Results are judged by decoding with
 * or without the orientation tag applied, comparing pixels, and reading tags back through
 * exiftool.
 */
#include <QImageReader>
#include <QProcess>
#include <QtTest>
#include <turbojpeg.h>

#include "lvtestfixture.h"
#include "viewer/cjpegmarkers.h"
#include "viewer/closslessturn.h"
#include "viewer/exifreader.h"

// Saving a turned picture: the lossless JPEG move against jpegtran's, the
// EXIF orientation folded in and reset, the markers kept, and the pictures
// whose edge blocks or format need a new encoding.
class TestLosslessTurn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void transformFor_data();
    void transformFor();
    void sameAsJpegtran_data();
    void sameAsJpegtran();
    void orientationFoldedIn_data();
    void orientationFoldedIn();
    void partialBlocksAskForEncoding_data();
    void partialBlocksAskForEncoding();
    void otherFormatsAreEncodedAgain();
    void orientationTagReset_data();
    void orientationTagReset();

private:
    QString copy(const QString &relative);
    static QImage decode(const QString &path, bool oriented);
    static QString exiftool(const QStringList &tags, const QString &file);
    static int maxDifference(const QImage &a, const QImage &b);

    // Root of the third-party pictures; every test path is relative to it.
    QString m_data;
    // Recreated in init, so files from one test never reach the next.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestLosslessTurn::initTestCase()
{
    m_data = LvTest::testDataDir();
    if (m_data.isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    // Both tools serve as references in most tests, so the whole case skips without them.
    if (QStandardPaths::findExecutable("jpegtran").isEmpty() || QStandardPaths::findExecutable("exiftool").isEmpty())
        QSKIP("jpegtran and exiftool are installed by scripts/deps.sh test");
    // The program's own readers, which apply every form of the orientation tag.
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
}

void TestLosslessTurn::init()
{
    m_dir.reset(new QTemporaryDir);
}

// Returns an empty string on failure, which callers check with QVERIFY. The old target is removed
// first because QFile::copy does not overwrite. Owner-only permissions let sameAsJpegtran check
// that the save keeps them.
QString TestLosslessTurn::copy(const QString &relative)
{
    const QString to = m_dir->filePath(QFileInfo(relative).fileName());
    QFile::remove(to);
    if (!QFile::copy(m_data + "/" + relative, to) || !QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner))
        return QString();
    return to;
}

// With oriented true the tag is applied, as the viewer shows the picture; with false the stored
// pixels come back. RGB32 gives every reader's output the same format, so images compare as equal
// or not on their pixels alone.
QImage TestLosslessTurn::decode(const QString &path, bool oriented)
{
    QImageReader reader(path);
    reader.setAutoTransform(oriented);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// -s3 prints bare values and -n numeric ones, so an orientation reads "1" rather than a
// description. An empty string comes back if the tool produces no output within 30 seconds.
QString TestLosslessTurn::exiftool(const QStringList &tags, const QString &file)
{
    QProcess tool;
    tool.start("exiftool", QStringList{"-s3", "-n"} + tags + QStringList{file});
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// Largest single-channel difference over all pixels, ignoring alpha; for example (10,20,30)
// against (13,20,25) gives 5. Different sizes return 256, above any channel difference from 0 to
// 255, so every threshold fails.
int TestLosslessTurn::maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading scan lines as QRgb relies on decode having produced RGB32.
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, qAbs(qRed(p[x]) - qRed(q[x])), qAbs(qGreen(p[x]) - qGreen(q[x])),
                              qAbs(qBlue(p[x]) - qBlue(q[x]))});
        }
    }
    return worst;
}

// The EXIF orientation (1 normal, 2 to 8 mirrors and turns) and the view's turn in degrees combine
// into one turbojpeg transform. For example, tag 6 needs 90° clockwise to display, so a further
// -90 cancels it to TJXOP_NONE, and tag 8 (270°) plus 90 also gives TJXOP_NONE.
void TestLosslessTurn::transformFor_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("turn");
    QTest::addColumn<int>("transform");
    QTest::newRow("nothing") << 1 << 0 << int(TJXOP_NONE);
    QTest::newRow("clockwise") << 1 << 90 << int(TJXOP_ROT90);
    QTest::newRow("anticlockwise") << 1 << -90 << int(TJXOP_ROT270);
    QTest::newRow("half") << 1 << 180 << int(TJXOP_ROT180);
    QTest::newRow("full circle") << 1 << 360 << int(TJXOP_NONE);
    // Orientation 0 is treated as the normal orientation 1.
    QTest::newRow("unknown orientation") << 0 << 90 << int(TJXOP_ROT90);
    QTest::newRow("rotate 90 tag") << 6 << 0 << int(TJXOP_ROT90);
    QTest::newRow("rotate 90 tag turned back") << 6 << -90 << int(TJXOP_NONE);
    QTest::newRow("rotate 90 tag turned on") << 6 << 90 << int(TJXOP_ROT180);
    QTest::newRow("rotate 270 tag turned on") << 8 << 90 << int(TJXOP_NONE);
    // Tag 2 is a horizontal mirror; mirroring and then turning 90° clockwise is the transverse.
    QTest::newRow("mirror then turn") << 2 << 90 << int(TJXOP_TRANSVERSE);
    QTest::newRow("transpose tag") << 5 << 0 << int(TJXOP_TRANSPOSE);
    QTest::newRow("transverse tag") << 7 << 0 << int(TJXOP_TRANSVERSE);
    QTest::newRow("flip vertical then turn") << 4 << 90 << int(TJXOP_TRANSPOSE);
    QTest::newRow("half tag turned half") << 3 << 180 << int(TJXOP_NONE);
}

void TestLosslessTurn::transformFor()
{
    QFETCH(int, orientation);
    QFETCH(int, turn);
    QFETCH(int, transform);
    QCOMPARE(CLosslessTurn::transformFor(orientation, turn), transform);
}

// The turn is given both in the program's signed degrees and as jpegtran's -rotate argument, where
// -90 becomes 270.
void TestLosslessTurn::sameAsJpegtran_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("turn");
    QTest::addColumn<QString>("jpegtranTurn");
    QTest::newRow("GPS photo clockwise") << "exif/exif-samples-gps/DSCN0010.jpg" << 90 << "90";
    QTest::newRow("ICC profile anticlockwise") << "jpeg/pillow/xmp_test.jpg" << -90 << "270";
    QTest::newRow("ICC profile half") << "jpeg/wide-gamut/R2020-sRGB-color-bars.jpg" << 180 << "180";
}

// The same blocks as jpegtran moves them (compared as decoded pixels), with
// EXIF and ICC profile kept.
void TestLosslessTurn::sameAsJpegtran()
{
    QFETCH(QString, file);
    QFETCH(int, turn);
    QFETCH(QString, jpegtranTurn);
    const QString path = copy(file);
    QVERIFY(!path.isEmpty());
    const QString reference = m_dir->filePath("jpegtran.jpg");
    // "-copy all" keeps every marker, so the reference carries the same metadata as the picture.
    QCOMPARE(QProcess::execute("jpegtran", {"-rotate", jpegtranTurn, "-copy", "all", "-outfile", reference, path}), 0);
    const QStringList kept{"-Make", "-Model", "-DateTimeOriginal", "-GPSLatitude", "-ProfileDescription"};
    const QString before = exiftool(kept, path);

    QCOMPARE(CLosslessTurn::saveLossless(path, turn, true), CLosslessTurn::Saved);
    const QImage ours = decode(path, false);
    QVERIFY(!ours.isNull());
    // Both are decoded without the tag, so the stored blocks are compared, and moved blocks must
    // match exactly.
    QCOMPARE(ours, decode(reference, false));
    QCOMPARE(exiftool(kept, path), before);
    // Guards against the comparison above passing on two empty results.
    QVERIFY(!before.isEmpty());
    // Replaced through a save file that keeps the owner-only permissions.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // None of the group or other bits may be set after the save.
    QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
}

void TestLosslessTurn::orientationFoldedIn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("turn");
    // Each of tags 2 to 8 with turns 0, 90 and -90 gives 21 rows.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        for (int turn : {0, 90, -90}) {
            const QString file = QString("exif/orientation-pillow/hopper_orientation_%1.jpg").arg(orientation);
            QTest::addRow("tag %d turn %d", orientation, turn) << file << turn;
        }
    }
    // A turn that undoes the tag moves no block but still resets the tag; the comment stays.
    QTest::newRow("comment, tag undone") << "jpeg/gdk-pixbuf/bug143608-comment.jpg" << -90;
}

// What the view showed (the tag applied, then the turn) is what the file now
// holds, with the tag saying "normal".
void TestLosslessTurn::orientationFoldedIn()
{
    QFETCH(QString, file);
    QFETCH(int, turn);
    const QString path = copy(file);
    QVERIFY(!path.isEmpty());
    // What the view showed: the tag applied by the reader, then the turn, positive being clockwise
    // in Qt's downward y coordinates.
    const QImage shown = decode(path, true).transformed(QTransform().rotate(turn));
    const QString comment = exiftool({"-Comment"}, path);
    QCOMPARE(CLosslessTurn::saveLossless(path, turn, true), CLosslessTurn::Saved);
    // With -n, "1" is the normal orientation.
    QCOMPARE(exiftool({"-Orientation"}, path), QString("1"));
    QCOMPARE(exiftool({"-Comment"}, path), comment);
    // Chroma upsampling rounds a little differently once the blocks have moved.
    const QImage saved = decode(path, false);
    QVERIFY2(
        maxDifference(saved, shown) <= 6,
        qPrintable(QString("the saved picture differs from the one shown by %1").arg(maxDifference(saved, shown))));
}

void TestLosslessTurn::partialBlocksAskForEncoding_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("turn");
    // 100 × 66 in 8 × 8 blocks: the bottom row of blocks is cut.
    QTest::newRow("height not whole blocks") << "exif/exif-samples/Nikon_D70.jpg" << 90;
    // 640 × 428 in 16 × 8 blocks, tagged "rotate 90": the view's half turn needs both edges whole.
    QTest::newRow("tagged, turned on") << "jpeg/gdk-pixbuf/bug143608-comment.jpg" << 90;
}

// Refused rather than trimmed: the file is untouched until the user agrees
// to a new encoding, which keeps every pixel, the metadata and the comment.
void TestLosslessTurn::partialBlocksAskForEncoding()
{
    QFETCH(QString, file);
    QFETCH(int, turn);
    const QString path = copy(file);
    QVERIFY(!path.isEmpty());
    const QByteArray original = LvTest::readFile(path);
    const QImage shown = decode(path, true).transformed(QTransform().rotate(turn));
    const QStringList kept{"-Make", "-Model", "-Comment", "-ProfileDescription"};
    const QString before = exiftool(kept, path);
    // A turn the blocks cannot follow whole is refused, and the file stays byte for byte as it
    // was.
    QCOMPARE(CLosslessTurn::saveLossless(path, turn, true), CLosslessTurn::NeedsReencode);
    QCOMPARE(LvTest::readFile(path), original);

    ExifReader exif;
    // The file's quality is read so that the new encoding can use it.
    QVERIFY(exif.readJpegInfo(path));
    QVERIFY(CLosslessTurn::saveReencoded(path, turn, true, exif.getQuality()));
    const QImage saved = decode(path, false);
    QCOMPARE(saved.size(), shown.size());
    // A threshold of 64 allows for the loss of a second JPEG encoding while still catching a wrong
    // turn or mirror.
    QVERIFY2(maxDifference(saved, shown) < 64, "the encoded picture is not the one shown");
    QCOMPARE(exiftool(kept, path), before);
    QCOMPARE(exiftool({"-Orientation"}, path), QString("1"));
}

void TestLosslessTurn::otherFormatsAreEncodedAgain()
{
    // A PNG always gets NeedsReencode, and saveReencoded is passed a quality of -1.
    const QString path = copy("png/pngsuite/basn2c08.png");
    QVERIFY(!path.isEmpty());
    const QImage shown = decode(path, true).transformed(QTransform().rotate(90));
    QCOMPARE(CLosslessTurn::saveLossless(path, 90, true), CLosslessTurn::NeedsReencode);
    QVERIFY(CLosslessTurn::saveReencoded(path, 90, true, -1));
    QCOMPARE(QImageReader(path).format(), QByteArray("png"));
    // PNG is lossless, so the saved pixels must equal the shown ones exactly.
    QCOMPARE(decode(path, false), shown);
}

void TestLosslessTurn::orientationTagReset_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("reset");
    // Both EXIF byte orders are covered, since the tag's value is read and written in the file's
    // own order.
    QTest::newRow("Motorola byte order") << "exif/exiftool/Pentax.jpg" << true;
    QTest::newRow("Intel byte order") << "exif/orientation-pillow/hopper_orientation_6.jpg" << true;
    QTest::newRow("no EXIF") << "jpeg/jpeg-decoder/rgb.jpg" << false;
    QTest::newRow("not a JPEG") << "png/pngsuite/basn2c08.png" << false;
}

void TestLosslessTurn::orientationTagReset()
{
    QFETCH(QString, file);
    QFETCH(bool, reset);
    QByteArray bytes = LvTest::readFile(m_data + "/" + file);
    // resetOrientation edits the bytes in place; the unchanged size shows the value is overwritten
    // rather than removed.
    const int size = bytes.size();
    QCOMPARE(CJpegMarkers::resetOrientation(bytes), reset);
    QCOMPARE(bytes.size(), size);
    // False for a JPEG without EXIF and for a file that is not a JPEG; then nothing is written.
    if (!reset)
        return;
    const QString path = m_dir->filePath("reset.jpg");
    QVERIFY(LvTest::writeFile(path, bytes));
    QCOMPARE(exiftool({"-Orientation"}, path), QString("1"));
    // The same make as the untouched file shows that the rest of the EXIF still reads.
    QCOMPARE(exiftool({"-Make"}, path), exiftool({"-Make"}, m_data + "/" + file));
}

QTEST_MAIN(TestLosslessTurn)
#include "test_losslessturn.moc"
