import QtQuick 2.15
import QtQuick.Controls 2.15
import "../KsTheme.js" as Theme

// The "mobile pic" section: pairing with a phone through the QR panel, and the
// files received while the program runs, newest first; a click shows one in
// the viewer when it is a picture the viewer reads.
Item {
    id: page
    objectName: "mobilePicPage"
    readonly property real ratio: appSetting.widthRatio

    function openQrcodePanel() {
        var size = appMainWindow.getMainWindowSize()
        var w = Math.round(360 * appSetting.widthRatio)
        var h = Math.round(420 * appSetting.heightRatio)
        appMainWindow.doShowDialog("transfer/KsQrcodePanel.qml", "", false,
                                   size.width - w - Math.round(20 * appSetting.widthRatio),
                                   Math.round(50 * appSetting.heightRatio), w, h)
    }

    ListModel { id: received }

    Connections {
        target: appInstance
        function onDownloadFinish(strTag, bSuccess, strFilePath) {
            if (bSuccess)
                received.insert(0, { path: strFilePath, name: strFilePath.substring(strFilePath.lastIndexOf("/") + 1) })
        }
    }

    Button {
        id: scan
        objectName: "openQrcodePanel"
        anchors.top: parent.top
        anchors.topMargin: 8 * page.ratio
        anchors.horizontalCenter: parent.horizontalCenter
        text: appTranslator.getString("IDS_transform_by_scan_code", "transform by scan code")
        font.pixelSize: appSetting.getFontSize(14)
        onClicked: page.openQrcodePanel()
    }

    ListView {
        objectName: "receivedList"
        anchors.top: scan.bottom
        anchors.topMargin: 8 * page.ratio
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: received
        delegate: Text {
            width: ListView.view.width
            leftPadding: 12 * page.ratio
            height: 28 * page.ratio
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideMiddle
            // Names come from the phone: never markup.
            textFormat: Text.PlainText
            text: model.name
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(13)
            MouseArea {
                anchors.fill: parent
                onClicked: appInstance.openReceivedFile(model.path)
            }
        }
    }
}
