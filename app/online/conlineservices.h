#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "fileupdaterequestrsp.h"

class CFuncParamManage;
class CHttpApi;
class CKSAppSetting;
class FileDownloadController;
class upgradeBusinessImp;

// What the program asks of the service when it starts, in one place for the
// main window: the start-up report, the function switches ("aifunctions")
// and the upgrade, whose answer comes from the start-up thread: a verified
// package is offered through the question the owner gives, and only a yes
// starts the installer (through CPackageInstaller, with that package alone).
// Main thread only.
class COnlineServices : public QObject
{
    Q_OBJECT
public:
    // Asks the user (title, text); true for yes.
    using Question = std::function<bool(const QString &, const QString &)>;

    COnlineServices(CKSAppSetting *setting, FileDownloadController *downloads, const QString &version,
                    QObject *parent = nullptr);

    // Sends the report and asks for the switches.
    void start();
    void userFeedback(const QString &feedbackJsonStr);

    CFuncParamManage *funcParams() const { return m_funcParams; }
    CHttpApi *httpApi() const { return m_httpApi; }
    upgradeBusinessImp *upgrade() const { return m_upgrade; }
    QString version() const { return m_version; }

    // The program that receives a verified package (the platform's by default).
    void setInstallerProgram(const QString &program) { m_installerProgram = program; }
    void setQuestion(const Question &question) { m_question = question; }
    // The question for the user while the offered build is still newer than
    // the running one; empty otherwise.
    QString upgradeQuestion() const;

public slots:
    void onUpgradeAnswer(const FileUpdateRequestRsp_S &rsp);

signals:
    // started: the installer has the package.
    void upgradeAnswered(bool yes, bool started);

private:
    void offerUpgrade();

    CKSAppSetting *const m_setting;
    const QString m_version;
    CFuncParamManage *m_funcParams;
    CHttpApi *m_httpApi;
    upgradeBusinessImp *m_upgrade;
    QString m_installerProgram;
    Question m_question;
};
