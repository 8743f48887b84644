/*
 * Builds folders of generated pictures for the browsing benchmarks under the system temp directory
 * and reuses them on later runs. photoFolder and smallFolder each return at once when their folder
 * already holds a "done" file. Otherwise they write a few source images, copy them into numbered
 * files, delete the sources and write "done" last, so a build that stopped part way is built again
 * on the next call. pictureCount is part of the photo folder's name, so each count gets its own
 * folder.
 */
#include "benchfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace BenchFolders {

int pictureCount()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so unset,
    // zero, negative and unparsable values all fall back to 1000.
    const int count = qEnvironmentVariableIntValue("LV_BENCH_PICTURES");
    return count > 0 ? count : 1000;
}

QString scratch()
{
    // Static, so the path is built once per process; every folder below lives under it.
    static const QString dir = QDir::tempPath() + "/lumivue-bench-browsing";
    return dir;
}

// Each file is a copy of a few distinct pictures so that generating a
// thousand takes seconds, not minutes.
QString photoFolder()
{
    // The count is in the name: LV_BENCH_PICTURES=50 gives photos50, kept apart from photos1000.
    const QString folder = scratch() + QString("/photos%1").arg(pictureCount());
    if (QFileInfo::exists(folder + "/done"))
        return folder;
    QDir().mkpath(folder);
    QStringList sources;
    for (int variant = 0; variant < 4; ++variant) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 4000, 3000);
        // Hue moves by 80 per variant, so the four sources differ in colour and do not all encode
        // alike.
        gradient.setColorAt(0, QColor::fromHsv(variant * 80, 200, 230));
        gradient.setColorAt(1, QColor::fromHsv(variant * 80 + 40, 120, 40));
        painter.fillRect(image.rect(), gradient);
        // The positions wrap with modulo: i = 1 puts its rectangle at (3919, 2729), i = 2 at
        // (3838, 2458), scattering the 400 patches over the picture.
        for (int i = 0; i < 400; ++i)
            painter.fillRect((i * 7919) % 4000, (i * 104729) % 3000, 60, 40, QColor::fromHsv((i * 37) % 360, 255, 255));
        painter.end();
        const QString path = folder + QString("/source%1.jpg").arg(variant);
        image.save(path, "jpg", 90);
        sources << path;
    }
    // i % 4 cycles through the sources; names are padded to five digits (photo_00042.jpg), so name
    // order matches number order.
    for (int i = 0; i < pictureCount(); ++i)
        QFile::copy(sources.at(i % sources.size()), folder + QString("/photo_%1.jpg").arg(i, 5, 10, QChar('0')));
    for (const QString &source : sources)
        QFile::remove(source);
    QFile done(folder + "/done");
    // The marker stays empty; only its existence is checked above.
    done.open(QIODevice::WriteOnly);
    return folder;
}

QString smallFolder(int count)
{
    const QString folder = scratch() + QString("/small%1").arg(count);
    if (QFileInfo::exists(folder + "/done"))
        return folder;
    QDir().mkpath(folder);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(folder + "/source.png");
    // count = 3 gives p_00000.png to p_00002.png, all copies of one 64 x 48 picture.
    for (int i = 0; i < count; ++i)
        QFile::copy(folder + "/source.png", folder + QString("/p_%1.png").arg(i, 5, 10, QChar('0')));
    QFile::remove(folder + "/source.png");
    QFile done(folder + "/done");
    done.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace BenchFolders
