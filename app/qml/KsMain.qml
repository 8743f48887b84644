import QtQuick 2.15
import "KsTheme.js" as Theme

// The root page: the header bar over the viewer, which the main window embeds
// on the left, and the browse control on the right.
Rectangle {
    id: root
    property int pageIndex: 0
    color: Theme.color(appSetting.themeColor, "moreDarkBg", "#1B1B1B")
    focus: true
    // Handled here once; the window must not see the same key again.
    Keys.onPressed: {
        appMainWindow.keyPressEvent(event.key, event.modifiers, event.isAutoRepeat)
        event.accepted = true
    }
    Keys.onReleased: appMainWindow.keyReleaseEvent(event.key, event.modifiers, event.isAutoRepeat)

    function showToast(text) {
        toastText.text = text
        toast.opacity = 1
        toastTimer.restart()
    }

    KsHeaderBar {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 45 * appSetting.heightRatio
        visible: root.pageIndex !== 2
    }

    Rectangle {
        id: toast
        opacity: 0
        visible: opacity > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60 * appSetting.heightRatio
        width: toastText.implicitWidth + 40 * appSetting.widthRatio
        height: toastText.implicitHeight + 20 * appSetting.heightRatio
        radius: height / 2
        color: Theme.color(appSetting.themeColor, "darkBg", "#333333")
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Text {
            id: toastText
            anchors.centerIn: parent
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
        }
        Timer {
            id: toastTimer
            interval: 2000
            onTriggered: toast.opacity = 0
        }
    }

    Component.onCompleted: {
        appMainWindow.setBrowseWidget()
        appMainWindow.doShowDialog("KsBrowseCtrl.qml", "", false, 0, 0, 0, 0)
    }
}
