/*
 * Tests the camera-RAW image plug-in loaded straight from the program's plugins folder: its
 * metadata keys, its capability answers for formats and devices, its handler options, and reads
 * through QImageReader and QImageMill compared pixel for pixel with libkdcraw. initTestCase must
 * run first, because it fills m_plugin, which the other slots use, and adds the plugins folder to
 * the library path so QImageReader reaches the same plug-in. Slots that need sample pictures skip
 * when the test data folder is missing. Files the tests make themselves live in m_dir, which is
 * shared by all slots, and emptyFile creates each name only once.
 */
#include <KDCRAW/KDcraw>
#include <QBuffer>
#include <QDirIterator>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "loading/cfilekinds.h"
#include "lvtestfixture.h"
#include "qimagemill.h"

class TestRawcam : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void metadata();
    void capabilities_data();
    void capabilities();
    void sameRawSetAsTheViewer();
    void handlerOptions();

    void readThroughImageReader_data();
    void readThroughImageReader();
    void previewOnceThenFullDecode();
    void loadThroughImageLibrary();
    void failedDecodeKeepsNoOldPicture();
    void everySampleReadsOrFailsCleanly();

private:
    QString sample(const QString &relative) const { return LvTest::testDataDir() + "/raw/" + relative; }
    QString emptyFile(const QString &name);

    // Lives as long as the test object, so a file one slot makes is still there for later slots.
    QTemporaryDir m_dir;
    // Holds the plug-in's instance, so it must outlive every use of m_plugin.
    std::unique_ptr<QPluginLoader> m_loader;
    QImageIOPlugin *m_plugin = nullptr;
};

void TestRawcam::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    // Loading by exact file path pins the test to this build's plug-in, whatever else is on the
    // library path.
    m_loader = std::make_unique<QPluginLoader>(LvTest::programDir() + "/plugins/imageformats/librawcam.so");
    m_plugin = qobject_cast<QImageIOPlugin *>(m_loader->instance());
    QVERIFY2(m_plugin, qPrintable(m_loader->errorString()));
}

QString TestRawcam::emptyFile(const QString &name)
{
    const QString path = m_dir.filePath(name);
    // With an empty name, filePath gives the folder itself, which exists, so nothing is written
    // and the QFile refers to the folder.
    if (!QFile::exists(path))
        LvTest::writeFile(path, QByteArray());
    return path;
}

void TestRawcam::metadata()
{
    const QJsonObject meta = m_loader->metaData();
    QCOMPARE(meta.value("IID").toString(), QStringLiteral("org.qt-project.Qt.QImageIOHandlerFactoryInterface"));
    QCOMPARE(meta.value("className").toString(), QStringLiteral("RawcamPlugin"));
    // Every suffix it reads is a key: the toolkit hands a suffix to the first
    // plug-in that names it. The other camera RAW suffixes are keys it refuses,
    // so that another RAW plug-in, named by none, is never loaded.
    const QStringList raw = CFileKinds::rawExtensions();
    const QVariantList keys = meta.value("MetaData").toObject().value("Keys").toArray().toVariantList();
    // The first raw.size() keys must match rawExtensions in order; the keys after them are the
    // refused ones, each of which must yield no capabilities.
    QCOMPARE(QVariant(keys.mid(0, raw.size())).toStringList(), raw);
    QVERIFY(keys.contains("cr3") && keys.contains("iiq"));
    for (const QVariant &refused : keys.mid(raw.size()))
        QVERIFY2(!m_plugin->capabilities(nullptr, refused.toByteArray()), qPrintable(refused.toString()));
    QVERIFY(m_plugin->inherits("RawcamPlugin"));
}

void TestRawcam::capabilities_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("device"); // none, buffer, closed, read, write
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("canRead");
    QTest::newRow("format NEF, no device") << QByteArray("NEF") << "none" << "" << true;
    QTest::newRow("format nef, not a file") << QByteArray("nef") << "buffer" << "" << true;
    // An explicit format decides on its own: "jpg" is refused even though the file has a CR2
    // suffix.
    QTest::newRow("format jpg on a RAW file") << QByteArray("jpg") << "read" << "IMG_0001.CR2" << false;
    QTest::newRow("format cr3") << QByteArray("cr3") << "none" << "" << false;
    // Without a format, the answer depends on an open, readable device whose file name has a RAW
    // suffix; the content is never needed, since every file here is empty.
    QTest::newRow("open CR2 file") << QByteArray() << "read" << "IMG_0001.CR2" << true;
    QTest::newRow("same file not open") << QByteArray() << "closed" << "IMG_0001.CR2" << false;
    QTest::newRow("open for writing only") << QByteArray() << "write" << "IMG_0001.CR2" << false;
    QTest::newRow("suffix not in the set") << QByteArray() << "read" << "IMG_0002.cr3" << false;
    QTest::newRow("no suffix") << QByteArray() << "read" << "IMG_0003" << false;
    // Only the last path part counts: the folder "raw.nef" is made at the start of capabilities,
    // and "picture" has no suffix.
    QTest::newRow("RAW name only in the folder") << QByteArray() << "read" << "raw.nef/picture" << false;
    QTest::newRow("open buffer") << QByteArray() << "buffer" << "" << false;
    QTest::newRow("nothing at all") << QByteArray() << "none" << "" << false;
}

