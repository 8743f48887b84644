import QtQuick 2.15
import "KsTheme.js" as Theme

// For a camera RAW file: the RAW reader's own development of it, with the
// camera's make and model. Hidden for other files.
Rectangle {
    id: rawPreview
    objectName: "rawPreview"
    property int generation: 0
    property string camera: ""
    readonly property real ratio: appSetting.widthRatio
    visible: false
    height: visible ? 200 * ratio : 0
    color: Theme.color(appSetting.themeColor, "darkBg", "#2A2A2A")

    Connections {
        target: appMainWindow
        function onSetCurBrowserImageFileName(fileName) {
            rawPreview.visible = appMainWindow.isRawImageFile(fileName)
            if (rawPreview.visible)
                appMainWindow.developRawPreview(fileName)
        }
        function onRawPreviewProgress(percent) {
            if (percent !== 100)
                return
            var info = appMainWindow.getRawCameraInfo()
            rawPreview.camera = (info.make || "") + " " + (info.model || "")
            rawPreview.generation++
        }
    }

    Image {
        objectName: "rawPreviewImage"
        anchors.fill: parent
        anchors.margins: 6 * rawPreview.ratio
        anchors.bottomMargin: 26 * rawPreview.ratio
        fillMode: Image.PreserveAspectFit
        cache: false
        source: rawPreview.generation > 0 ? "image://CodeImg/rawreadpreview?n=" + rawPreview.generation : ""
    }
    Text {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: 6 * rawPreview.ratio
        text: "RAW  " + rawPreview.camera
        color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
        font.pixelSize: appSetting.getFontSize(11)
    }
}
