#include "cthumbnailmaker.h"

#include "loading/cfilekinds.h"
#include "loading/czephrolapreview.h"
#include "shell/kslog.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

namespace {
constexpr int kSmallPicture = 16384;
constexpr int kHugeRawSide = 2048;

// Zephrola previews are extracted under one fixed name: one at a time.
QMutex &previewMutex()
{
    static QMutex mutex;
    return mutex;
}

QSize fitThumb(const QSize &size)
{
    return size.scaled(CThumbnailMaker::kThumbSide, CThumbnailMaker::kThumbSide, Qt::KeepAspectRatio);
}
} // namespace

void CThumbnailMaker::make(QJsonObject &item)
{
    const QString path = item.value("imgfile").toString();
    try {
        QImage picture = readPicture(path, item);
        if (picture.width() * qint64(picture.height()) > kSmallPicture)
            picture = picture.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (picture.isNull()) {
            KSLog::write("Image object is null, can't process the file: " + path);
            return;
        }
        if (CFileKinds::isRawExtension(QFileInfo(path).suffix().toLower())) {
            const Qt::TransformationMode mode = picture.width() > kHugeRawSide || picture.height() > kHugeRawSide
                                                    ? Qt::FastTransformation
                                                    : Qt::SmoothTransformation;
            picture = picture.height() < picture.width() ? picture.scaledToWidth(kThumbSide, mode)
                                                         : picture.scaledToHeight(kThumbSide, mode);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        item["imgdata"] = QString::fromLatin1(png.toBase64());
        item["checked"] = true;
    } catch (...) {
        KSLog::write("Software exception, can't process the file: " + path);
    }
}

QImage CThumbnailMaker::readPicture(const QString &path, QJsonObject &item)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "pdf" || suffix == "ai")
        return readDocumentPage(path);

    QImageReader reader(path);
    if (suffix == "eps") {
        // The EPS plug-in takes commands through the scaled size.
        reader.setScaledSize(QSize(3, 72));
        reader.read();
        reader.setScaledSize(QSize(4, 1));
        reader.read();
        reader.setScaledSize(QSize(5, 0));
    } else if (suffix == "zpd" || suffix == "zpt" || suffix == "aid" || suffix == "ait") {
        QMutexLocker locker(&previewMutex());
        const QString preview = CZephrolaPreview::extractPreview(path);
        if (preview.isEmpty())
            return {};
        QImageReader previewReader(preview);
        previewReader.setScaledSize(fitThumb(previewReader.size()));
        return previewReader.read();
    } else if (CFileKinds::isRawExtension(suffix)) {
        // The RAW plug-in answers (1, 1) with the embedded preview.
        reader.setScaledSize(QSize(1, 1));
    } else {
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        item["w"] = size.width();
        item["h"] = size.height();
        if (size.width() * qint64(size.height()) > kSmallPicture)
            reader.setScaledSize(fitThumb(size));
    }

    if (suffix == "psd") {
        // The PSD reader's cue to hand out the embedded thumbnail.
        QImage target(8, 8, QImage::Format_ARGB32);
        target.setText("thumbnail", "yes");
        if (!reader.read(&target) || target.isNull()) {
            qDebug() << "FATAL ERROR ---------------------------------------";
            return {};
        }
        return target.scaled(kThumbSide, kThumbSide, Qt::KeepAspectRatio, Qt::FastTransformation);
    }
    return reader.read();
}

QImage CThumbnailMaker::readDocumentPage(const QString &)
{
    // PDF and AI pages need the downloadable page plug-in, which the listing
    // does not load: such items keep their name tile.
    return {};
}
