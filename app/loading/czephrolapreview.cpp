/*
 * These wrappers pick the application-data tmp folder and hand extraction and reading to
 * CZephrolaArchive, which takes its own lock.
 */
#include "czephrolapreview.h"

#include "czephrolaarchive.h"
#include "shell/cksappsetting.h"

QString CZephrolaPreview::previewFolder()
{
    QString folder = CKSAppSetting::instance()->getAppDataPath(false) + QStringLiteral("tmp");
    // The separator is added only when missing, because CZephrolaArchive joins the folder and the
    // entry name by plain concatenation; a folder that already ends in a backslash is left as it
    // is.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder;
}

QString CZephrolaPreview::extractPreview(const QString &documentPath)
{
    return extractPreview(documentPath, previewFolder());
}

QString CZephrolaPreview::extractPreview(const QString &documentPath, const QString &folder)
{
    return CZephrolaArchive::extractPreview(documentPath, folder);
}

QImage CZephrolaPreview::readPreview(const QString &documentPath, const QSize &fitInto)
{
    return readPreview(documentPath, previewFolder(), fitInto);
}

QImage CZephrolaPreview::readPreview(const QString &documentPath, const QString &folder, const QSize &fitInto)
{
    return CZephrolaArchive::readPreview(documentPath, folder, fitInto);
}
