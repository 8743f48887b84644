#include "cdocumentpages.h"

#include <QDebug>

CDocumentPages::~CDocumentPages() = default;

QImage CDocumentPages::renderEpsPage(const QString &path)
{
    qDebug() << "no EPS renderer for" << path;
    return QImage();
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
