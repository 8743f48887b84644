#include "cthumbnailmaker.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLockFile>

#include "browsinglog.h"
#include "loading/cfilekinds.h"
#include "loading/cpdfplugin.h"
#include "loading/czephrolapreview.h"
#include "shell/cksprivatefiles.h"
#include "shell/kslog.h"

namespace {
constexpr int kHugeRawSide = 2048;
// The PNG writers take quality 90 as deflate level 1.
constexpr int kPngQuality = 90;

QSize fitThumb(const QSize &size)
{
    return size.scaled(CThumbnailMaker::kThumbSide, CThumbnailMaker::kThumbSide, Qt::KeepAspectRatio);
}
} // namespace

void CThumbnailMaker::make(QJsonObject &item, const QString &appDataPath, QImage *documentPage)
{
    QImage picture;
    const Outcome outcome = decode(item, appDataPath, &picture, documentPage);
    finish(item, outcome, picture);
}

CThumbnailMaker::Outcome CThumbnailMaker::decode(QJsonObject &item, const QString &appDataPath, QImage *picture,
                                                 QImage *documentPage)
{
    const QString path = item.value("imgfile").toString();
    try {
        *picture = readPicture(path, appDataPath, item);
        if (documentPage && isDocument(QFileInfo(path).suffix().toLower()))
            *documentPage = *picture;
        if (picture->width() * qint64(picture->height()) > kSmallPicture)
            *picture = picture->scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (picture->isNull())
            return Outcome::Unreadable;
        if (CFileKinds::isRawExtension(QFileInfo(path).suffix().toLower())) {
            const Qt::TransformationMode mode = picture->width() > kHugeRawSide || picture->height() > kHugeRawSide
                                                    ? Qt::FastTransformation
                                                    : Qt::SmoothTransformation;
            *picture = picture->height() < picture->width() ? picture->scaledToWidth(kThumbSide, mode)
                                                            : picture->scaledToHeight(kThumbSide, mode);
        }
        return Outcome::Made;
    } catch (...) {
        return Outcome::Failed;
    }
}

void CThumbnailMaker::finish(QJsonObject &item, Outcome outcome, const QImage &picture)
{
    const QString path = item.value("imgfile").toString();
    if (outcome == Outcome::Failed) {
        KSLog::write("Software exception, can't process the file: " + path);
        return;
    }
    if (outcome == Outcome::Unreadable) {
        KSLog::write("Image object is null, can't process the file: " + path);
        return;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Fast deflate: thumbnails are small and made by the thousand.
        picture.save(&buffer, "PNG", kPngQuality);
        item["imgdata"] = QString::fromLatin1(png.toBase64());
        item["checked"] = true;
}

QImage CThumbnailMaker::readPicture(const QString &path, const QString &appDataPath, QJsonObject &item)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (isDocument(suffix))
        return readDocumentPage(path, suffix, appDataPath);

    QImageReader reader(path);
    if (suffix == "eps") {
        // The EPS plug-in takes commands through the scaled size.
        reader.setScaledSize(QSize(3, 72));
        reader.read();
        reader.setScaledSize(QSize(4, 1));
        reader.read();
        reader.setScaledSize(QSize(5, 0));
    } else if (suffix == "zpd" || suffix == "zpt" || suffix == "aid" || suffix == "ait") {
        return CZephrolaPreview::readPreview(path, appDataPath + QStringLiteral("tmp/"), QSize(kThumbSide, kThumbSide));
    } else if (CFileKinds::isRawExtension(suffix)) {
        // The RAW plug-in answers (1, 1) with the embedded preview.
        reader.setScaledSize(QSize(1, 1));
    } else {
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        item["w"] = size.width();
        item["h"] = size.height();
        const qint64 pixels = size.width() * qint64(size.height());
        // Only JPEG decodes at a reduced size; a reader that offers a scaled size
        // otherwise scales after the whole picture is made.
        const QByteArray format = reader.format();
        if (pixels > kMaxFullDecodePixels && format != "jpeg" && format != "jpg" && !format.startsWith("svg")) {
            qCDebug(lcBrowsing).noquote() << "too large to decode for a thumbnail:" << path;
            return {};
        }
        if (pixels > kSmallPicture)
            reader.setScaledSize(fitThumb(size));
    }

    if (suffix == "psd") {
        // The PSD reader's cue to hand out the embedded thumbnail.
        QImage target(8, 8, QImage::Format_ARGB32);
        target.setText("thumbnail", "yes");
        if (!reader.read(&target) || target.isNull()) {
            qCDebug(lcBrowsing) << "FATAL ERROR ---------------------------------------";
            return {};
        }
        return target.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    return reader.read();
}

QImage CThumbnailMaker::readDocumentPage(const QString &path, const QString &suffix, const QString &appDataPath)
{
    if (suffix == "pdf")
        return readFirstPage(path, appDataPath);

    // An AI file is read as PDF: rendered from a copy with that extension.
    const QString folder = appDataPath + QStringLiteral("tmp");
    const QFileInfo info(path);
    const QString copy = QStringLiteral("%1/%2.%3").arg(folder, info.baseName(), QStringLiteral("pdf"));
    // The copy's name comes from the base name, and the workers of two listings
    // are separate processes: a lock file keeps them from sharing one copy (the
    // lock of a worker that was killed holding it is stale at once).
    const bool haveFolder = CKSPrivateFiles::makeFolder(folder);
    QLockFile lock(copy + QStringLiteral(".lock"));
    // A copy that fails (also one kept by the viewer under that name) is left
    // alone: it is not ours to render or delete.
    if (!haveFolder || !lock.lock() || !QFile::copy(path, copy)) {
        qCDebug(lcBrowsing).noquote() << "copy ai file falied: " + path;
        return {};
    }
    CKSPrivateFiles::protectFile(copy);
    const QImage page = readFirstPage(copy, appDataPath);
    QFile::remove(copy);
    return page;
}

QImage CThumbnailMaker::readFirstPage(const QString &pdfPath, const QString &appDataPath)
{
    const QImage page = CPdfPlugin::getIndexImg(pdfPath, 0, appDataPath);
    return page.isNull() ? page : page.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
