#include "czephrolaarchive.h"

#include <QImageReader>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSaveFile>
#include <quazip.h>
#include <quazipfile.h>

#include "shell/cksprivatefiles.h"

namespace {

const QString kPreviewEntry = QStringLiteral("preview_01.jpg");
// A preview is a screen-sized JPEG; anything larger is a damaged or hostile archive.
const qint64 kMaxPreviewBytes = 256LL * 1024 * 1024;
// And its picture no larger than an 8K screen, whatever its header claims.
const qint64 kMaxPreviewPixels = 8192LL * 8192;

// One extraction at a time: they all write the same fixed name.
QRecursiveMutex &extractionMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// Copies the archive's current entry into out; false on a read error, a
// checksum mismatch or an entry beyond the size limit.
bool copyEntry(QuaZip &zip, QSaveFile &out)
{
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly) || entry.usize() > kMaxPreviewBytes)
        return false;
    char buffer[64 * 1024];
    qint64 total = 0;
    for (;;) {
        const qint64 n = entry.read(buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        total += n;
        if (total > kMaxPreviewBytes || out.write(buffer, n) != n)
            return false;
    }
    entry.close();
    return entry.getZipError() == UNZ_OK;
}

} // namespace

QString CZephrolaArchive::extractPreview(const QString &documentPath, const QString &folder)
{
    QMutexLocker locker(&extractionMutex());
    QuaZip zip(documentPath);
    if (!zip.open(QuaZip::mdUnzip))
        return QString();
    // Only the entry of that exact name is taken, and it is written under the
    // same fixed name: no name from the archive ever becomes a path.
    if (!zip.setCurrentFile(kPreviewEntry, QuaZip::csSensitive))
        return QString();

    if (!CKSPrivateFiles::makeFolder(folder))
        return QString();
    QSaveFile out(folder + kPreviewEntry);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    if (!copyEntry(zip, out)) {
        out.cancelWriting();
        return QString();
    }
    return out.commit() ? out.fileName() : QString();
}

QImage CZephrolaArchive::readPreview(const QString &documentPath, const QString &folder, const QSize &fitInto)
{
    QMutexLocker locker(&extractionMutex());
    const QString preview = extractPreview(documentPath, folder);
    if (preview.isEmpty())
        return {};
    QImageReader reader(preview);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPreviewPixels)
        return {};
    if (fitInto.isValid())
        reader.setScaledSize(size.scaled(fitInto, Qt::KeepAspectRatio));
    return reader.read();
}
