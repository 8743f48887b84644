import QtQuick 2.15
import "KsTheme.js" as Theme

// The title strip: the program's name, the shown picture's name and size, and
// the window buttons. Dragging it moves the frameless window.
Rectangle {
    id: header
    property string imageInfo: ""
    color: Theme.color(appSetting.themeColor, "moreDarkBg", "#1B1B1B")
    radius: 8 * appSetting.widthRatio

    Connections {
        target: appMainWindow
        function onSetBrowseImageInfo(imgInfo) { header.imageInfo = imgInfo }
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
            source: "qrc:/images/logo.svg"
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
