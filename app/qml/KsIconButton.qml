import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// A square tool button with an SVG icon from the skin and a translated tooltip.
Item {
    id: button
    property string icon: ""
    property string tip: ""
    property string label: ""
    property bool showLabel: false
    property real ratio: appSetting.widthRatio
    signal clicked()

    implicitWidth: showLabel ? 160 * ratio : 40 * ratio
    implicitHeight: 40 * ratio
    opacity: enabled ? 1.0 : 0.35

    Rectangle {
        anchors.fill: parent
        radius: 6 * button.ratio
        color: mouse.pressed ? Theme.color(appSetting.themeColor, "btnDefaultPressed", "#333333")
             : mouse.containsMouse ? Theme.color(appSetting.themeColor, "btnDefaultHover", "#797979")
             : "transparent"
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: button.showLabel ? 8 * button.ratio : (button.width - image.width) / 2
        spacing: 10 * button.ratio
        Image {
            id: image
            // Through the icon provider: a plain file address loads every image plug-in first.
            source: button.icon === "" ? "" : "image://icon/" + encodeURIComponent(appSetting.fullSkinPath + "top_icon/" + button.icon)
            width: 24 * button.ratio
            height: width
            sourceSize: Qt.size(width * 2, height * 2)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: button.showLabel
            text: button.label
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        onClicked: button.clicked()
        onContainsMouseChanged: containsMouse && button.tip !== "" ? mtoolTip.showToolTip(button.tip) : mtoolTip.hideToolTip()
    }
}
