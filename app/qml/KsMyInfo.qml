import QtQuick 2.15
import "KsTheme.js" as Theme

// The logged-on user's account: the name and account the service gave, and logging out.
KsPageFrame {
    id: page
    objectName: "myInfo"
    pageName: "KsMyInfo.qml"
    title: appTranslator.getString("IDS_MY_INFO_TITLE", "My account")

    Column {
        anchors.fill: parent
        spacing: 12 * page.ratio
        Repeater {
            model: [
                { key: "IDS_MY_INFO_NAME", text: "Name", value: appInstance.displayName },
                { key: "IDS_MY_INFO_ACCOUNT", text: "Account", value: appInstance.loginUserName }
            ]
            delegate: Row {
                spacing: 12 * page.ratio
                Text {
                    width: 120 * page.ratio
                    text: appTranslator.getString(modelData.key, modelData.text)
                    color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
                    font.pixelSize: appSetting.getFontSize(14)
                }
                Text {
                    // From the service: never markup.
                    textFormat: Text.PlainText
                    text: modelData.value
                    color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
                    font.pixelSize: appSetting.getFontSize(14)
                }
            }
        }
        Text {
            objectName: "myInfoLogout"
            text: appTranslator.getString("IDS_LOGOUT", "Log out")
            color: Theme.color(appSetting.themeColor, "primaryText", "#0297D7")
            font.pixelSize: appSetting.getFontSize(14)
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    appInstance.logoutUser()
                    page.close()
                }
            }
        }
    }
}
