/*
 * Bundles the start-up calls and the upgrade offer: start reports the system and queries function
 * parameters, and when the upgrade helper verifies a package, offerUpgrade asks through m_question
 * and installs on a yes.
 */
#include "conlineservices.h"

#include "cfuncparammanage.h"
#include "chttpapi.h"
#include "cpackageinstaller.h"
#include "cversionrule.h"
#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"
#include "upgradebusinessimp.h"

// All three helpers are children of this object and use the back-end address the settings hold at
// construction.
COnlineServices::COnlineServices(CKSAppSetting *setting, FileDownloadController *downloads, const QString &version,
                                 QObject *parent)
    : QObject(parent)
    , m_setting(setting)
    , m_version(version)
    , m_funcParams(new CFuncParamManage(setting->getBackEndUrl(), this))
    , m_httpApi(new CHttpApi(setting->getBackEndUrl(), this))
    , m_upgrade(new upgradeBusinessImp(downloads, setting->getAppDataPath(false), m_version, this))
    , m_installerProgram(CPackageInstaller::defaultProgram())
{
    connect(m_upgrade, &upgradeBusinessImp::upgradeVerified, this, &COnlineServices::offerUpgrade);
}

void COnlineServices::start()
{
    CHttpApi::ReportInfo report;
    report.appVersion = m_version;
    report.channelCode = m_setting->getChannelCode();
    report.osInfo = m_setting->getSysInfo();
    report.terminalCode = m_setting->getTerminalCode();
    m_httpApi->reportSysInfo(report);
    m_funcParams->queryParamByName(QStringLiteral("aifunctions"), QStringLiteral("5"));
}

void COnlineServices::userFeedback(const QString &feedbackJsonStr)
{
    m_httpApi->userFeedback(feedbackJsonStr, m_version);
}

void COnlineServices::onUpgradeAnswer(const FileUpdateRequestRsp_S &rsp)
{
    m_upgrade->onUpgradeAnswer(rsp);
}

QString COnlineServices::upgradeQuestion() const
{
    // An offered version not newer than the running one yields an empty question, which
    // offerUpgrade treats as nothing to offer.
    if (!CVersionRule::isNewer(m_upgrade->versionNum(), m_version))
        return QString();
    return m_upgrade->upgradeQuestion(m_setting->getLanguageIndex());
}

void COnlineServices::offerUpgrade()
{
    const QString question = upgradeQuestion();
    // Without a question callback nothing is asked and upgradeAnswered is not emitted.
    if (question.isEmpty() || !m_question)
        return;
    const QString title = CKSTranslator::instance()->getString(QStringLiteral("IDS_MSGBOX_UPGRADE_TITLE"),
                                                               QStringLiteral("upgrade title"));
    const bool yes = m_question(title, question);
    // install runs only after a yes; started is false when declined or when install fails.
    const bool started = yes && m_upgrade->install(CPackageInstaller(m_installerProgram));
    emit upgradeAnswered(yes, started);
}
