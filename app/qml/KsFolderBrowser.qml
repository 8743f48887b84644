import QtQuick 2.15
import QtQuick.Controls 1.4 as Controls1
import QtQuick.Controls 2.15
import "KsTheme.js" as Theme

// The drives and folders of the machine; choosing a folder lists its pictures,
// opening a file hands it to the desktop's default program.
Rectangle {
    id: browser
    objectName: "folderBrowser"
    readonly property real ratio: appSetting.widthRatio
    color: Theme.color(appSetting.themeColor, "darkBg", "#333333")

    function chooseFolder(urlString) {
        // "file:///home/x" -> "/home/x": the path keeps its leading "/" here.
        appMainWindow.notifyFolderChanged(urlString.substring(7), true)
    }

    Controls1.TreeView {
        id: tree
        objectName: "folderTree"
        anchors.fill: parent
        model: fileSystemModel
        rootIndex: rootPathIndex
        Controls1.TableViewColumn { title: appTranslator.getString("IDS_LABEL_NAME", "Name"); role: "fileName"; width: 300 * browser.ratio }
        Controls1.TableViewColumn { title: appTranslator.getString("IDS_LABEL_SIZE", "Size"); role: "size"; width: 80 * browser.ratio }
        Controls1.TableViewColumn { title: appTranslator.getString("IDS_LABEL_PERMISSIONS", "Permissions"); role: "displayableFilePermissions"; width: 110 * browser.ratio }
        Controls1.TableViewColumn { title: appTranslator.getString("IDS_LABEL_DATE", "Date Modified"); role: "lastModified"; width: 160 * browser.ratio }
        onActivated: {
            var url = fileSystemModel.data(index, 263)
            if (fileSystemModel.isDir(index))
                browser.chooseFolder(url)
            else
                Qt.openUrlExternally(url)
        }
    }
}
