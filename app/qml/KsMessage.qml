import QtQuick 2.15
import "KsTheme.js" as Theme

// The user's inbox (userMessageModel), newest first. Opening it with unread
// mail marks the newest shown message, and with it every older one, read.
// Every text comes from the service and is shown as plain text.
Rectangle {
    id: page
    objectName: "messagePage"
    readonly property real ratio: appSetting.widthRatio
    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")
    radius: 8 * ratio
    border.color: "#8D8D8D"
    focus: true

    function close() { appMainWindow.closeDialog("KsMessage.qml") }
    function markRead() {
        if (appSetting.getUserMessageNotRead() && userMessageModel.count > 0)
            appInstance.viewUserMessage(userMessageModel.get(0, "id"))
    }
    Keys.onEscapePressed: close()
    Component.onCompleted: markRead()
    onVisibleChanged: if (visible) markRead()

    Text {
        id: title
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 16 * page.ratio
        text: appTranslator.getString("IDS_MESSAGE_TITLE", "Messages")
        color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
        font.pixelSize: appSetting.getFontSize(18)
        font.bold: true
    }
    Text {
        objectName: "messageClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16 * page.ratio
        text: appTranslator.getString("IDS_EDIT_CLOSE", "Close")
        color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
        font.pixelSize: appSetting.getFontSize(14)
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: page.close()
        }
    }

    Text {
        objectName: "messageEmpty"
        visible: userMessageModel.count === 0
        anchors.centerIn: parent
        text: appTranslator.getString("IDS_MESSAGE_NONE", "No messages")
        color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
        font.pixelSize: appSetting.getFontSize(14)
    }

    ListView {
        objectName: "messageList"
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16 * page.ratio
        spacing: 10 * page.ratio
        clip: true
        model: userMessageModel
        delegate: Column {
            width: ListView.view.width
            spacing: 4 * page.ratio
            Row {
                spacing: 6 * page.ratio
                Rectangle {
                    objectName: "messageUnread"
                    visible: model.status === 0
                    width: 8 * page.ratio
                    height: width
                    radius: width / 2
                    color: "#FF4D4F"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "messageTitle"
                    textFormat: Text.PlainText
                    text: model.title
                    color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
                    font.pixelSize: appSetting.getFontSize(14)
                    font.bold: model.status === 0
                }
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: model.describtion
                color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
                font.pixelSize: appSetting.getFontSize(13)
            }
            Text {
                textFormat: Text.PlainText
                text: model.createtime
                color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
                font.pixelSize: appSetting.getFontSize(12)
            }
        }
    }
}
