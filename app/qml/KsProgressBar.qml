import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// Shown over the window while a document's first page is rendered.
Rectangle {
    id: progress
    objectName: "progressPage"
    color: "#801B1B1B"

    // Clicks do not reach what lies below while the page is up.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    Column {
        anchors.centerIn: parent
        spacing: 12 * appSetting.heightRatio
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: progress.visible
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: appTranslator.getString("IDS_PAGES_LOADING", "Loading pages…")
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
        }
    }
}
