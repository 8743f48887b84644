/*
 * Turns an image id into a file path and loads it at the size a page asks for. pathOf removes the
 * percent-encoding and maps qrc addresses to ":" resource paths. drawnSize picks the drawn size
 * and keeps proportions. requestImage renders an SVG through a painter and reads any other file
 * through an image reader that scales it. Nothing is kept between calls.
 */
#include "cskiniconprovider.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>

const char *const CSkinIconProvider::kName = "icon";

CSkinIconProvider::CSkinIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QString CSkinIconProvider::pathOf(const QString &id)
{
    const QUrl url(QUrl::fromPercentEncoding(id.toUtf8()));
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    // Any address that is neither qrc nor a local file is passed on as its full URL string.
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

namespace {
// The size to draw a picture of size natural at: a page asks before it is laid
// out too, with a width or height of 0 meaning "any"; proportions are kept.
QSize drawnSize(const QSize &natural, const QSize &asked)
{
    if (natural.isEmpty())
        return natural;
    if (asked.width() > 0 && asked.height() > 0)
        return natural.scaled(asked, Qt::KeepAspectRatio);
    if (asked.width() > 0)
        return QSize(asked.width(), qMax(1, natural.height() * asked.width() / natural.width()));
    if (asked.height() > 0)
        return QSize(qMax(1, natural.width() * asked.height() / natural.height()), asked.height());
    return natural;
}
} // namespace

QImage CSkinIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString path = pathOf(id);
    QImage image;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            image = QImage(drawnSize(renderer.defaultSize(), requestedSize), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
        }
    } else {
        QImageReader reader(path);
        // A reader that cannot tell its size gives an invalid size; drawnSize returns it
        // unchanged, and an invalid scaled size means no scaling.
        reader.setScaledSize(drawnSize(reader.size(), requestedSize));
        image = reader.read();
    }
    // An SVG that fails to load, or an unreadable file, leaves a null image, so the reported size
    // is empty.
    if (size)
        *size = image.size();
    return image;
}
