/*
 * Serves pictures to QML pages under the "CodeImg" scheme. requestImage hands the id to
 * imageForId, which decodes an inline Base64 PNG by itself and asks the process-wide
 * ICodeImageSource set by setSource for every other id. It reports the unscaled size and then
 * scales to the requested size, keeping the aspect ratio. imageForSource lets C++ resolve either a
 * CodeImg address or a plain file path by the same rules.
 */
#include "ccodeimageprovider.h"

#include <QImageReader>
#include <QUrlQuery>

#include "icodeimagesource.h"

const char *const CCodeImageProvider::kName = "CodeImg";
const char *const CCodeImageProvider::kUrlPrefix = "image://CodeImg/";
ICodeImageSource *CCodeImageProvider::s_source = nullptr;

namespace {
// Everything after the first '?' is the query; an id without a '?' yields an empty query, so every
// lookup in it returns an empty value.
QUrlQuery queryOf(const QString &id)
{
    const int mark = id.indexOf('?');
    return QUrlQuery(mark < 0 ? QString() : id.mid(mark + 1));
}

QImage decodeBase64Png(const QUrlQuery &query)
{
    // Base64 may carry '+', which a URL query would read as a blank.
    const QByteArray data = query.queryItemValue("data", QUrl::FullyDecoded).replace(' ', '+').toLatin1();
    QImage image;
    image.loadFromData(QByteArray::fromBase64(data), "PNG");
    return image;
}
} // namespace

CCodeImageProvider::CCodeImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

void CCodeImageProvider::setSource(ICodeImageSource *source)
{
    s_source = source;
}

QImage CCodeImageProvider::imageForId(const QString &id)
{
    // Checked before the source, so inline pictures decode even while no source is set; prefixes
    // match with startsWith, so any id beginning "base64" takes this path.
    if (id.startsWith("base64"))
        return decodeBase64Png(queryOf(id));
    // With no source set, every id other than base64 yields a null image.
    if (!s_source)
        return {};
    if (id.startsWith("rawreadpreview"))
        return s_source->getRawPreviewImage();
    if (id.startsWith("rawreadhistogram"))
        return s_source->getRawHistogramImage(queryOf(id));
    // Any id that matches neither prefix, an empty one included, falls back to the current
    // picture.
    return s_source->getCurrentImage();
}

QImage CCodeImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image = imageForId(id);
    // size receives the unscaled size, taken before any scaling below.
    if (size)
        *size = image.size();
    // A requested size with a non-positive side is invalid and skips scaling; for example, a
    // 4000x3000 picture requested at 400x400 comes back as 400x300.
    if (requestedSize.isValid() && !image.isNull())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage CCodeImageProvider::imageForSource(const QString &source)
{
    if (source.startsWith(kUrlPrefix))
        return imageForId(source.mid(int(strlen(kUrlPrefix))));
    QString path = source;
    if (path.startsWith("file:///"))
        path = QUrl(path).toLocalFile();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}
