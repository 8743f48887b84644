import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "KsTheme.js" as Theme

// The print page: printer, paper, orientation, copies, position and
// alignment, with a preview of the page placed by the print layout itself
// (appMainWindow.getPrintPlacement), in page points.
Rectangle {
    id: page
    objectName: "printPage"
    readonly property real ratio: appSetting.widthRatio

    property string docType: "normalImg"
    property int alignIndex: 4
    property string positionMode: "trueSize"
    property size pageSize: Qt.size(595, 842)
    property string pageLayout: "y"
    property int sizeId: 0
    property int printNumber: 1
    property int printDpi: 300
    property real freeScale: 1
    readonly property size previewLimit: Qt.size(595, 842)

    property var printers: []
    property string previewPath: ""
    property real previewScale: 1
    // The picture's own size, from the preview's size and scale.
    property size pictureSize: Qt.size(0, 0)
    readonly property size orientedPage: pageLayout === "x" ? Qt.size(pageSize.height, pageSize.width) : pageSize
    readonly property var placement: pictureSize.width > 0
        ? appMainWindow.getPrintPlacement(params(), orientedPage, pictureSize) : null

    color: "#99000000"
    // Return prints, Escape closes, as in the desktop's own print dialogs.
    focus: true
    Keys.onReturnPressed: print()
    Keys.onEnterPressed: print()
    Keys.onEscapePressed: close()

    function tr(key, text) { return appTranslator.getString(key, text) }

    function params() {
        return {
            "printerName": printerBox.currentIndex >= 0 && printers.length > 0 ? printers[printerBox.currentIndex].printerName : "",
            "alignIndex": alignIndex,
            "positionMode": positionMode,
            "sizeId": sizeId,
            "pageLayout": pageLayout,
            "filePath": previewPath,
            "printNumber": printNumber,
            "printDpi": printDpi,
            "docType": docType,
            "freeScale": freeScale
        }
    }

    function paperSizes() {
        return printerBox.currentIndex >= 0 && printers.length > 0
            ? printers[printerBox.currentIndex].supportedPageSizes : []
    }

    function choosePaper(index) {
        var sizes = paperSizes()
        if (index < 0 || index >= sizes.length)
            return
        sizeId = sizes[index].id
        pageSize = sizes[index].size
    }

    function close() {
        if (previewPath !== "")
            appMainWindow.deleteFile(previewPath)
        appMainWindow.closeDialog("KsPrint.qml")
    }

    function print() {
        appMainWindow.doPrint(params(), false)
        close()
    }

    function setup() {
        if (appMainWindow.doPrint(params(), true))
            close()
    }

    Component.onCompleted: {
        if (docType === "normalImg")
            printDpi = 72
        printers = appMainWindow.getPrinterList(printDpi)
        previewTimer.start()
    }

    Timer {
        id: previewTimer
        interval: 100
        onTriggered: appMainWindow.saveFileForPrint(previewLimit.width, previewLimit.height)
    }

    Connections {
        target: appMainWindow
        function onNotifyPrintImgSaved(filePath, scaleValue) {
            page.previewScale = scaleValue > 0 ? scaleValue : 1
            page.previewPath = filePath
        }
    }

    // Swallows clicks beside the panel (the page is modal) and keeps the keys here.
    MouseArea {
        anchors.fill: parent
        onPressed: page.forceActiveFocus()
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        // The controls' text is not scaled: the panel keeps room for it on small screens.
        width: Math.min(parent.width - 20, Math.max(900, 1000 * page.ratio))
        height: Math.min(parent.height - 20, Math.max(640, 660 * page.ratio))
        radius: 6
        color: Theme.color(appSetting.themeColor, "darkBg", "#333333")

        Item {
            id: previewArea
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: controls.left
            anchors.margins: 20 * page.ratio
            readonly property real factor: Math.min(width / page.orientedPage.width, height / page.orientedPage.height)

            Rectangle {
                id: paper
                objectName: "previewPaper"
                anchors.centerIn: parent
                width: page.orientedPage.width * previewArea.factor
                height: page.orientedPage.height * previewArea.factor
                color: "white"

                Item {
                    id: target
                    objectName: "previewTarget"
                    visible: page.placement !== null && previewPicture.status === Image.Ready
                    clip: true
                    x: page.placement ? page.placement.target.x * previewArea.factor : 0
                    y: page.placement ? page.placement.target.y * previewArea.factor : 0
                    width: page.placement ? page.placement.target.width * previewArea.factor : 0
                    height: page.placement ? page.placement.target.height * previewArea.factor : 0
                    // Page points per picture pixel on each axis.
                    readonly property real kx: page.placement && page.placement.source.width > 0
                        ? width / page.placement.source.width : 0
                    readonly property real ky: page.placement && page.placement.source.height > 0
                        ? height / page.placement.source.height : 0

                    Image {
                        id: previewPicture
                        objectName: "previewPicture"
                        cache: false
                        smooth: true
                        source: page.previewPath !== "" ? "file://" + page.previewPath : ""
                        x: page.placement ? -page.placement.source.x * target.kx : 0
                        y: page.placement ? -page.placement.source.y * target.ky : 0
                        width: page.pictureSize.width * target.kx
                        height: page.pictureSize.height * target.ky
                        onStatusChanged: {
                            if (status === Image.Ready)
                                page.pictureSize = Qt.size(Math.round(implicitWidth / page.previewScale),
                                                           Math.round(implicitHeight / page.previewScale))
                        }
                    }
                }
            }
        }

        ColumnLayout {
            id: controls
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: 20 * page.ratio
            width: Math.max(330, 320 * page.ratio)
            spacing: 8 * page.ratio

            Label { text: page.tr("IDS_PRINT_PRINTER", "Printer"); color: "white" }
            ComboBox {
                id: printerBox
                objectName: "printerBox"
                Layout.fillWidth: true
                model: page.printers.map(function (p) { return p.printerName })
                onCurrentIndexChanged: {
                    paperBox.currentIndex = -1
                    paperBox.currentIndex = 0
                }
            }

            Label { text: page.tr("IDS_PRINT_PAPER", "Paper"); color: "white" }
            ComboBox {
                id: paperBox
                objectName: "paperBox"
                Layout.fillWidth: true
                model: printerBox.currentIndex >= 0 ? page.paperSizes().map(function (s) { return s.name }) : []
                onCurrentIndexChanged: page.choosePaper(currentIndex)
            }

            Label { text: page.tr("IDS_PRINT_ORIENTATION", "Orientation"); color: "white" }
            RowLayout {
                RadioButton {
                    objectName: "portrait"
                    palette.windowText: "white"
                    text: page.tr("IDS_PRINT_PORTRAIT", "Portrait")
                    checked: page.pageLayout !== "x"
                    onClicked: page.pageLayout = "y"
                }
                RadioButton {
                    objectName: "landscape"
                    palette.windowText: "white"
                    text: page.tr("IDS_PRINT_LANDSCAPE", "Landscape")
                    checked: page.pageLayout === "x"
                    onClicked: page.pageLayout = "x"
                }
            }

            RowLayout {
                Label { text: page.tr("IDS_PRINT_COPIES", "Copies"); color: "white" }
                SpinBox {
                    objectName: "copies"
                    from: 1
                    to: 999
                    value: page.printNumber
                    editable: true
                    onValueModified: page.printNumber = value
                }
            }

            Label { text: page.tr("IDS_PRINT_POSITION", "Position"); color: "white" }
            GridLayout {
                columns: 2
                Repeater {
                    model: [
                        { mode: "trueSize", key: "IDS_PRINT_TRUE_SIZE", text: "True size" },
                        { mode: "autoFit", key: "IDS_PRINT_FIT", text: "Fit" },
                        { mode: "fillPage", key: "IDS_PRINT_FILL", text: "Fill" },
                        { mode: "freeScale", key: "IDS_PRINT_FREE_SCALE", text: "Free scale" }
                    ]
                    delegate: RadioButton {
                        objectName: "mode_" + modelData.mode
                        palette.windowText: "white"
                        text: page.tr(modelData.key, modelData.text)
                        checked: page.positionMode === modelData.mode
                        onClicked: page.positionMode = modelData.mode
                    }
                }
            }
            RowLayout {
                visible: page.positionMode === "freeScale"
                Label { text: page.tr("IDS_PRINT_SCALE", "Scale %"); color: "white" }
                SpinBox {
                    objectName: "freeScale"
                    from: 1
                    to: 1000
                    value: Math.round(page.freeScale * 100)
                    editable: true
                    onValueModified: page.freeScale = value / 100
                }
            }

            Label { text: page.tr("IDS_PRINT_ALIGNMENT", "Alignment"); color: "white" }
            Grid {
                columns: 3
                spacing: 2
                Repeater {
                    model: 9
                    delegate: Rectangle {
                        objectName: "align_" + index
                        width: 28 * page.ratio
                        height: 28 * page.ratio
                        color: page.alignIndex === index ? "#4C8BF5" : "#555555"
                        border.color: "#888888"
                        MouseArea {
                            anchors.fill: parent
                            onClicked: page.alignIndex = index
                        }
                    }
                }
            }

            Item { Layout.fillHeight: true }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                Button {
                    objectName: "setupButton"
                    text: page.tr("IDS_FILE_PRINTER_SETUP", "Setup")
                    onClicked: page.setup()
                }
                Button {
                    objectName: "cancelButton"
                    text: page.tr("IDS_BUTTON_CANCEL", "Cancel")
                    onClicked: page.close()
                }
                Button {
                    objectName: "printButton"
                    text: page.tr("IDS_FILE_PRINT", "Print")
                    highlighted: true
                    enabled: page.printers.length > 0
                    onClicked: page.print()
                }
            }
        }
    }
}