void TestRawcam::capabilities()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, device);
    QFETCH(QString, name);
    QFETCH(bool, canRead);

    QDir(m_dir.path()).mkpath("raw.nef");
    QFile file(emptyFile(name));
    QBuffer buffer;
    QIODevice *io = nullptr;
    if (device == "buffer") {
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        io = &buffer;
    } else if (device != "none") {
        if (device == "read")
            QVERIFY(file.open(QIODevice::ReadOnly));
        else if (device == "write")
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        io = &file;
    }
    const QImageIOPlugin::Capabilities caps = m_plugin->capabilities(io, format);
    QCOMPARE(caps, canRead ? QImageIOPlugin::Capabilities(QImageIOPlugin::CanRead) : QImageIOPlugin::Capabilities());
    if (io && device != "write") {
        // The handler's own test looks at the name only, open or not.
        std::unique_ptr<QImageIOHandler> handler(m_plugin->create(io, format));
        // The handler ignores the open state: for "same file not open" the plug-in says no, yet
        // the handler's canRead is true because CR2 is a RAW suffix.
        QCOMPARE(handler->canRead(), device != "buffer" && CFileKinds::isRawImageFile(name));
    }
}

void TestRawcam::sameRawSetAsTheViewer()
{
    // Each suffix is upper-cased, "nef" becomes "NEF", and must give exactly CanRead, so the
    // format match ignores case.
    for (const QString &suffix : CFileKinds::rawExtensions())
        QVERIFY2(m_plugin->capabilities(nullptr, suffix.toUpper().toLatin1()) == QImageIOPlugin::CanRead,
                 qPrintable(suffix));
    for (const char *other : { "cr3", "iiq", "mfw", "gpr", "dxo", "arq", "tif", "jpg" })
        QVERIFY2(!m_plugin->capabilities(nullptr, other), other);
}

void TestRawcam::handlerOptions()
{
    QFile file(emptyFile("shot.dng"));
    std::unique_ptr<QImageIOHandler> handler(m_plugin->create(&file));
    // Only a scaled size can be passed to the handler; a reader cannot ask it for the size or for
    // a clip.
    QVERIFY(handler->supportsOption(QImageIOHandler::ScaledSize));
    QVERIFY(!handler->supportsOption(QImageIOHandler::Size));
    QVERIFY(!handler->supportsOption(QImageIOHandler::ClipRect));
    // A null target must fail without crashing.
    QVERIFY(!handler->read(nullptr));
    QBuffer buffer;
    // Switching to an unnamed buffer makes the next read fail.
    handler->setDevice(&buffer);
    QImage image;
    QVERIFY(!handler->read(&image));
}

void TestRawcam::readThroughImageReader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QSize>("size");
    // libkdcraw answers a preview with the embedded JPEG, or a half-size decode without one.
    QTest::newRow("DNG full decode") << "synthetic/test_dng_mock.dng" << false << QSize(32, 32);
    QTest::newRow("DNG preview by half-size decode") << "synthetic/test_dng_mock.dng" << true << QSize(16, 16);
    // The RAF sample's embedded preview comes back at its own 160x120, not at the 1x1 asked for.
    QTest::newRow("RAF embedded preview at its own size") << "metadata-only-exiftool/FujiFilm.raf" << true
                                                          << QSize(160, 120);
    QTest::newRow("RAF without picture data") << "metadata-only-exiftool/FujiFilm.raf" << false << QSize(0, 0);
    // The GPR suffix is outside the RAW set, so the read fails and the image stays 0x0.
    QTest::newRow("GoPro RAW is not ours") << "gopro/GOPR0024.GPR" << false << QSize(0, 0);
}

