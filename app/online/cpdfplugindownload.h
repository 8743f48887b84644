#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class FileDownloadController;

// Fetches the PDF page plug-in and its signature from the content server into
// the plug-in folder's "pdf_64". The ".ok" marker is written only after the
// signature checked out; a library that fails the check is deleted, the
// reason logged, and nothing shown. Lives on the user-interface thread.
class CPdfPluginDownload : public QObject
{
    Q_OBJECT
public:
    CPdfPluginDownload(FileDownloadController *controller, const QString &pluginFolder, const QString &serverUrl,
                       QObject *parent = nullptr);

    QString libraryFile() const;
    QString markerFile() const { return libraryFile() + QStringLiteral(".ok"); }

    // Starts what is missing: nothing when the marker exists, the check when
    // the library is there, else the download of library and signature.
    void downloadPdfPlugin();

signals:
    // The plug-in is usable (true) or this attempt ended without it.
    void notifyPdfPluginReady(bool usable);

private slots:
    void onDownloadFinished(const QString &fileName, const QList<QVariantMap> &params);
    void onDownloadFailed(const QString &fileName, const QList<QVariantMap> &params, const QString &why);

private:
    void startDownloads();
    void oneArrived();
    void checkLibrary();
    bool isOurs(const QString &fileName) const;

    FileDownloadController *m_controller;
    const QString m_folder;
    const QString m_serverUrl;
    bool m_pending = false;
    int m_outstanding = 0; // downloads of this attempt not yet reported
    QString m_failure; // why one of them failed
};
