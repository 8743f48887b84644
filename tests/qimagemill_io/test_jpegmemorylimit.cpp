// The JPEG reader when libjpeg's memory manager runs out: the reader is built
// into this test with the machine's memory stood in for (the handler hands it
// to libjpeg as its limit), so a small figure makes the decoder fail midway.
// A failed read gives back everything it took at once, while its reader
// lives on (also run in the AddressSanitizer build, leaks checked).

#include <QBuffer>
#include <QFile>
#include <QtTest>
#include <malloc.h>

#include "formattarget.h"
#include "lvjpeghandler.h"
#include "lvtestfixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count: its allocator replaces the C library's.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

qint64 g_memoryBytes = 0;

qint64 heapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

bool readWith(QIODevice *device, QImage *image)
{
    LvJpegHandler handler;
    handler.setDevice(device);
    return handler.read(image);
}

} // namespace

// The machine as the decoders see it: the pictures themselves fit, and
// libjpeg is handed g_memoryBytes as its limit.
qint64 physicalMemoryBytes()
{
    return g_memoryBytes;
}

bool fitsInMemory(qint64 bytes)
{
    return bytes >= 0;
}

class TestJpegMemoryLimit : public QObject
{
    Q_OBJECT

private slots:
    void failedReadGivesMemoryBack_data();
    void failedReadGivesMemoryBack();
};

void TestJpegMemoryLimit::failedReadGivesMemoryBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fromFile");
    // Progressive files keep every coefficient: libjpeg asks for them all at the start.
    QTest::newRow("progressive, from memory") << "jpeg/pillow/icc_profile_big.jpg" << false;
    QTest::newRow("progressive, from a file") << "exif/exif-samples/32-lens_data.jpeg" << true;
}

void TestJpegMemoryLimit::failedReadGivesMemoryBack()
{
    QFETCH(QString, file);
    QFETCH(bool, fromFile);
    if (LvTest::testDataDir().isEmpty())
        QSKIP("no test pictures on this machine");
    const QString path = LvTest::testDataDir() + "/" + file;
    QByteArray bytes = LvTest::readFile(path);
    // Once with room, for what the colour library sets up once a process.
    g_memoryBytes = 1LL << 30;
    QBuffer warmUp(&bytes);
    QVERIFY(warmUp.open(QIODevice::ReadOnly));
    QImage whole;
    QVERIFY(readWith(&warmUp, &whole));
    whole = QImage();

    QBuffer buffer(&bytes);
    QFile disk(path);
    QIODevice *device = fromFile ? static_cast<QIODevice *>(&disk) : &buffer;
    QVERIFY(device->open(QIODevice::ReadOnly));
    // Less than the coefficients take.
    g_memoryBytes = 64 * 1024;
    LvJpegHandler handler;
    handler.setDevice(device);
    QVERIFY(handler.option(QImageIOHandler::Size).toSize().isValid());
    const qint64 before = heapInUse();
    {
        QImage image;
        QVERIFY(!handler.read(&image));
    }
    const qint64 after = heapInUse();
    QVERIFY2(after <= before, qPrintable(QString("%1 bytes still held").arg(after - before)));
}

QTEST_GUILESS_MAIN(TestJpegMemoryLimit)
#include "test_jpegmemorylimit.moc"
