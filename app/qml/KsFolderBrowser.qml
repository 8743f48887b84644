import QtQuick 2.15
import QtQml.Models 2.15
import QtQuick.Controls 1.4 as Controls1
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The drives and folders of the machine as a tree, and beside it the list of
// the folder chosen in the tree. Choosing a folder lists its pictures;
// opening a file hands it to the desktop's default program.
KsPageFrame {
    id: browser
    objectName: "folderBrowser"
    pageName: "KsFolderBrowser.qml"
    title: appTranslator.getString("IDS_FOLDER_BROWSER", "Folders")
    // The folder whose entries the list shows.
    property var listedIndex: rootPathIndex

    function chooseFolder(urlString) {
        // "file:///home/x" -> "/home/x": the path keeps its leading "/" here.
        appMainWindow.notifyFolderChanged(urlString.substring(7), true)
    }
    // The model reads a folder only when asked to; the tree asks for the folders it opens.
    function listEntries(index) {
        if (fileSystemModel.canFetchMore(index))
            fileSystemModel.fetchMore(index)
        browser.listedIndex = index
    }
    // Shows the folder in the list and lists its pictures.
    function showFolder(index) {
        browser.listEntries(index)
        tree.expand(index.parent)
        browser.chooseFolder(fileSystemModel.data(index, 263))
    }
    function openEntry(index) {
        if (fileSystemModel.isDir(index))
            showFolder(index)
        else
            Qt.openUrlExternally(fileSystemModel.data(index, 263))
    }

    Controls1.TreeView {
        id: tree
        objectName: "folderTree"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: parent.width * 0.4
        model: fileSystemModel
        rootIndex: rootPathIndex
        Controls1.TableViewColumn { title: appTranslator.getString("IDS_LABEL_NAME", "Name"); role: "fileName"; width: tree.width - 20 * browser.ratio }
        onClicked: if (fileSystemModel.isDir(index)) browser.listEntries(index)
        onActivated: browser.openEntry(index)
    }

    DelegateModel {
        id: entries
        model: fileSystemModel
        rootIndex: browser.listedIndex
        delegate: Rectangle {
            id: entry
            width: list.width
            height: 28 * browser.ratio
            color: ListView.isCurrentItem ? Theme.color(appSetting.themeColor, "layerselectedBg", "#454E68") : "transparent"
            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 6 * browser.ratio
                spacing: 8 * browser.ratio
                Repeater {
                    model: [
                        { text: fileName, width: 0.45 },
                        { text: size, width: 0.12 },
                        { text: lastModified, width: 0.25 },
                        { text: displayableFilePermissions, width: 0.15 }
                    ]
                    delegate: Text {
                        width: list.width * modelData.width - 8 * browser.ratio
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: modelData.text
                        color: Theme.color(appSetting.themeColor, "mainText", "#FFFFFF")
                        font.pixelSize: appSetting.getFontSize(13)
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: list.currentIndex = index
                onDoubleClicked: browser.openEntry(entries.modelIndex(index))
            }
        }
    }

    Column {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: tree.right
        anchors.right: parent.right
        anchors.leftMargin: 8 * browser.ratio
        Row {
            id: heading
            x: 6 * browser.ratio
            height: 28 * browser.ratio
            spacing: 8 * browser.ratio
            Repeater {
                model: [
                    { key: "IDS_LABEL_NAME", text: "Name", width: 0.45 },
                    { key: "IDS_LABEL_SIZE", text: "Size", width: 0.12 },
                    { key: "IDS_LABEL_DATE", text: "Date Modified", width: 0.25 },
                    { key: "IDS_LABEL_PERMISSIONS", text: "Permissions", width: 0.15 }
                ]
                delegate: Text {
                    width: list.width * modelData.width - 8 * browser.ratio
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: appTranslator.getString(modelData.key, modelData.text)
                    color: Theme.color(appSetting.themeColor, "lightText", "#A0A0A0")
                    font.pixelSize: appSetting.getFontSize(13)
                    font.bold: true
                }
            }
        }
        ListView {
            id: list
            objectName: "folderList"
            width: parent.width
            height: parent.height - heading.height
            clip: true
            model: entries
            ScrollBar.vertical: ScrollBar { }
            Keys.onReturnPressed: if (currentIndex >= 0) browser.openEntry(entries.modelIndex(currentIndex))
        }
    }
}
