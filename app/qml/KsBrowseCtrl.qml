import QtQuick 2.15
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme
import "transfer"

// The viewer's control panel on the right: stepping, turning, deleting,
// background, editing and printing, and the picture sources below.
Rectangle {
    id: ctrl
    objectName: "browseCtrl"
    property string panelSize: "max"
    property string functionName: "localpic"
    property string curImgFileUrl: ""
    property string bgColor: "#1B1B1B"
    property bool turned: false
    property bool canUndo: false
    readonly property bool wide: panelSize === "max"
    // A file has arrived from a phone since the "mobile pic" section was last opened.
    property bool newDownload: appInstance.newDownload()
    readonly property real ratio: appSetting.widthRatio

    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")

    // Native calls that arrive with later parts of the program are offered
    // only once the main window has them.
    function has(method) { return typeof appMainWindow[method] === "function" }

    function browseCheckFileExists() {
        return curImgFileUrl !== "" && appMainWindow.checkFileExists(curImgFileUrl)
    }

    function togglePanel() {
        panelSize = wide ? "min" : "max"
        appMainWindow.setBrowserSize(panelSize)
    }

    function switchBackground() {
        if (!browseCheckFileExists())
            return
        bgColor = bgColor === "#1B1B1B" ? "#FFFFFF" : "#1B1B1B"
        appMainWindow.changeBrowserBgColor(bgColor)
    }

    function askDelete() {
        if (functionName === "online_photo") {
            albumPage.askRemove()
            return
        }
        if (functionName !== "localpic" || curImgFileUrl === "")
            return
        var answer = appMainWindow.showMessage(
                    appTranslator.getString("IDS_BROWSER_DELETE_TITLE", "Message"),
                    appMainWindow.deleteQuestionText(curImgFileUrl),
                    "YESNO", "QUESTION")
        if (answer === 0)
            appMainWindow.deleteImageFile(curImgFileUrl, appMainWindow.getCurrentImageIndex())
    }

    Connections {
        target: appMainWindow
        function onSetCurBrowserImageFileName(fileName) {
            ctrl.curImgFileUrl = fileName
            ctrl.turned = appMainWindow.hasUnsavedTurn()
        }
        function onBrowserBtnPre() { appMainWindow.backImage() }
        function onBrowserBtnNext() { appMainWindow.forwardImage() }
        function onTurnChanged() { ctrl.turned = appMainWindow.hasUnsavedTurn() }
        function onDeleteUndoChanged() { ctrl.canUndo = appMainWindow.canUndoDelete() }
    }

    Connections {
        target: appInstance
        function onNewDownloadChanged() { ctrl.newDownload = appInstance.newDownload() }
    }

    Column {
        id: tools
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 6 * ctrl.ratio
        spacing: 4 * ctrl.ratio

        KsIconButton {
            icon: ctrl.wide ? "panel_shrink.svg" : "panel_open.svg"
            tip: ctrl.wide ? appTranslator.getString("IDS_LABEL_SHRINK", "shrink") : appTranslator.getString("IDS_LABEL_OPEN", "open")
            onClicked: ctrl.togglePanel()
        }

        Flow {
            width: parent.width
            spacing: 4 * ctrl.ratio
            Repeater {
                model: [
                    { icon: "back.svg", key: "IDS_EDIT_BACK", text: "Back", action: "back" },
                    { icon: "forward.svg", key: "IDS_EDIT_FORWARD", text: "Forward", action: "forward" },
                    { icon: "rotate_left.svg", key: "IDS_EDIT_ROTATELEFT", text: "Anticlockwise", action: "left" },
                    { icon: "rotate_right.svg", key: "IDS_EDIT_ROTATERIGHT", text: "Clockwise", action: "right" },
                    { icon: "edit.svg", key: "IDS_HOME_EDIT", text: "Edit", action: "edit" },
                    { icon: "delete.svg", key: "IDS_EDIT_DELETE", text: "Delete", action: "delete" },
                    { icon: "bgcolor.svg", key: "IDS_BUTTON_TEXT_BGCOLOR_SWITCHING", text: "Switch background color.", action: "background" },
                    { icon: "print.svg", key: "IDS_FILE_PRINT", text: "Print", action: "print" },
                    { icon: "save_turn.svg", key: "IDS_TURN_SAVE", text: "Save turn", action: "saveTurn" },
                    { icon: "undo_delete.svg", key: "IDS_UNDO_DELETE", text: "Undo delete", action: "undoDelete" },
                    { icon: "info.svg", key: "IDS_EDIT_INFO", text: "Information", action: "info" }
                ]
                delegate: KsIconButton {
                    objectName: "tool_" + modelData.action
                    icon: modelData.icon
                    label: appTranslator.getString(modelData.key, modelData.text)
                    tip: label
                    showLabel: ctrl.wide
                    width: ctrl.wide ? (tools.width - 4 * ctrl.ratio) / 2 : implicitWidth
                    enabled: modelData.action === "edit" ? ctrl.has("editImageFile")
                           : modelData.action === "print" ? ctrl.has("doMenuprintFile")
                           : modelData.action === "saveTurn" ? ctrl.turned
                           : modelData.action === "undoDelete" ? ctrl.canUndo
                           : true
                    onClicked: ctrl.runTool(modelData.action)
                }
            }
        }
    }

    function runTool(action) {
        if (action === "delete") {
            askDelete()
            return
        }
        if (action === "undoDelete") {
            appMainWindow.undoDelete()
            return
        }
        if (action === "background") {
            switchBackground()
            return
        }
        if (action === "info") {
            appMainWindow.showInfoDlg()
            return
        }
        if (!browseCheckFileExists())
            return
        if (action === "back") appMainWindow.backImage()
        else if (action === "forward") appMainWindow.forwardImage()
        else if (action === "left") appMainWindow.rotateImage(-90)
        else if (action === "right") appMainWindow.rotateImage(90)
        else if (action === "edit") appMainWindow.editImageFile(curImgFileUrl, false, "")
        else if (action === "print") appMainWindow.doMenuprintFile()
        else if (action === "saveTurn") appMainWindow.saveTurn()
    }

    Column {
        id: sections
        visible: ctrl.wide
        anchors.top: tools.bottom
        anchors.topMargin: 12 * ctrl.ratio
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 2 * ctrl.ratio

        Repeater {
            model: [
                { name: "localpic", key: "IDS_PICTURE_LOCAL_PIC", text: "local picture", online: false },
                { name: "online_photo", key: "IDS_PICTURE_ONLINE_ALBUM", text: "online album", online: true },
                { name: "mobilepic", key: "IDS_PICTURE_MOBILE_PIC", text: "mobile pic", online: false }
            ]
            delegate: Rectangle {
                visible: !modelData.online || (appSetting.isOnlineMode() && ctrl.has("doBrowseOnlineImageSelect"))
                width: sections.width
                height: 36 * ctrl.ratio
                color: ctrl.functionName === modelData.name
                       ? Theme.color(appSetting.themeColor, "mainBg", "#555555") : "transparent"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.left: parent.left
                    anchors.leftMargin: 12 * ctrl.ratio
                    text: appTranslator.getString(modelData.key, modelData.text)
                    color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
                    font.pixelSize: appSetting.getFontSize(14)
                }
                Rectangle {
                    objectName: "newDownloadDot"
                    visible: modelData.name === "mobilepic" && ctrl.newDownload
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    anchors.rightMargin: 12 * ctrl.ratio
                    width: 8 * ctrl.ratio
                    height: width
                    radius: width / 2
                    color: "#FF3B30"
                }
                MouseArea {
                    objectName: "section_" + modelData.name
                    anchors.fill: parent
                    onClicked: {
                        ctrl.functionName = modelData.name
                        if (modelData.name === "mobilepic") {
                            appInstance.setNewDownload(false)
                        } else if (modelData.online) {
                            appMainWindow.setBrowseSource("online")
                            appMainWindow.doBrowseOnlineImageSelect()
                        } else {
                            appMainWindow.setBrowseSource("local")
                            if (ctrl.has("doBrowseLocalImageSelect"))
                                appMainWindow.doBrowseLocalImageSelect()
                        }
                    }
                }
            }
        }

        KsLocalPicPage {
            width: sections.width
            height: sections.height - 3 * 38 * ctrl.ratio
            visible: ctrl.functionName === "localpic"
        }

        KsOnlineAlbumPage {
            id: albumPage
            width: sections.width
            height: sections.height - 3 * 38 * ctrl.ratio
            visible: ctrl.functionName === "online_photo"
        }

        KsMobilePicPage {
            width: sections.width
            height: sections.height - 3 * 38 * ctrl.ratio
            visible: ctrl.functionName === "mobilepic"
        }
    }

    Component.onCompleted: {
        if (has("batchProcessChangeFilter"))
            appMainWindow.batchProcessChangeFilter("all_supported")
        appMainWindow.setBrowseOpen(true)
        appMainWindow.setBrowseSource("local")
        appMainWindow.changeBrowserBgColor(bgColor)
    }
}
