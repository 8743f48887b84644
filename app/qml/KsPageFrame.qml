import QtQuick 2.15
import "KsTheme.js" as Theme

// The frame of a small modal page: its title at the top, its content in the
// middle and a close button at the bottom; Escape closes it too.
Rectangle {
    id: frame
    property string title: ""
    property string pageName: ""
    default property alias content: body.data
    readonly property real ratio: appSetting.widthRatio
    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")
    radius: 8 * ratio
    border.color: "#8D8D8D"
    focus: true

    function close() { appMainWindow.closeDialog(frame.pageName) }
    Keys.onEscapePressed: close()

    Text {
        id: titleText
        objectName: "pageTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 16 * frame.ratio
        text: frame.title
        color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
        font.pixelSize: appSetting.getFontSize(18)
        font.bold: true
    }

    Item {
        id: body
        anchors.top: titleText.bottom
        anchors.bottom: closeButton.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16 * frame.ratio
    }

    Rectangle {
        id: closeButton
        objectName: "pageClose"
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 16 * frame.ratio
        width: 100 * frame.ratio
        height: 36 * frame.ratio
        radius: 4 * frame.ratio
        color: closeMouse.containsMouse ? "#4C8BF5" : "#555555"
        Text {
            anchors.centerIn: parent
            text: appTranslator.getString("IDS_EDIT_CLOSE", "Close")
            color: "#FFFFFF"
            font.pixelSize: appSetting.getFontSize(14)
        }
        MouseArea {
            id: closeMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: frame.close()
        }
    }
}
