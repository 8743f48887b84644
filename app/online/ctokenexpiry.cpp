/*
 * Marks the user logged out in the application settings and then shows a translated modal warning
 * that the token has expired. The main window shows it when one exists; otherwise a box of its own
 * is shown.
 */
#include "ctokenexpiry.h"

#include "mainwindow/cksmainwindow.h"
#include "mainwindow/cksmsgbox.h"
#include "shell/cksappsetting.h"
#include "shell/ckstranslator.h"

bool CTokenExpiry::userLoggedOn()
{
    return CKSAppSetting::instance()->getUserLogon();
}

void CTokenExpiry::handle()
{
    CKSAppSetting::instance()->setUserLogon(false);
    CKSTranslator *translator = CKSTranslator::instance();
    const QString title = translator->getString(QStringLiteral("IDS_MSGBOX_WARN_TITLE"), QString());
    const QString text =
        translator->getString(QStringLiteral("IDS_MSG_TOKEN_EXPIRED"), QStringLiteral("token has expired"));
    if (CKSMainWindow *window = CKSMainWindow::instance()) {
        // Returns right after showMessage, so the box below is shown only when there is no main
        // window.
        window->showMessage(title, text, CKSMsgBox::ButtonOk, CKSMsgBox::IconWarning);
        return;
    }
    // Before the main window exists (or without one) the box stands alone.
    CKSMsgBox box(nullptr, CKSMsgBox::ButtonOk, CKSMsgBox::IconWarning);
    box.setTitle(title);
    box.setMessage(text);
    box.exec();
}
