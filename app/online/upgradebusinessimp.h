#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "fileupdaterequestrsp.h"

class CPackageInstaller;
class FileDownloadController;

// Takes the service's upgrade answer and carries a newer build to the point
// where the user is asked: the package and its detached signature (url +
// ".sig") come through the download service into the application data's
// "upgrade" folder, and the package counts only when the signature verifies
// with the upgrade key shipped with the program. Whatever fails — a name
// that is no package, a download, the signature — deletes both files, logs
// the reason and ends with upgradeAbandoned; nothing unverified is started.
// Lives on the user-interface thread (the download results come queued).
class upgradeBusinessImp : public QObject
{
    Q_OBJECT
public:
    upgradeBusinessImp(FileDownloadController *controller, const QString &appDataPath, const QString &currentVersion,
                       QObject *parent = nullptr);

    // LUMIVUE_UPGRADE_KEY when set, else setting/upgrade-signing.pub in the
    // program folder: a key of its own, not the plug-in key.
    static QString trustedKeyFile();
    void setTrustedKeyFile(const QString &file) { m_keyFile = file; }

    void onUpgradeAnswer(const FileUpdateRequestRsp_S &rsp);

    QString folder() const { return m_folder; }
    QString packagePath() const { return m_packagePath; }
    QString versionNum() const { return m_versionNum; }
    QString versionMsg() const { return m_versionMsg; }
    QString readme() const { return m_readme; }
    QString message() const { return m_message; }
    // The question for the user, built from translated texts and the
    // server's notes as plain one-line text.
    QString upgradeQuestion(int languageIndex) const;

    // After the user said yes: checks the package once more, deletes every
    // other file of the folder and hands it to the installer.
    bool install(const CPackageInstaller &installer);

signals:
    void upgradeVerified(const QString &packagePath);
    void upgradeAbandoned(const QString &why);

private slots:
    void onDownloadFinished(const QString &fileName, const QList<QVariantMap> &params);
    void onDownloadFailed(const QString &fileName, const QList<QVariantMap> &params, const QString &why);

private:
    bool isOurs(const QString &fileName) const;
    void oneArrived();
    bool verify(QString *why) const;
    void abandon(const QString &why, bool removeFiles);

    FileDownloadController *m_controller;
    const QString m_folder;
    const QString m_currentVersion;
    QString m_keyFile;
    QString m_packagePath;
    QString m_versionNum;
    QString m_versionMsg;
    QString m_readme;
    QString m_message;
    int m_outstanding = 0; // downloads of this attempt not yet reported
    QString m_failure;
};
