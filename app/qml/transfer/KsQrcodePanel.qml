import QtQuick 2.15
import QtQuick.Controls 2.15
import com.kestrune.KsQrcode 1.0
import ".."
import "../KsTheme.js" as Theme

// Pairing with the phone application: the QR code carries this PC's address,
// direct port and account; below it, whether received pictures open by themselves.
Rectangle {
    id: panel
    objectName: "qrcodePanel"
    readonly property real ratio: appSetting.widthRatio
    readonly property string pageName: "transfer/KsQrcodePanel.qml"
    property bool autoOpen: appSetting.value("transfer/auto_open", false) === true

    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")
    radius: 8 * ratio

    Text {
        id: title
        anchors.left: parent.left
        anchors.leftMargin: 16 * panel.ratio
        anchors.verticalCenter: close.verticalCenter
        text: appTranslator.getString("IDS_transform_by_scan_code", "transform by scan code")
        color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
        font.pixelSize: appSetting.getFontSize(16)
    }

    KsIconButton {
        id: close
        objectName: "qrcodePanelClose"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6 * panel.ratio
        icon: "window_close.svg"
        tip: appTranslator.getString("IDS_EDIT_CLOSE", "Close")
        onClicked: appMainWindow.closeDialog(panel.pageName)
    }

    Rectangle {
        id: square
        objectName: "qrcodeSquare"
        anchors.top: close.bottom
        anchors.topMargin: 8 * panel.ratio
        anchors.horizontalCenter: parent.horizontalCenter
        width: 240 * panel.ratio
        height: width
        color: "#FFFFFF"
        KsQrcode {
            objectName: "qrcode"
            anchors.centerIn: parent
            width: parent.width * 0.9
            height: width
            qrcode: appInstance.qrcodeString
        }
    }

    Column {
        anchors.top: square.bottom
        anchors.topMargin: 12 * panel.ratio
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4 * panel.ratio
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: appTranslator.getString("IDS_welcome_use_app", "welcome use app")
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: appTranslator.getString("IDS_scan_code_and_upload", "scan code and upload")
            color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
            font.pixelSize: appSetting.getFontSize(14)
        }
        CheckBox {
            id: autoOpenBox
            objectName: "autoOpenBox"
            anchors.horizontalCenter: parent.horizontalCenter
            text: appTranslator.getString("IDS_TRANSFER_AUTO_OPEN", "auto open")
            font.pixelSize: appSetting.getFontSize(14)
            contentItem: Text {
                leftPadding: autoOpenBox.indicator.width + autoOpenBox.spacing
                verticalAlignment: Text.AlignVCenter
                text: autoOpenBox.text
                font: autoOpenBox.font
                color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            }
            checked: panel.autoOpen
            onClicked: {
                panel.autoOpen = checked
                appSetting.setValue("transfer/auto_open", checked)
            }
        }
    }
}
