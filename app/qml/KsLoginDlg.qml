import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The login dialog: password or one-time code. The requests and the token
// stay on the native side (appInstance); this page checks the input, counts
// down before another code may be asked, and shows the replies' texts.
Rectangle {
    id: dlg
    objectName: "loginDialog"
    property string mode: appSetting.getLoginModel() === "pwd" ? "pwd" : "vcode"
    property int countdown: 0
    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")
    radius: 8 * appSetting.widthRatio

    // The check boxes draw their labels in the style's window text, which is
    // dark; on this dark page they take the theme's text colour instead.
    readonly property color textColor: Theme.color(appSetting.themeColor, "mainText", "#E6E7E9")

    function tr(key, text) { return appTranslator.getString(key, text) }
    function tell(text) {
        if (text !== "")
            appMainWindow.showMessage(tr("IDS_SETUP_MSG_TITLE", "Message"), text, "OK", "INFO")
    }
    function close() { appMainWindow.closeDialog("KsLoginDlg.qml") }

    // Fills the fields from the remembered login, or forgets an expired one.
    function loadRemembered() {
        var remembered = appMainWindow.getUserNamePassword()
        if (remembered.bTime === "y") {
            rememberBox.checked = true
            agreeBox.checked = true
            account.text = remembered.name
            password.text = remembered.pwd
        } else if (remembered.bTime === "n") {
            rememberBox.checked = false
            appSetting.setSavePassWord(false)
            appMainWindow.saveUserPassword("", "")
        }
    }

    function setMode(newMode) {
        mode = newMode
        appSetting.setLoginModel(newMode)
        if (newMode === "pwd")
            loadRemembered()
    }

    function requestCode() {
        if (!agreeBox.checked)
            return tell(tr("IDS_LOGIN_CHECK_LICENSE", "Please agree to the user agreement first."))
        if (countdown > 0)
            return
        if (!appInstance.sendCommonCode(account.text))
            tell(tr("IDS_LOGIN_USE_PWD", "Please log in with your password."))
    }

    function login() {
        if (!agreeBox.checked)
            return tell(tr("IDS_LOGIN_CHECK_LICENSE", "Please agree to the user agreement first."))
        if (appInstance.isLoginBusy())
            return
        if (mode === "pwd")
            appInstance.loginByPassword(account.text, password.text)
        else if (code.text.length === 4)
            appInstance.loginByCode(account.text, code.text)
    }

    Connections {
        target: appInstance
        function onCodeRequested(replyCode, seconds, message) {
            if (replyCode === 0)
                dlg.countdown = seconds
            else
                dlg.tell(message)
        }
        function onDialogLoginReplied(replyCode, message) {
            if (replyCode !== 0)
                return dlg.tell(message)
            if (dlg.mode === "pwd" && rememberBox.checked) {
                appSetting.setSavePassWord(true)
                appMainWindow.saveUserPassword(account.text, password.text)
            }
            dlg.close()
        }
    }

    Timer {
        interval: 1000
        repeat: true
        running: dlg.countdown > 0
        onTriggered: dlg.countdown = dlg.countdown - 1
    }

    Column {
        anchors.fill: parent
        anchors.margins: 24 * appSetting.widthRatio
        spacing: 12 * appSetting.heightRatio

        Row {
            spacing: 16 * appSetting.widthRatio
            Repeater {
                model: [{ mode: "vcode", key: "IDS_LOGIN_BY_CODE", text: "Code login" },
                        { mode: "pwd", key: "IDS_LOGIN_BY_PWD", text: "Password login" }]
                Text {
                    text: dlg.tr(modelData.key, modelData.text)
                    color: dlg.mode === modelData.mode ? "white" : "#A0A0A0"
                    font.pixelSize: appSetting.getFontSize(16)
                    font.bold: dlg.mode === modelData.mode
                    MouseArea { anchors.fill: parent; onClicked: dlg.setMode(modelData.mode) }
                }
            }
        }
        TextField {
            id: account
            objectName: "loginAccount"
            width: parent.width
            placeholderText: dlg.tr("IDS_LOGIN_ACCOUNT", "Mobile number or e-mail")
        }
        TextField {
            id: password
            objectName: "loginPassword"
            visible: dlg.mode === "pwd"
            width: parent.width
            echoMode: TextInput.Password
            placeholderText: dlg.tr("IDS_LOGIN_PASSWORD", "Password")
            onAccepted: dlg.login()
        }
        Row {
            visible: dlg.mode === "vcode"
            width: parent.width
            spacing: 8 * appSetting.widthRatio
            TextField {
                id: code
                objectName: "loginCode"
                width: parent.width * 0.55
                maximumLength: 4
                placeholderText: dlg.tr("IDS_LOGIN_CODE", "Code")
                onAccepted: dlg.login()
            }
            Button {
                objectName: "loginSendCode"
                width: parent.width * 0.45 - parent.spacing
                enabled: dlg.countdown === 0
                text: dlg.countdown > 0 ? dlg.countdown + " s" : dlg.tr("IDS_LOGIN_SEND_CODE", "Send code")
                onClicked: dlg.requestCode()
            }
        }
        CheckBox {
            id: rememberBox
            objectName: "loginRemember"
            visible: dlg.mode === "pwd"
            text: dlg.tr("IDS_LOGIN_ACCOUNT_CHECK_TIP4", "")
            palette.windowText: dlg.textColor
            onToggled: if (!checked) appMainWindow.saveUserPassword("", "")
        }
        CheckBox {
            id: agreeBox
            objectName: "loginAgree"
            text: dlg.tr("IDS_LOGIN_AGREE", "I agree to the user agreement")
            palette.windowText: dlg.textColor
        }
        Row {
            spacing: 12 * appSetting.widthRatio
            Button {
                objectName: "loginButton"
                text: dlg.tr("IDS_LOGIN", "Log in")
                onClicked: dlg.login()
            }
            Button {
                objectName: "loginCancel"
                text: dlg.tr("IDS_EDIT_CLOSE", "Close")
                onClicked: dlg.close()
            }
        }
    }

    Component.onCompleted: if (mode === "pwd") loadRemembered()
}
