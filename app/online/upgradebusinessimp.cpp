/*
 * Carries one upgrade attempt from the service's answer to an installable file. onUpgradeAnswer
 * checks the answer and starts two downloads; each report passes through isOurs into oneArrived,
 * which waits for both, verifies the signature and emits upgradeVerified or goes to abandon.
 * m_outstanding is the shared state: above zero an attempt is running and new answers are ignored.
 * install repeats the checks before handing the package over.
 */
#include "upgradebusinessimp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "cpackageinstaller.h"
#include "cpluginsignature.h"
#include "creplyenvelope.h"
#include "cversionrule.h"
#include "filedownloadcontroller.h"
#include "shell/ckstranslator.h"
#include "shell/kslog.h"

namespace {

// Server notes for the question: line breaks removed, then plain bounded text.
QString oneLine(QString text)
{
    // Carriage returns and line feeds are removed before the text is made plain.
    return CReplyEnvelope::plainText(text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
}

} // namespace

upgradeBusinessImp::upgradeBusinessImp(FileDownloadController *controller, const QString &appDataPath,
                                       const QString &currentVersion, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_folder(QDir(appDataPath).filePath(QStringLiteral("upgrade")))
    , m_currentVersion(currentVersion)
    , m_keyFile(trustedKeyFile())
{
    // The results come queued from the download threads.
    qRegisterMetaType<QList<QVariantMap>>();
    // Both connections match results only by file name, so reports for other downloads of the same
    // controller also arrive here and are filtered by isOurs.
    connect(m_controller, &FileDownloadController::downloadFinished, this, &upgradeBusinessImp::onDownloadFinished);
    connect(m_controller, &FileDownloadController::downloadFailed, this, &upgradeBusinessImp::onDownloadFailed);
}

QString upgradeBusinessImp::trustedKeyFile()
{
    // A non-empty environment value wins over the file beside the program.
    const QString configured = qEnvironmentVariable("LUMIVUE_UPGRADE_KEY");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/setting/upgrade-signing.pub");
}

void upgradeBusinessImp::onUpgradeAnswer(const FileUpdateRequestRsp_S &rsp)
{
    // The server's text is kept even when the answer is refused below, so message() explains the
    // refusal.
    m_message = CReplyEnvelope::plainText(rsp.result);
    // These early refusals keep the files: nothing of this attempt has been downloaded yet.
    if (rsp.code != 0)
        return abandon(QStringLiteral("no upgrade answer: ") + m_message, false);
    if (!CVersionRule::isNewer(rsp.versionNum, m_currentVersion))
        return abandon(QStringLiteral("no upgrade: %1 does not replace %2")
                           .arg(CReplyEnvelope::plainText(rsp.versionNum).left(64), m_currentVersion),
                       false);
    const QUrl url(rsp.url);
    // The file name is the last path segment; the query is ignored.
    const QString name = url.path().section(QLatin1Char('/'), -1);
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    if (!url.isValid() || !web || !CPackageInstaller::isPackageName(name))
        return abandon(QStringLiteral("wrong upgrade download address: ") + CReplyEnvelope::plainText(rsp.url), false);
    // An answer arriving while both downloads of an earlier one are still outstanding is dropped
    // without a signal.
    if (m_outstanding > 0)
        return;
    QDir().mkpath(m_folder);
    m_packagePath = m_folder + QLatin1Char('/') + name;
    m_versionNum = rsp.versionNum;
    m_versionMsg = oneLine(rsp.versionMsg);
    m_readme = rsp.eReadme.isEmpty() ? QStringLiteral("no information") : oneLine(rsp.eReadme);
    // Set before the downloads start, so a report that comes back already finds the attempt
    // counted.
    m_outstanding = 2;
    m_failure.clear();
    QUrl signatureUrl(url);
    // Only the path changes, so host and query stay: a path /a/b/name gives /a/b/name.sig on the
    // same server.
    signatureUrl.setPath(url.path() + QStringLiteral(".sig"));
    m_controller->startDownload(m_packagePath, url, {{"obj_id", 0}, {"imageType", "upgrade"}});
    m_controller->startDownload(CPluginSignature::signatureFile(m_packagePath), signatureUrl,
                                {{"obj_id", 0}, {"imageType", "upgradeSignature"}});
}

void upgradeBusinessImp::onDownloadFinished(const QString &fileName, const QList<QVariantMap> &params)
{
    Q_UNUSED(params)
    if (isOurs(fileName))
        oneArrived();
}

void upgradeBusinessImp::onDownloadFailed(const QString &fileName, const QList<QVariantMap> &params, const QString &why)
{
    Q_UNUSED(params)
    if (!isOurs(fileName))
        return;
    // When both downloads fail, the later report overwrites the earlier reason.
    m_failure = QFileInfo(fileName).fileName() + QStringLiteral(": ") + why;
    oneArrived();
}

bool upgradeBusinessImp::isOurs(const QString &fileName) const
{
    // Once an attempt has ended the count is zero, so late reports for its files are ignored.
    return m_outstanding > 0
        && (fileName == m_packagePath || fileName == CPluginSignature::signatureFile(m_packagePath));
}

// Both halves are waited for, so that one landing after the other failed is
// not left behind.
void upgradeBusinessImp::oneArrived()
{
    // When the count reaches zero a new answer can start an attempt, even while abandon runs.
    if (--m_outstanding > 0)
        return;
    if (!m_failure.isEmpty())
        return abandon(QStringLiteral("upgrade download failed: ") + m_failure, true);
    QString why;
    if (!verify(&why))
        return abandon(QStringLiteral("upgrade package refused: ") + why, true);
    KSLog::write(QStringLiteral("upgrade package verified: ") + m_versionNum);
    emit upgradeVerified(m_packagePath);
}

bool upgradeBusinessImp::verify(QString *why) const
{
    return CPluginSignature::verify(m_packagePath, CPluginSignature::signatureFile(m_packagePath), m_keyFile, why);
}

void upgradeBusinessImp::abandon(const QString &why, bool removeFiles)
{
    KSLog::write(why);
    if (removeFiles && !m_packagePath.isEmpty()) {
        QFile::remove(m_packagePath);
        QFile::remove(CPluginSignature::signatureFile(m_packagePath));
    }
    emit upgradeAbandoned(why);
}

QString upgradeBusinessImp::upgradeQuestion(int languageIndex) const
{
    CKSTranslator *translator = CKSTranslator::instance();
    // Index 0 chooses eReadme, any other index versionMsg.
    const QString notes = languageIndex == 0 ? m_readme : m_versionMsg;
    // Example: version line, then release-note line, then the upgrade info text, separated by CR
    // LF.
    return QStringLiteral("[%1:%2]\r\n[%3:%4]\r\n%5")
        .arg(translator->getString(QStringLiteral("IDS_MSGBOX_UPGRADE_VERSIONNO"), QStringLiteral("version no")),
             m_versionNum,
             translator->getString(QStringLiteral("IDS_MSGBOX_UPGRADE_RELEASENOTE"), QStringLiteral("release note")),
             notes, translator->getString(QStringLiteral("IDS_MSGBOX_UPGRADE_INFO"), QStringLiteral("upgrade info")));
}

bool upgradeBusinessImp::install(const CPackageInstaller &installer)
{
    // m_packagePath is set only once an attempt starts downloading; before that there is nothing
    // to install.
    if (m_packagePath.isEmpty()) {
        KSLog::write(QStringLiteral("no verified upgrade package to install"));
        return false;
    }
    // Preset because the version check comes first: when it fails verify never runs, and this text
    // is the reason given.
    QString why = QStringLiteral("not newer than the running build");
    // Both checks repeat because the files lie on disk between verification and the user's answer.
    if (!CVersionRule::isNewer(m_versionNum, m_currentVersion) || !verify(&why)) {
        abandon(QStringLiteral("upgrade package refused: ") + why, true);
        return false;
    }
    const QString keep = QFileInfo(m_packagePath).fileName();
    // Every other file, hidden ones included, is deleted, so leftovers from earlier attempts never
    // reach the installer.
    for (const QString &other : QDir(m_folder).entryList(QDir::Files | QDir::Hidden))
        if (other != keep)
            QFile::remove(m_folder + QLatin1Char('/') + other);
    const bool started = installer.start(m_packagePath);
    KSLog::write(started ? QStringLiteral("upgrade installer started for ") + keep
                         : QStringLiteral("upgrade installer could not start"));
    return started;
}
