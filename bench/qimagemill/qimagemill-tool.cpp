// Runs one library operation on a picture file, for whole-process timing
// beside vips and ImageMagick:
//   qimagemill-tool scale IN OUT WIDTH [smooth|fast]
//   qimagemill-tool thumb IN OUT SIZE         (fits into SIZE x SIZE, smooth)
//   qimagemill-tool rotate IN OUT ANGLE
//   qimagemill-tool mirror IN OUT h|v|hv
// The phases' times go to standard error.

#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>
#include <cstdio>
#include <cstring>

#include "qimagemill.h"

namespace {

int usage()
{
    // Returns 2, so a usage error is told apart from a failed read, operation or write (1).
    fprintf(stderr, "usage: qimagemill-tool scale IN OUT WIDTH [smooth|fast]\n"
                    "       qimagemill-tool thumb IN OUT SIZE\n"
                    "       qimagemill-tool rotate IN OUT ANGLE\n"
                    "       qimagemill-tool mirror IN OUT h|v|hv\n");
    return 2;
}

bool readNumber(const char *text, double &value)
{
    bool ok = false;
    // Non-numbers give false; the mirror command's "h", "v" or "hv" relies on that and checks its
    // own text.
    value = QString::fromLocal8Bit(text).toDouble(&ok);
    return ok;
}

// Image writers read pixels through QImage, which a big image does not have.
QImage toPlain(const QImageMill &image)
{
    // A non-big result already has a QImage; only big images are copied row by row.
    if (!image.isBigImage())
        return image.toImage();
    QImage plain(image.size(), image.format());
    // A failed allocation returns the null image, and the writer then reports the error.
    if (plain.isNull())
        return plain;
    for (int y = 0; y < image.height(); ++y)
        memcpy(plain.scanLine(y), image.scanLineEx(y), size_t(plain.bytesPerLine()));
    // Keeps the palette for indexed formats; for 32-bit formats the table is empty.
    plain.setColorTable(image.colorTable());
    return plain;
}

} // namespace

int main(int argc, char **argv)
{
    // Every command takes at least IN, OUT and one argument.
    if (argc < 5)
        return usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    const QString input = QString::fromLocal8Bit(argv[2]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    double number = 0;
    const bool numeric = readNumber(argv[4], number);

    QElapsedTimer timer;
    timer.start();
    QImageReader reader(input);
    // Pixels are used as stored; an orientation tag is not applied, so the timing covers only the
    // decode.
    reader.setAutoTransform(false);
    QImage decoded;
    if (!reader.read(&decoded)) {
        fprintf(stderr, "cannot read %s: %s\n", argv[2], qPrintable(reader.errorString()));
        return 1;
    }
    // These two formats are converted to ARGB32 before the library gets them; the conversion
    // counts as load time.
    if (decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32_Premultiplied)
        decoded = decoded.convertToFormat(QImage::Format_ARGB32);
    const QImageMill source(decoded);
    // restart returns the elapsed time and starts again, splitting load, operation and save.
    const qint64 loadMs = timer.restart();

    QImageMill result;
    // A width below 1 would give an empty size; int truncates, so 1.9 becomes 1.
    if (command == QLatin1String("scale") && numeric && number >= 1) {
        const bool fast = argc > 5 && QLatin1String(argv[5]) == QLatin1String("fast");
        const int width = int(number);
        // Keeps the aspect: 6000 x 4000 at width 1500 gives 4000 * 1500 / 6000 = 1000; qint64
        // keeps the product from overflowing, and qMax keeps a very wide picture at least one row
        // high.
        const int height = qMax(1, int(qint64(source.height()) * width / source.width()));
        result = source.scaledEx(QSize(width, height), Qt::IgnoreAspectRatio,
                                 fast ? Qt::FastTransformation : Qt::SmoothTransformation);
    } else if (command == QLatin1String("thumb") && numeric && number >= 1) {
        // Fits inside a SIZE x SIZE square, keeping the aspect.
        result = source.scaledEx(QSize(int(number), int(number)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else if (command == QLatin1String("rotate") && numeric) {
        result = source.rotated(number, 0);
    } else if (command == QLatin1String("mirror")) {
        const QString axes = QString::fromLocal8Bit(argv[4]);
        if (axes != QLatin1String("h") && axes != QLatin1String("v") && axes != QLatin1String("hv"))
            return usage();
        // "hv" contains both letters, so it mirrors on both axes.
        result = source.mirrored(axes.contains(QLatin1Char('h')), axes.contains(QLatin1Char('v')));
    } else {
        return usage();
    }
    const qint64 operationMs = timer.restart();
    if (result.isNull()) {
        fprintf(stderr, "operation failed\n");
        return 1;
    }

    QImageWriter writer(output);
    // The writer picks the file format from OUT's suffix.
    if (!writer.write(toPlain(result))) {
        fprintf(stderr, "cannot write %s: %s\n", argv[3], qPrintable(writer.errorString()));
        return 1;
    }
    // elapsed here is the save time, measured since the last restart.
    fprintf(stderr, "load %lld ms, %s %lld ms, save %lld ms\n", loadMs, argv[1], operationMs, timer.elapsed());
    return 0;
}
