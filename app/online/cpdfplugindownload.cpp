/*
 * Makes sure the PDF page plug-in library is present and signature-checked, and reports the
 * outcome through notifyPdfPluginReady. downloadPdfPlugin either checks files already on disk or
 * asks the shared FileDownloadController for the library and its ".sig". The controller's finished
 * and failed signals are filtered down to those two files. A countdown waits for both before
 * anything else happens. Only a signature that verifies leads to the marker file, and a present
 * marker makes later calls return at once.
 */
#include "cpdfplugindownload.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include "cpluginsignature.h"
#include "filedownloadcontroller.h"
#include "loading/cpdfplugin.h"
#include "shell/kslog.h"

CPdfPluginDownload::CPdfPluginDownload(FileDownloadController *controller, const QString &pluginFolder,
                                       const QString &serverUrl, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_folder(pluginFolder + QStringLiteral("/pdf_64"))
    , m_serverUrl(serverUrl)
{
    // The controller is shared, so these slots also see other downloads; isOurs and m_pending drop
    // those.
    connect(m_controller, &FileDownloadController::downloadFinished, this, &CPdfPluginDownload::onDownloadFinished);
    connect(m_controller, &FileDownloadController::downloadFailed, this, &CPdfPluginDownload::onDownloadFailed);
}

QString CPdfPluginDownload::libraryFile() const
{
    return m_folder + QStringLiteral("/pdf2png") + CPdfPlugin::librarySuffix();
}

void CPdfPluginDownload::downloadPdfPlugin()
{
    // The folder is created first so the downloads have somewhere to land.
    QDir().mkpath(m_folder);
    // Both early returns emit nothing: a present marker means the plug-in is already usable, and
    // m_pending means an attempt is still running.
    if (QFile::exists(markerFile()) || m_pending)
        return;
    m_pending = true;
    // Files left from an earlier attempt are checked without downloading again. A refused pair is
    // deleted in checkLibrary, so the next call fetches fresh copies.
    if (QFile::exists(libraryFile()) && QFile::exists(CPluginSignature::signatureFile(libraryFile())))
        checkLibrary();
    else
        startDownloads();
}

void CPdfPluginDownload::startDownloads()
{
    const QString address = m_serverUrl + QStringLiteral("/package/dll/pdf2png") + CPdfPlugin::librarySuffix();
    const QString library = libraryFile();
    // Two reports are expected, one per file. m_failure is cleared so an earlier attempt's reason
    // cannot fail this one.
    m_outstanding = 2;
    m_failure.clear();
    m_controller->startDownload(library, QUrl(address), {{"obj_id", 0}, {"imageType", "downloadPdfFile"}});
    // The signature's address is the library's address plus ".sig", matching the local naming.
    m_controller->startDownload(CPluginSignature::signatureFile(library),
                                QUrl(CPluginSignature::signatureFile(address)),
                                {{"obj_id", 0}, {"imageType", "downloadPdfSignature"}});
}

void CPdfPluginDownload::onDownloadFinished(const QString &fileName, const QList<QVariantMap> &params)
{
    Q_UNUSED(params)
    if (m_pending && isOurs(fileName))
        oneArrived();
}

void CPdfPluginDownload::onDownloadFailed(const QString &fileName, const QList<QVariantMap> &params, const QString &why)
{
    Q_UNUSED(params)
    if (!m_pending || !isOurs(fileName))
        return;
    // Only the last reason is kept; either one is enough to abandon the attempt.
    m_failure = why;
    oneArrived();
}

// The check waits for both files, and so does giving up, so that a half
// that lands after the other failed is not left behind.
void CPdfPluginDownload::oneArrived()
{
    if (--m_outstanding > 0)
        return;
    if (m_failure.isEmpty()) {
        checkLibrary();
        return;
    }
    m_pending = false;
    KSLog::write(QStringLiteral("pdf plugin download failed: ") + m_failure);
    // A cut-off part stays in its temporary file to be continued.
    QFile::remove(libraryFile());
    QFile::remove(CPluginSignature::signatureFile(libraryFile()));
    emit notifyPdfPluginReady(false);
}

void CPdfPluginDownload::checkLibrary()
{
    // m_pending is cleared before the signal so a receiver can start a new attempt at once.
    m_pending = false;
    const QString library = libraryFile();
    QString why;
    bool usable = CPluginSignature::verify(library, &why);
    if (usable) {
        // QSaveFile writes the marker to a temporary file and renames it on commit, so a partial
        // marker never appears. If the write fails, usable is false but the verified library
        // stays, and the next call checks it again.
        QSaveFile marker(markerFile());
        usable =
            marker.open(QIODevice::WriteOnly) && marker.write("pdf plugin download finished.") > 0 && marker.commit();
    } else {
        KSLog::write(QStringLiteral("pdf plugin refused: ") + why);
        QFile::remove(library);
        QFile::remove(CPluginSignature::signatureFile(library));
    }
    emit notifyPdfPluginReady(usable);
}

bool CPdfPluginDownload::isOurs(const QString &fileName) const
{
    return fileName == libraryFile() || fileName == CPluginSignature::signatureFile(libraryFile());
}
