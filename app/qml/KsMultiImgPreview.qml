import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The page strip of a PDF or AI document: one thumbnail per page, filled while
// the pages are rendered; a click shows that page in the viewer.
Rectangle {
    id: strip
    objectName: "pageStrip"
    readonly property real ratio: appSetting.heightRatio
    color: "#CC1B1B1B"

    ListView {
        id: pages
        objectName: "pageList"
        anchors.fill: parent
        anchors.margins: 10 * strip.ratio
        orientation: ListView.Horizontal
        spacing: 10 * strip.ratio
        clip: true
        model: multiImgPreviewModel
        ScrollBar.horizontal: ScrollBar {}

        delegate: Rectangle {
            objectName: "page" + img_number
            height: pages.height - 14 * strip.ratio
            width: Math.max(height / 2, img_width * height / (130 * strip.ratio))
            color: "#FFFFFF"
            border.width: img_select ? 3 : 0
            border.color: "#4C8BF5"

            Image {
                anchors.fill: parent
                anchors.margins: parent.border.width
                fillMode: Image.PreserveAspectFit
                cache: false
                source: img_data
            }
            Text {
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.margins: 4
                text: img_number + 1
                color: "#333333"
                font.pixelSize: appSetting.getFontSize(11)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: appMainWindow.browseMultiImgIndex(img_number)
            }
        }
    }
}