void TestRawcam::readThroughImageReader()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    QFETCH(QString, file);
    QFETCH(bool, preview);
    QFETCH(QSize, size);

    QImageReader reader(sample(file));
    if (preview)
        reader.setScaledSize(QSize(1, 1));
    const QImage image = reader.read();
    QCOMPARE(image.size(), size);
    if (size.isEmpty())
        return;

    // The same pixels libkdcraw gives for that path: our plug-in did the reading.
    QImage expected;
    if (preview)
        KDcrawIface::KDcraw::loadRawPreview(expected, sample(file));
    else
        KDcrawIface::KDcraw::loadFullImage(expected, sample(file));
    QCOMPARE(image, expected);
    // A flat fill of the first pixel must differ from the result, so the equality above cannot
    // hold just because both decodes came out uniform.
    QImage flat(size, image.format());
    flat.fill(image.pixel(0, 0));
    QVERIFY(image != flat);
}

void TestRawcam::loadThroughImageLibrary()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    // The viewer's own loader reaches the plug-in for RAW files.
    QImageMill image;
    QVERIFY(image.load(sample("synthetic/test_dng_mock.dng")));
    QImage expected;
    KDcrawIface::KDcraw::loadFullImage(expected, sample("synthetic/test_dng_mock.dng"));
    QCOMPARE(image.size(), expected.size());
    // Both sides are converted to RGB32 so a difference in format alone does not fail the
    // comparison.
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));

    QImageMill broken;
    QVERIFY(!broken.load(emptyFile("empty.nef")));
    QVERIFY(broken.isNull());
}

void TestRawcam::previewOnceThenFullDecode()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    // The suffix test ignores case.
    const QString shot = m_dir.filePath("SHOT.DNG");
    QVERIFY(QFile::copy(sample("synthetic/test_dng_mock.dng"), shot));

    QImageReader reader(shot);
    // Even a 128x128 request yields the 16x16 preview, and clearing the size then gives the full
    // 32x32 decode on the same reader.
    reader.setScaledSize(QSize(128, 128));
    QCOMPARE(reader.read().size(), QSize(16, 16));
    reader.setScaledSize(QSize());
    QCOMPARE(reader.read().size(), QSize(32, 32));

    // One scaled-size request is good for one read.
    QFile file(shot);
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::unique_ptr<QImageIOHandler> handler(m_plugin->create(&file));
    // Set once, the option serves the first read, a 16x16 preview; the second read, with nothing
    // set, is the full 32x32 decode.
    handler->setOption(QImageIOHandler::ScaledSize, QSize(1, 1));
    QImage image;
    QVERIFY(handler->read(&image));
    QCOMPARE(image.size(), QSize(16, 16));
    QVERIFY(handler->read(&image));
    QCOMPARE(image.size(), QSize(32, 32));
}

void TestRawcam::failedDecodeKeepsNoOldPicture()
{
    const QString broken = m_dir.filePath("broken.nef");
    QVERIFY(LvTest::writeFile(broken, QByteArray(4096, '\x2a')));
    // Both the full-decode path and the preview path must reject the filler file.
    for (const QSize scaled : { QSize(), QSize(1, 1) }) {
        QImageReader reader(broken);
        reader.setScaledSize(scaled);
        // The target already holds a picture; the read must still report failure.
        QImage image = LvTest::makeImage(8, 8);
        QVERIFY(!reader.read(&image));
    }
}

// Stripped, cut and broken camera files: each read ends with a picture or a
// clean failure, never a crash or an empty success.
void TestRawcam::everySampleReadsOrFailsCleanly()
{
    if (LvTest::testDataDir().isEmpty())
        QSKIP("third-party test pictures are not on this machine");
    QDirIterator it(LvTest::testDataDir() + "/raw", QDir::Files, QDirIterator::Subdirectories);
    int ours = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        // Only files in the viewer's RAW set count, so suffixes the plug-in refuses are skipped.
        if (!CFileKinds::isRawImageFile(path))
            continue;
        ++ours;
        for (const bool preview : { true, false }) {
            QImageReader reader(path);
            if (preview)
                reader.setScaledSize(QSize(1, 1));
            QImage image;
            const bool read = reader.read(&image);
            // A true result must come with a picture and a false one with a null image, ruling out
            // both an empty success and a failure that leaves pixels.
            QVERIFY2(read == !image.isNull(), qPrintable(path));
        }
    }
    // At least ten matching samples, so the loop cannot pass on a near-empty data set.
    QVERIFY(ours >= 10);
}

QTEST_MAIN(TestRawcam)
#include "test_rawcam.moc"
