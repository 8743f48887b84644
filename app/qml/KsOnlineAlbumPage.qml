import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The signed-in user's pictures on the service, two per row. A click shows
// the picture in the viewer (the album fetches it first); the shown one can
// be saved into the download folder or deleted from the service.
Item {
    id: page
    objectName: "onlineAlbumPage"
    property int curBrowseIndex: -1
    property string status: ""
    readonly property real ratio: appSetting.widthRatio

    function tr(key, text) { return appTranslator.getString(key, text) }

    function openRow(index) {
        curBrowseIndex = index
        appMainWindow.setBrowseSource("online")
        onlineAlbum.open(index)
    }

    // Keeps the file under a free name in the download folder.
    function saveShown() {
        var bytes = onlineAlbum.cachedBytes(curBrowseIndex)
        if (curBrowseIndex < 0 || bytes.byteLength === 0)
            return false
        var folder = appSetting.getDownloadPath()
        var name = onlineAlbum.freeName(curBrowseIndex, folder)
        var saved = appMainWindow.saveImageFile(folder, name, bytes)
        status = saved ? tr("IDS_ONLINEPHOTO_SAVED", "Saved as") + " " + folder + "/" + name
                       : tr("IDS_ONLINEPHOTO_SAVE_FAILED", "Could not save the picture.")
        return saved
    }

    function removeShown() {
        if (curBrowseIndex >= 0)
            onlineAlbum.remove(curBrowseIndex)
    }

    function askRemove() {
        if (curBrowseIndex < 0)
            return
        var answer = appMainWindow.showMessage(tr("IDS_BROWSER_DELETE_TITLE", "Message"),
                                               tr("IDS_ONLINEPHOTO_DELETE_Q", "Delete this picture from the online album?"),
                                               "YESNO", "QUESTION")
        if (answer === 0)
            removeShown()
    }

    Connections {
        target: onlineAlbum
        function onListed(code) {
            appMainWindow.setOnlineBrowseList(onlineAlbum.urls())
            page.status = code === 0 ? "" : page.tr("IDS_ONLINEPHOTO_LIST_FAILED", "The album could not be read.")
        }
        function onRemoved(code, row) {
            if (code !== 0) {
                page.status = page.tr("IDS_ONLINEPHOTO_DELETE_FAILED", "The picture could not be deleted.")
                return
            }
            appMainWindow.setOnlineBrowseList(onlineAlbum.urls())
            page.curBrowseIndex = -1
            page.status = ""
        }
        function onPictureFailed(row) {
            page.status = page.tr("IDS_ONLINEPHOTO_OPEN_FAILED", "The picture could not be fetched.")
        }
    }

    Connections {
        target: appMainWindow
        function onBrowseImageOrder(browseSource, nIndex, imgCnt) {
            if (browseSource === "online")
                page.curBrowseIndex = nIndex
        }
    }

    Row {
        id: buttons
        spacing: 6 * page.ratio
        Button {
            objectName: "albumRefresh"
            text: page.tr("IDS_ONLINEPHOTO_REFRESH", "Refresh")
            onClicked: onlineAlbum.refresh()
        }
        Button {
            objectName: "albumSave"
            enabled: page.curBrowseIndex >= 0
            text: page.tr("IDS_ONLINEPHOTO_SAVE", "Save")
            onClicked: page.saveShown()
        }
        Button {
            objectName: "albumDelete"
            enabled: page.curBrowseIndex >= 0
            text: page.tr("IDS_EDIT_DELETE", "Delete")
            onClicked: page.askRemove()
        }
    }

    Text {
        id: statusText
        objectName: "albumStatus"
        anchors.top: buttons.bottom
        anchors.topMargin: 4 * page.ratio
        width: parent.width
        text: onlineAlbum.busy && page.status === "" ? page.tr("IDS_ONLINEPHOTO_LOADING", "Loading…") : page.status
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.color(appSetting.themeColor, "mainText", "#E6E7E9")
        font.pixelSize: appSetting.getFontSize(12)
    }

    GridView {
        id: grid
        objectName: "albumGrid"
        anchors.top: statusText.bottom
        anchors.topMargin: 4 * page.ratio
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        cellWidth: width / 2
        cellHeight: cellWidth
        model: onlineAlbum.model
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.fill: parent
                anchors.margins: 3 * page.ratio
                color: index === page.curBrowseIndex ? Theme.color(appSetting.themeColor, "selectedBg", "#2F4A6E")
                                                     : Theme.color(appSetting.themeColor, "mainBg", "#2B2D31")
                Image {
                    anchors.fill: parent
                    anchors.margins: 4 * page.ratio
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: photo_thumb
                }
                MouseArea {
                    id: tileMouse
                    objectName: "albumTile" + index
                    anchors.fill: parent
                    onClicked: page.openRow(index)
                }
            }
        }
    }
}
