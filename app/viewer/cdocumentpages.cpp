#include "cdocumentpages.h"

#include <QDebug>
#include <QImageReader>

CDocumentPages::~CDocumentPages() = default;

// The EPS plug-in takes its settings as scaled sizes on one reader: 300 dpi, the
// first page, then the render itself with light anti-aliasing; only that last read
// gives a picture.
QImage CDocumentPages::renderEpsPage(const QString &path)
{
    QImageReader reader(path);
    QImage page;
    for (const QSize &command : {QSize(3, 300), QSize(4, 1), QSize(5, 2)}) {
        reader.setScaledSize(command);
        page = reader.read();
    }
    if (page.isNull())
        qDebug() << "EPS page not rendered:" << path << reader.errorString();
    return page;
}

bool CDocumentPages::isPdfPluginPresent(const QString &pluginFolder) const
{
    Q_UNUSED(pluginFolder)
    return false;
}

void CDocumentPages::downloadPdfPlugin()
{
    qDebug() << "no page plug-in download available";
}

QImage CDocumentPages::documentPageImage(int index)
{
    qDebug() << "no page plug-in to render page" << index;
    return QImage();
}
