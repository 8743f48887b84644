import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The shown picture's information: file, size, format and its camera's EXIF lines.
KsPageFrame {
    id: page
    objectName: "imageInfo"
    pageName: "KsImageInfo.qml"
    title: appTranslator.getString("IDS_IMAGE_INFO_TITLE", "Picture information")

    Flickable {
        anchors.fill: parent
        contentHeight: infoText.height
        clip: true
        Text {
            id: infoText
            objectName: "imageInfoText"
            width: parent.width
            wrapMode: Text.Wrap
            // It names the file: never markup.
            textFormat: Text.PlainText
            lineHeight: 1.3
            text: appMainWindow.getImageInfoText() || appTranslator.getString("IDS_IMAGE_INFO_NONE", "No picture is shown.")
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(14)
        }
    }
}
