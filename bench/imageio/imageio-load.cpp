// Loads one picture and reports on standard output, for whole-process runs:
//   imageio-load mill|qt FILE [FIT_WIDTH] [X Y W H REFERENCE.png]...
//   imageio-load standin FILE FIT_WIDTH
// "mill" reads through QImageMill::load with our plug-ins first, as the
// program does; "qt" reads with the toolkit's own handlers only.
// Output: load_ms=… fit_ms=… big=0|1 width=… height=… crop_diff=…
// "standin" reads the picture reduced in the decoder to FIT_WIDTH, as the
// viewer's first view of a big picture, timing from the start of main the
// first rows the view could show and the whole reduced picture.
// Output: first_rows_ms=… standin_ms=… width=… height=… main_cpu_ms=… process_cpu_ms=…

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "qimagemill.h"

namespace {

int cropDifference(const QImageMill &image, const QRect &rect, const QString &referenceFile)
{
    const QImage reference = QImage(referenceFile).convertToFormat(QImage::Format_ARGB32);
    if (reference.size() != rect.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < rect.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.scanLineEx(rect.y() + y)) + rect.x();
        const QRgb *ref = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            worst = qMax(worst, qAbs(qRed(row[x]) - qRed(ref[x])));
            worst = qMax(worst, qAbs(qGreen(row[x]) - qGreen(ref[x])));
            worst = qMax(worst, qAbs(qBlue(row[x]) - qBlue(ref[x])));
        }
    }
    return worst;
}

double cpuMs(clockid_t clock)
{
    timespec t = {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct FirstRows
{
    QElapsedTimer *clock;
    qint64 firstMs = -1;
};

bool onRows(void *userData, int percent, void *)
{
    auto *first = static_cast<FirstRows *>(userData);
    if (percent >= 1 && first->firstMs < 0)
        first->firstMs = first->clock->elapsed();
    return true;
}

int loadStandIn(const QString &file, int fitWidth, QElapsedTimer &clock)
{
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/../bin/plugins");
    QImageReader reader(file);
    const QSize size = reader.size();
    if (size.isEmpty() || fitWidth <= 0)
        return 1;
    reader.setScaledSize(QSize(fitWidth, int(qint64(fitWidth) * size.height() / size.width())));
    FirstRows first{&clock};
    QImageMill reduced;
    reduced.setCallback(onRows, &first);
    if (!reader.read(&reduced))
        return 1;
    // Processor time of this thread and of the whole process: the rest went
    // to the second decoder, so the longer of the two is what two free cores need.
    printf("first_rows_ms=%lld standin_ms=%lld width=%d height=%d main_cpu_ms=%.0f process_cpu_ms=%.0f\n",
           static_cast<long long>(first.firstMs), static_cast<long long>(clock.elapsed()), reduced.width(),
           reduced.height(), cpuMs(CLOCK_THREAD_CPUTIME_ID), cpuMs(CLOCK_PROCESS_CPUTIME_ID));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: imageio-load mill|qt FILE [FIT_WIDTH] [X Y W H REFERENCE]...\n");
        return 2;
    }
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QElapsedTimer sinceStart;
    sinceStart.start();
    QCoreApplication app(argc, argv);
    if (qstrcmp(argv[1], "standin") == 0)
        return loadStandIn(QString::fromLocal8Bit(argv[2]), argc > 3 ? atoi(argv[3]) : 0, sinceStart);
    const bool mill = qstrcmp(argv[1], "mill") == 0;
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mill)
        QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/../bin/plugins");

    QElapsedTimer timer;
    timer.start();
    QImageMill image;
    bool ok = false;
    if (mill) {
        ok = image.load(file);
    } else {
        QImage plain;
        ok = QImageReader(file).read(&plain);
        image = plain;
    }
    const qint64 loadMs = timer.restart();
    if (!ok) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    qint64 fitMs = -1;
    if (argc > 3 && image.format() == QImage::Format_ARGB32) {
        const int fitWidth = atoi(argv[3]);
        QSize size(fitWidth, int(qint64(fitWidth) * image.height() / image.width()));
        QRect all;
        const QImageMill view = image.scaleCrop(size, all, Qt::SmoothTransformation);
        fitMs = view.isNull() ? -1 : timer.elapsed();
    }
    int cropDiff = 0;
    for (int i = 4; i + 4 < argc; i += 5) {
        const QRect rect(atoi(argv[i]), atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3]));
        cropDiff =
            qMax(cropDiff, image.format() == QImage::Format_ARGB32 ? cropDifference(image, rect, argv[i + 4]) : 256);
    }
    printf("load_ms=%lld fit_ms=%lld big=%d width=%d height=%d crop_diff=%d\n", static_cast<long long>(loadMs),
           static_cast<long long>(fitMs), image.isBigImage() ? 1 : 0, image.width(), image.height(), cropDiff);
    return 0;
}
