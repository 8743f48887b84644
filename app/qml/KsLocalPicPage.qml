import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The pictures of one folder as a grid of thumbnails, three per row. The
// first tile opens a file; the others show their picture in the viewer.
Item {
    id: page
    objectName: "localPicPage"
    property int curBrowseIndex: -1
    property string curBrowseImageUrl: ""
    property int progressChecked: 0
    property int progressAmount: 0
    property bool loading: false
    readonly property real ratio: appSetting.widthRatio

    // The tiles' tooltips share one popup per page; it takes the program's font.
    Component.onCompleted: page.ToolTip.toolTip.font.family = appSetting.getFontFamily()

    function listCurrentDirectory(filterWord) {
        if (filterWord === undefined)
            appMainWindow.notifyFolderChanged(appMainWindow.curDirectory, true)
        else
            appMainWindow.notifyFolderChanged(appMainWindow.curDirectory, true, filterWord)
    }

    function openRow(index, url) {
        if (index === 0) {
            appMainWindow.openFileForAddPic("browse", "")
            return
        }
        curBrowseIndex = index
        curBrowseImageUrl = url
        appMainWindow.doBrowseImage(url, index)
        appMainWindow.closeFolderTree()
    }

    // The tile of the shown picture, also when it was opened from outside the grid.
    function syncSelection() {
        if (curBrowseImageUrl === "")
            return
        if (curBrowseIndex > 0 && curBrowseIndex < photoListModel.count
                && photoListModel.get(curBrowseIndex, "image_url") === curBrowseImageUrl)
            return
        for (var row = 1; row < photoListModel.count; ++row) {
            if (photoListModel.get(row, "image_url") === curBrowseImageUrl) {
                curBrowseIndex = row
                // Stepping goes on from the shown picture (the viewer keeps it, no reload).
                if (appMainWindow.getBrowseSource() === "local" && appMainWindow.getCurrentImageIndex() !== row)
                    appMainWindow.doBrowseImage(curBrowseImageUrl, row)
                return
            }
        }
    }

    onVisibleChanged: if (visible) listCurrentDirectory("all_supported")

    Connections {
        target: appMainWindow
        function onSetCurBrowserImageFileNameList() { page.listCurrentDirectory() }
        function onBrowseImageOrder(browseSource, nIndex, imgCnt) {
            if (browseSource !== "local")
                return
            page.curBrowseIndex = nIndex
            if (nIndex > 0 && nIndex < photoListModel.count)
                grid.positionViewAtIndex(nIndex, GridView.Contain)
        }
        function onSetCurBrowserImageFileName(fileName) {
            page.curBrowseImageUrl = fileName
            page.syncSelection()
        }
        function onUpdateProgressFinished() { page.syncSelection() }
        function onBrowseLocalImageSelect() {
            if (page.curBrowseIndex !== -1)
                appMainWindow.doBrowseImage(page.curBrowseImageUrl, page.curBrowseIndex)
        }
        function onNotifyDorpIndex(dorpImageIndex) { page.curBrowseIndex = dorpImageIndex + 1 }
        function onUpdateProgressValue(nChecked, nAmount) {
            page.progressChecked = nChecked
            page.progressAmount = nAmount
            page.loading = nAmount > 1 && nChecked < nAmount
        }
        function onUpdateFolderInfo() { folderText.text = appMainWindow.getCurrentFolder() }
        function onBrowseDeleteImageSelect() { page.curBrowseIndex = appMainWindow.getCurrentImageIndex() }
    }

    Row {
        id: toolRow
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 36 * page.ratio
        spacing: 4 * page.ratio
        KsIconButton {
            objectName: "refreshButton"
            icon: "refresh.svg"
            tip: appTranslator.getString("IDS_ONLINEPHOTO_REFRESH", "Refresh")
            onClicked: appMainWindow.batchProcessChangeFilter("all_supported")
        }
        KsIconButton {
            objectName: "browseFolderButton"
            icon: "browse.svg"
            tip: appTranslator.getString("IDS_EDIT_BROWSE", "browse")
            onClicked: {
                appMainWindow.batchProcessChangeFilter("all_supported")
                appMainWindow.showFolderTree(0, 0, 0, 0, "")
            }
        }
        KsIconButton {
            objectName: "folderBrowserButton"
            icon: "folders.svg"
            tip: appTranslator.getString("IDS_FOLDER_BROWSER", "Folders")
            onClicked: appMainWindow.showFolderBrowser()
        }
        Text {
            id: folderText
            width: toolRow.width - 3 * 44 * page.ratio
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideMiddle
            text: appMainWindow.getCurrentFolder()
            color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
            font.pixelSize: appSetting.getFontSize(12)
        }
    }

    ProgressBar {
        id: progress
        objectName: "thumbProgress"
        anchors.top: toolRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        visible: page.loading
        from: 0
        to: Math.max(1, page.progressAmount)
        value: page.progressChecked
    }

    GridView {
        id: grid
        objectName: "photoGrid"
        anchors.top: progress.bottom
        anchors.topMargin: 4 * page.ratio
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: rawPreview.top
        clip: true
        cellWidth: width / 3
        cellHeight: cellWidth
        model: photoListModel
        currentIndex: page.curBrowseIndex
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            width: grid.cellWidth - 4 * page.ratio
            height: grid.cellHeight - 4 * page.ratio
            radius: 4 * page.ratio
            color: index === page.curBrowseIndex ? Theme.color(appSetting.themeColor, "mainBg", "#555555")
                                                 : Theme.color(appSetting.themeColor, "darkBg", "#2A2A2A")
            border.width: index === page.curBrowseIndex ? 2 : 0
            border.color: "#4C8BF5"

            Image {
                anchors.fill: parent
                anchors.margins: 6 * page.ratio
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                source: index === 0 || !thumb_url ? "" : thumb_url
                sourceSize.width: 128
                sourceSize.height: 128
            }
            Text {
                visible: index !== 0 && !thumb_url
                anchors.fill: parent
                anchors.margins: 4 * page.ratio
                wrapMode: Text.WrapAnywhere
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: name || ""
                color: Theme.color(appSetting.themeColor, "mainText", "#CCCCCC")
                font.pixelSize: appSetting.getFontSize(10)
            }
            Text {
                visible: index === 0
                anchors.centerIn: parent
                text: "+"
                color: "#FFFFFF"
                font.pixelSize: appSetting.getFontSize(28)
            }
            MouseArea {
                id: tileMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: page.openRow(index, image_url || "")
            }
            ToolTip.visible: index !== 0 && tileMouse.containsMouse
            ToolTip.delay: 500
            ToolTip.text: (name || "") + "\n" + appTranslator.getString("IDS_LABEL_PIXEL", "pixel") + ":" + image_pixel_size
                          + "\n" + image_storage_size
        }
    }

    KsRawPreview {
        id: rawPreview
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
