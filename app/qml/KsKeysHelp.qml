import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The keys of the viewer, from the main window's key table (defaults and the
// shortcut file), and the choice between trash and permanent deletion.
Rectangle {
    id: page
    objectName: "keysHelp"
    readonly property real ratio: appSetting.widthRatio
    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")
    radius: 8 * ratio
    border.color: "#8D8D8D"
    focus: true

    function close() { appMainWindow.closeDialog("KsKeysHelp.qml") }
    Keys.onEscapePressed: close()
    Keys.onPressed: if (event.key === Qt.Key_F1) close()

    Text {
        id: title
        objectName: "keysHelpTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 16 * page.ratio
        text: appTranslator.getString("IDS_KEYS_HELP_TITLE", "Keys")
        color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
        font.pixelSize: appSetting.getFontSize(18)
        font.bold: true
    }

    ListView {
        id: rows
        objectName: "keysHelpRows"
        anchors.top: title.bottom
        anchors.bottom: options.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16 * page.ratio
        clip: true
        model: appMainWindow.getKeyHelp()
        delegate: Row {
            spacing: 12 * page.ratio
            height: 26 * page.ratio
            Text {
                width: 150 * page.ratio
                text: modelData.keys
                color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
                font.pixelSize: appSetting.getFontSize(14)
                font.bold: true
            }
            Text {
                text: modelData.text
                color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
                font.pixelSize: appSetting.getFontSize(14)
            }
        }
    }

    Row {
        id: options
        anchors.bottom: closeButton.top
        anchors.left: parent.left
        anchors.margins: 16 * page.ratio
        CheckBox {
            id: permanent
            objectName: "deletePermanently"
            checked: appMainWindow.isDeletePermanent()
            onToggled: appMainWindow.setDeletePermanent(checked)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: appTranslator.getString("IDS_DELETE_PERMANENTLY", "Delete pictures for good instead of moving them to the trash")
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
        }
    }

    Rectangle {
        id: closeButton
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 16 * page.ratio
        width: 100 * page.ratio
        height: 36 * page.ratio
        radius: 4 * page.ratio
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
            onClicked: page.close()
        }
    }
}
