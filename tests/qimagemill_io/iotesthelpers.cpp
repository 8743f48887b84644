/*
 * Supports image I/O tests: it prepares the program folder with plugins and colour profiles,
 * resolves test data paths, flattens big-storage images into QImage, measures per-channel
 * differences between images, and renders a file through the external convert tool for comparison.
 * An unavailable input, such as a missing data folder, a missing converter or a failed run, yields
 * an empty or null result rather than an error.
 */
#include "iotesthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

#include "lvtestfixture.h"

namespace IoTest {

void setUpProgramFolder()
{
    QCoreApplication::addLibraryPath(LvTest::programDir() + "/plugins");
    const QString from = LvTest::programDir() + "/share/color/icc/";
    const QString to = QCoreApplication::applicationDirPath() + "/share/color/icc/";
    QDir().mkpath(to);
    for (const QString &name : {QStringLiteral("cmyk.icm"), QStringLiteral("XYZ-D50-Identity-vorn-V4.icc")}) {
        // QFile::copy does not overwrite an existing file, so the old copy is removed first to
        // keep each profile current.
        QFile::remove(to + name);
        QFile::copy(from + name, to + name);
    }
}

QString testFile(const QString &relative)
{
    const QString dir = LvTest::testDataDir();
    // A missing test data folder gives an empty path rather than a relative one.
    return dir.isEmpty() ? QString() : dir + "/" + relative;
}

QImage plain(const QImageMill &image)
{
    if (!image.isBigImage())
        return image.toImage();
    QImage copy(image.size(), image.format());
    for (int y = 0; y < image.height(); ++y)
        memcpy(copy.scanLine(y), image.scanLineEx(y), size_t(qMin(copy.bytesPerLine(), image.bytesPerLine())));
    copy.setColorTable(image.colorTable());
    return copy;
}

int maxDifference(const QImage &a, const QImage &b)
{
    // 256 exceeds any channel difference, so mismatched sizes always read as worse than any real
    // comparison.
    if (a.size() != b.size())
        return 256;
    // Both sides are converted to ARGB32, so images of different formats compare channel by
    // channel over 4 bytes per pixel.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar *p = x.constScanLine(r);
        const uchar *q = y.constScanLine(r);
        for (int i = 0; i < x.width() * 4; ++i)
            worst = qMax(worst, std::abs(p[i] - q[i]));
    }
    return worst;
}

double meanDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const uchar *p = x.constScanLine(r);
        const uchar *q = y.constScanLine(r);
        for (int i = 0; i < x.width() * 4; ++i)
            sum += std::abs(p[i] - q[i]);
    }
    // The result is the average absolute difference per channel byte over all pixels.
    return sum / (double(x.width()) * x.height() * 4);
}

QImage magick(const QString &file, const QStringList &arguments)
{
    // Without convert on the search path the result is a null image.
    if (QStandardPaths::findExecutable("convert").isEmpty())
        return QImage();
    QProcess process;
    // Output is forced to 8-bit PNG on standard output and decoded in memory.
    process.start("convert", QStringList{file} + arguments + QStringList{"-depth", "8", "png:-"});
    // A run gets up to 60 seconds, and a timeout or a non-zero exit gives a null image.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "png");
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace IoTest
