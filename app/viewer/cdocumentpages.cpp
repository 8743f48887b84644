/*
 * Drives the page side of the viewer: pagePreviewCheck opens a PDF, AI or PostScript document or
 * closes the current one, openDocument starts a render job, and the renderer's queued signals set
 * the first page, the page count and the strip's rows. Each signal carries a job number, and one
 * that differs from m_job is ignored, so results of a replaced or closed document never reach the
 * model. Rows and page counts are kept per document path in m_kept; opening an unchanged file
 * whose strip finished before appends those rows once page 0 arrives.
 */
#include "cdocumentpages.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "loading/cdocumentpagesource.h"
#include "loading/cdocumentrenderer.h"
#include "loading/cpdfplugin.h"
#include "mainwindow/cobjectlistmodel.h"
#include "online/cpdfplugindownload.h"
#include "shell/cksappsetting.h"
#include "shell/kslog.h"

// Comma-separated role names for the model; the rows built in onThumbnail use these same five
// keys.
const char *const CDocumentPages::kRoleNames = "img_source,img_number,img_data,img_select,img_width";

namespace {
QString appDataPath()
{
    return CKSAppSetting::instance()->getAppDataPath(false);
}

// Callers pass a lower-cased suffix; "eps" is not listed, so EPS pictures never get a strip.
bool isDocument(const QString &suffix)
{
    return suffix == QLatin1String("pdf") || suffix == QLatin1String("ai") || suffix == QLatin1String("ps");
}
} // namespace

CDocumentPages::CDocumentPages(QObject *parent)
    : QObject(parent)
    , m_model(new CObjectListModel(QString::fromLatin1(kRoleNames), this))
    , m_renderer(new CDocumentRenderer(this))
{
    connect(m_renderer, &CDocumentRenderer::firstPage, this, &CDocumentPages::onFirstPage);
    connect(m_renderer, &CDocumentRenderer::pageCount, this, &CDocumentPages::onPageCount);
    connect(m_renderer, &CDocumentRenderer::thumbnailReady, this, &CDocumentPages::onThumbnail);
    connect(m_renderer, &CDocumentRenderer::finished, this, &CDocumentPages::onRenderFinished);
}

CDocumentPages::~CDocumentPages()
{
    // Cancels before the AI copy goes, since that copy is what the renderer reads.
    m_renderer->cancel();
    if (!m_aiCopy.isEmpty())
        QFile::remove(m_aiCopy);
}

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

// The marker is written only after the library's signature checked out; a
// marker without its library is left from a library removed since.
bool CDocumentPages::isPdfPluginPresent(const QString &pluginFolder) const
{
    // Example: folder F gives F/pdf_64/pdf2png plus the platform suffix, and the marker is that
    // same path with ".ok" appended.
    const QString library = pluginFolder + QStringLiteral("/pdf_64/pdf2png") + CPdfPlugin::librarySuffix();
    return QFile::exists(library + QStringLiteral(".ok")) && QFile::exists(library);
}

void CDocumentPages::setPluginDownload(CPdfPluginDownload *download)
{
    // Cuts every connection from the old download to this, so its readiness no longer reaches
    // onPluginReady.
    if (m_download)
        disconnect(m_download, nullptr, this, nullptr);
    m_download = download;
    if (m_download)
        connect(m_download, &CPdfPluginDownload::notifyPdfPluginReady, this, &CDocumentPages::onPluginReady);
}

void CDocumentPages::downloadPdfPlugin(const QString &document)
{
    // One message per download: the folder listing may ask again for the same
    // document while the message is still up.
    if (!document.isEmpty()) {
        // told is true while a document already waits; the newest request replaces it, so only the
        // last document asked for opens when the plug-in is ready.
        const bool told = !m_waitingDocument.isEmpty();
        m_waitingDocument = document;
        if (told)
            return;
        emit pluginDownloadStarting();
    }
    if (!m_download) {
        qDebug() << "no page plug-in download available";
        return;
    }
    // Without its library the marker would stop every later download.
    if (QFile::exists(m_download->markerFile()) && !QFile::exists(m_download->libraryFile()))
        QFile::remove(m_download->markerFile());
    m_download->downloadPdfPlugin();
}

void CDocumentPages::onPluginReady(bool usable)
{
    // Cleared before checking usable, so after a failed download the next request shows the
    // message again.
    const QString document = m_waitingDocument;
    m_waitingDocument.clear();
    if (!usable) {
        qDebug() << "page plug-in not available";
        return;
    }
    if (!document.isEmpty())
        emit pluginReady(document);
}

QImage CDocumentPages::documentPageImage(int index)
{
    if (m_renderPath.isEmpty() || index < 0)
        return {};
    // Renders only when another page is asked for or none is held: asking for page 2 twice renders
    // it once. Page 0 after an open comes from onFirstPage.
    if (index != m_pageIndex || m_page.isNull()) {
        m_page = CDocumentPageSource::page(m_renderPath, index, appDataPath(), CPdfPlugin::kResolution);
        m_pageIndex = index;
    }
    setSelectedPage(index);
    return m_page;
}

