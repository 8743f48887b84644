import QtQuick 2.15
import "KsTheme.js" as Theme

// The title strip: the program's name, the shown picture's name and size, the
// login control or the logged-on user's name, and the window buttons. Dragging
// it moves the frameless window.
Rectangle {
    id: header
    objectName: "headerBar"
    property string imageInfo: ""
    property bool messageNotRead: appSetting.getUserMessageNotRead()
    color: Theme.color(appSetting.themeColor, "moreDarkBg", "#1B1B1B")
    radius: 8 * appSetting.widthRatio

    // The languages by their own names, so each can be found in any of them.
    readonly property var languageNames: ["English", "简体中文", "繁體中文"]

    // The next available language; the pages re-translate at once.
    function nextLanguage() {
        var count = appTranslator.GetLanguageCount()
        if (count < 2)
            return
        var at = 0
        for (var i = 0; i < count; ++i) {
            if (appTranslator.GetLanguageByIndex(i) === appTranslator.GetLanguage())
                at = i
        }
        var next = appTranslator.GetLanguageByIndex((at + 1) % count)
        appTranslator.SetLanguage(next)
        appSetting.setLanguageIndex(next)
        appMainWindow.updateLanguage("KsMain.qml")
    }

    // The login dialog, modal over the whole window and centred in it.
    function openLogin() {
        var size = appMainWindow.getMainWindowSize()
        var w = Math.round(420 * appSetting.widthRatio)
        var h = Math.round(480 * appSetting.heightRatio)
        appMainWindow.doShowDialog("KsLoginDlg.qml", "", true, Math.round((size.width - w) / 2),
                                   Math.round((size.height - h) / 2), w, h)
    }

    Connections {
        target: appMainWindow
        function onSetBrowseImageInfo(imgInfo) { header.imageInfo = imgInfo }
    }
    Connections {
        target: appInstance
        function onUpdateUserMessageStatus(bMsgNotRead) { header.messageNotRead = bMsgNotRead }
        function onUserLoginedChanged() {
            if (!appInstance.userLogined)
                header.messageNotRead = false
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: appMainWindow.startWindowMove()
        onDoubleClicked: appMainWindow.normalWindow()
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 14 * appSetting.widthRatio
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10 * appSetting.widthRatio
        Image {
            source: "image://icon/" + encodeURIComponent("qrc:/images/logo.svg")
            width: 26 * appSetting.widthRatio
            height: width
            sourceSize: Qt.size(width * 2, height * 2)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: appTranslator.getString("IDS_LUMIVUE_NAME", "Lumi Vue")
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(16)
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Text {
        id: info
        objectName: "headerImageInfo"
        anchors.centerIn: parent
        width: parent.width * 0.5
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        text: header.imageInfo
        color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
        font.pixelSize: appSetting.getFontSize(14)
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8 * appSetting.widthRatio
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4 * appSetting.widthRatio
        Text {
            id: loginLink
            objectName: "headerLogin"
            visible: appSetting.isOnlineMode() && !appInstance.userLogined
            anchors.verticalCenter: parent.verticalCenter
            text: appTranslator.getString("IDS_CLICK_LOGIN", "click login")
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: header.openLogin()
            }
        }
        Item {
            objectName: "headerMessage"
            visible: appSetting.isOnlineMode() && appInstance.userLogined
            width: messageButton.width
            height: messageButton.height
            anchors.verticalCenter: parent.verticalCenter
            KsIconButton {
                id: messageButton
                icon: "message.svg"
                tip: appTranslator.getString("IDS_MESSAGE_TITLE", "Messages")
                onClicked: appMainWindow.showMessageInfo()
            }
            Rectangle {
                objectName: "headerMessageUnread"
                visible: header.messageNotRead
                width: 8 * appSetting.widthRatio
                height: width
                radius: width / 2
                color: "#FF4D4F"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 6 * appSetting.widthRatio
            }
        }
        Image {
            objectName: "headerAvatar"
            visible: appSetting.isOnlineMode() && appInstance.userLogined
            anchors.verticalCenter: parent.verticalCenter
            width: 26 * appSetting.widthRatio
            height: width
            sourceSize: Qt.size(width * 2, height * 2)
            fillMode: Image.PreserveAspectCrop
            // The picture the program fetched itself, else the plain figure,
            // and nothing while hidden: a plain file address loads every
            // image plug-in (see CSkinIconProvider), at start too.
            source: !(appSetting.isOnlineMode() && appInstance.userLogined) ? ""
                    : appInstance.avatarFile !== "" ? appInstance.avatarFile
                    : "image://icon/" + encodeURIComponent(appSetting.fullSkinPath + "top_icon/user.svg")
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: appMainWindow.showMyInfo()
            }
        }
        Text {
            objectName: "headerUserName"
            visible: appSetting.isOnlineMode() && appInstance.userLogined
            anchors.verticalCenter: parent.verticalCenter
            // The name comes from the service: never markup.
            textFormat: Text.PlainText
            elide: Text.ElideRight
            width: Math.min(implicitWidth, 200 * appSetting.widthRatio)
            text: appInstance.displayName
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: appMainWindow.showMyInfo()
            }
        }
        Text {
            objectName: "headerLogout"
            visible: appSetting.isOnlineMode() && appInstance.userLogined
            anchors.verticalCenter: parent.verticalCenter
            text: appTranslator.getString("IDS_LOGOUT", "Log out")
            color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
            font.pixelSize: appSetting.getFontSize(12)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: appInstance.logoutUser()
            }
        }
        KsIconButton {
            objectName: "languageButton"
            icon: "language.svg"
            tip: appTranslator.getString("IDS_LANGUAGE", "Language") + ": " + header.languageNames[appTranslator.GetLanguage()]
            onClicked: header.nextLanguage()
        }
        KsIconButton {
            objectName: "keysHelpButton"
            icon: "keys_help.svg"
            tip: appTranslator.getString("IDS_KEYS_HELP_TITLE", "Keys") + " (F1)"
            onClicked: appMainWindow.showKeysHelp()
        }
        KsIconButton {
            icon: "window_min.svg"
            tip: appTranslator.getString("IDS_EDIT_MIN", "Min")
            onClicked: appMainWindow.miniWindow()
        }
        KsIconButton {
            icon: "window_restore.svg"
            tip: appTranslator.getString("IDS_EDIT_RESTORE", "restore")
            onClicked: appMainWindow.normalWindow()
        }
        KsIconButton {
            icon: "window_close.svg"
            tip: appTranslator.getString("IDS_EDIT_CLOSE", "Close")
            onClicked: appMainWindow.quitWindow()
        }
    }
}
