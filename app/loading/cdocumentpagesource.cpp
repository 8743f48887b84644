/*
 * Gives the page count and the rendered pages of a document. Files with a ".ps" suffix are read
 * through the image reader, and every other file goes to the PDF plug-in.
 */
#include "cdocumentpagesource.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>

#include "cpdfplugin.h"

bool CDocumentPageSource::isPostScript(const QString &path)
{
    // The suffix is compared in lower case, so ".PS" also counts. Any other suffix goes to the PDF
    // plug-in.
    return QFileInfo(path).suffix().toLower() == QLatin1String("ps");
}

// The plug-in's settings reads: the resolution, then the page's read with the
// anti-aliasing the viewer uses for EPS.
QImage CDocumentPageSource::page(const QString &path, int index, const QString &appDataPath, int dpi)
{
    if (!isPostScript(path))
        return CPdfPlugin::getIndexImg(path, index, appDataPath, dpi);
    QImageReader reader(path);
    reader.setScaledSize(QSize(3, dpi));
    reader.read();
    // An index past the last page makes the jump fail, which returns a null image.
    if (!reader.jumpToImage(index))
        return {};
    reader.setScaledSize(QSize(5, 2));
    const QImage image = reader.read();
    if (image.isNull())
        qDebug() << "PostScript page not rendered:" << path << index << reader.errorString();
    return image;
}

int CDocumentPageSource::pageCount(const QString &path, const QString &appDataPath)
{
    if (!isPostScript(path))
        return CPdfPlugin::pageCount(path, appDataPath);
    QImageReader reader(path);
    // imageCount gives -1 when the reader cannot tell, and that is reported as 0 pages.
    return qMax(0, reader.imageCount());
}