void CDocumentPages::setSelectedPage(int index)
{
    // Compares each row's img_number with index, so rows of that page are selected and every other
    // row is cleared.
    for (int row = 0; row < m_model->length(); ++row)
        m_model->setProperty(row, QStringLiteral("img_select"),
                             m_model->get(row, QStringLiteral("img_number")) == index);
}

bool CDocumentPages::isStripComplete() const
{
    // complete is set only by onRenderFinished, so a strip cut short by closing never counts.
    const auto kept = m_kept.constFind(m_document);
    return kept != m_kept.constEnd() && kept->complete;
}

void CDocumentPages::pagePreviewCheck(const QString &shownPath)
{
    const QFileInfo info(shownPath);
    if (!shownPath.isEmpty() && isDocument(info.suffix().toLower())) {
        // The same document shown again keeps its strip and running job untouched.
        if (info.absoluteFilePath() != m_document)
            openDocument(info.absoluteFilePath());
        return;
    }
    // Closes only when something is open, so stripClosed is not emitted on every ordinary picture.
    if (!m_document.isEmpty())
        closeDocument();
}

QString CDocumentPages::aiCopyPath(const QString &document) const
{
    // Example: a document named plan.v2.ai gives plan.v2.pdf in the data folder's tmp, since
    // completeBaseName keeps all but the last suffix.
    return QStringLiteral("%1/%2.%3")
        .arg(appDataPath() + QStringLiteral("tmp"), QFileInfo(document).completeBaseName(), QStringLiteral("pdf"));
}

void CDocumentPages::openDocument(const QString &document)
{
    // Closing first cancels the old job and removes the old AI copy before a new copy may take the
    // same path.
    closeDocument();
    m_document = document;
    m_renderPath = document;
    if (QFileInfo(document).suffix().toLower() == QLatin1String("ai")) {
        m_aiCopy = aiCopyPath(document);
        QDir().mkpath(QFileInfo(m_aiCopy).absolutePath());
        // QFile::copy does not overwrite, so a copy left from before is removed first.
        QFile::remove(m_aiCopy);
        if (!QFile::copy(document, m_aiCopy))
            qDebug() << "copy ai file falied: " << document;
        m_renderPath = m_aiCopy;
    }
    const QDateTime modified = QFileInfo(document).lastModified();
    auto kept = m_kept.find(document);
    // Reuse needs a complete strip and the same modification time; otherwise a fresh entry
    // replaces the old rows, so a changed file renders every thumbnail again.
    const bool reuse = kept != m_kept.end() && kept->complete && kept->modified == modified;
    if (!reuse)
        m_kept.insert(document, Kept{modified, {}, -1, false});
    emit renderingStarted(document);
    // The new job number makes signals still queued from earlier jobs fail the job checks.
    m_job = m_renderer->start(m_renderPath, appDataPath(), m_thumbnailHeight, !reuse);
}

void CDocumentPages::closeDocument()
{
    m_renderer->cancel();
    m_job = 0;
    m_model->clear();
    if (!m_aiCopy.isEmpty())
        QFile::remove(m_aiCopy);
    m_aiCopy.clear();
    m_document.clear();
    m_renderPath.clear();
    // Page state returns to none; a pageCount of -1 reads as not yet known.
    m_page = QImage();
    m_pageIndex = -1;
    m_pageCount = -1;
    emit stripClosed();
}

void CDocumentPages::onFirstPage(int job, const QImage &page)
{
    if (job != m_job)
        return;
    m_page = page;
    m_pageIndex = 0;
    // openDocument always leaves an entry for m_document; a complete one fills the strip at once
    // from the kept rows.
    const Kept &kept = m_kept[m_document];
    if (kept.complete) {
        m_pageCount = kept.pageCount;
        m_model->append(kept.rows);
    }
    if (page.isNull())
        KSLog::write(QStringLiteral("document page not rendered: ") + m_document);
    // Emitted even for a null page, after it is logged.
    emit firstPageReady(m_document);
}

void CDocumentPages::onPageCount(int job, int count)
{
    if (job != m_job)
        return;
    m_pageCount = count;
    // Also kept, so a reused strip knows the count from its earlier render.
    m_kept[m_document].pageCount = count;
}

void CDocumentPages::onThumbnail(int job, int index, const QByteArray &png, const QSize &size)
{
    if (job != m_job)
        return;
    // img_data is an image-provider URL carrying the PNG as base64; img_select marks the row of
    // the page now shown.
    const QVariantMap row{
        {QStringLiteral("img_source"), m_document},
        {QStringLiteral("img_number"), index},
        {QStringLiteral("img_data"), QString::fromLatin1("image://CodeImg/base64?data=" + png.toBase64())},
        {QStringLiteral("img_select"), index == m_pageIndex},
        {QStringLiteral("img_width"), size.width()},
    };
    // Each row goes both to the kept entry and to the model, so the kept rows match the strip for
    // a later reuse.
    m_kept[m_document].rows.append(row);
    m_model->append(row);
}

void CDocumentPages::onRenderFinished(int job)
{
    if (job != m_job)
        return;
    Kept &kept = m_kept[m_document];
    // Only now does the strip count as complete, which is what lets a later open of the same
    // unchanged file reuse it.
    kept.complete = true;
    KSLog::write(QStringLiteral("document pages listed: %1").arg(m_model->length()));
    emit stripCompleted(m_model->length());
}
