import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// Materials, protocol, conclusions and the attached experiments; from here the research goes
// to a PDF report or to the lab.
Item {
    id: page
    objectName: "researchSharePage"

    // The material rows as typed; typing changes the array in place, adding or removing a row
    // assigns a new one.
    property var materialRows: [""]
    property alias protocolText: protocolField.text
    property alias conclusionsText: conclusionsField.text
    property bool attachedExperimentsExpanded: false
    property var attachedFiles: []
    property var textMenu: null

    signal backRequested()

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    function exportMaterialsJson() { return materialsJsonFromNames(materialRows) }
    function exportProtocolText() { return protocolText }
    function exportConclusionsText() { return conclusionsText }
    function importMaterialsJson(text) { materialRows = materialRowsFromJson(text) }
    function importProtocolText(text) { protocolText = text }
    function importConclusionsText(text) { conclusionsText = text }

    // Material rows written compact, keys in this order; blank rows left out.
    function materialsJsonFromNames(names) {
        var out = []
        for (var i = 0; i < names.length; ++i) {
            var name = String(names[i] || "").trim()
            if (name.length > 0)
                out.push({ "isChecked": false, "name": name })
        }
        return JSON.stringify(out)
    }
    // The material rows of a stored list; at least one (empty) row.
    function materialRowsFromJson(text) {
        var list = null
        try {
            list = JSON.parse(text)
        } catch (e) {
        }
        var rows = []
        if (Array.isArray(list)) {
            for (var i = 0; i < list.length; ++i) {
                var item = list[i]
                if (item === null || typeof item !== "object")
                    continue
                var name = item.name === undefined || item.name === null ? "" : String(item.name).trim()
                if (name.length > 0)
                    rows.push(name)
            }
        }
        return rows.length > 0 ? rows : [""]
    }
    function addMaterial() { materialRows = materialRows.concat([""]) }
    // The last row is emptied rather than removed: the editor always has a row to type in.
    function removeMaterial(index) {
        var rows = materialRows.slice()
        rows.splice(index, 1)
        materialRows = rows.length > 0 ? rows : [""]
    }
    function refreshAttached() {
        var names = cResearchWindow.attachedExperimentFiles()
        var rows = []
        for (var i = 0; i < names.length; ++i)
            rows.push({ "name": names[i], "lab": cResearchWindow.isAttachedExperimentLabFile(names[i]) })
        attachedFiles = rows
    }
    function clearPage() {
        materialRows = [""]
        protocolText = ""
        conclusionsText = ""
        attachedFiles = []
        attachedExperimentsExpanded = false
    }
    function createPdf() {
        if (cResearchWindow.saveResearch())
            cResearchWindow.exportToPDF()
    }
    function goToLab() {
        if (cResearchWindow.saveResearch())
            cResearchWindow.goToLab()
    }

    Component.onCompleted: refreshAttached()
    onVisibleChanged: {
        if (visible && cResearchWindow.consumeSharePageResetPending())
            clearPage()
    }

    Connections {
        target: cResearchWindow
        function onAttachedExperimentFilesChanged() { page.refreshAttached() }
        function onShareMaterialsJsonChanged() { page.importMaterialsJson(cResearchWindow.shareMaterialsJson) }
        function onNewResearchStarted() {
            page.clearPage()
            cResearchWindow.clearSharePageResetPending()
        }
    }

    component Card: Rectangle {
        default property alias content: cardColumn.data
        property string title
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 40
        radius: 10
        color: "white"
        border.color: "#D9E1E8"
        ColumnLayout {
            id: cardColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 10
            Label { text: title; font.pixelSize: 22; font.bold: true; color: "#007CC2" }
        }
    }
    component AreaField: TextArea {
        id: area
        Layout.fillWidth: true
        Layout.preferredHeight: 120
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        font.pixelSize: 17
        background: Rectangle {
            radius: 6
            color: "white"
            border.color: area.activeFocus ? "#007CC2" : "#C5D0DA"
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: if (page.textMenu) page.textMenu.openFor(area)
        }
    }
    component ActionButton: Button {
        id: button
        property color baseColor: "#007CC2"
        Layout.preferredWidth: 220
        Layout.preferredHeight: 52
        font.pixelSize: 18
        contentItem: Label {
            text: button.text
            font: button.font
            color: "white"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: button.down ? Qt.darker(button.baseColor, 1.3)
                               : button.hovered ? Qt.lighter(button.baseColor, 1.15) : button.baseColor
        }
    }

    ScrollView {
        id: scroll
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: footer.top }
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 80, 1100)
            x: (scroll.availableWidth - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 8 }
            Card {
                title: page.tr("Materials and peripheral equipment")
                Repeater {
                    model: page.materialRows
                    delegate: RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        TextField {
                            id: materialField
                            objectName: "shareMaterialField" + index
                            Layout.fillWidth: true
                            selectByMouse: true
                            font.pixelSize: 17
                            placeholderText: page.tr("Material or equipment")
                            text: modelData
                            onTextEdited: page.materialRows[index] = text
                            background: Rectangle {
                                implicitHeight: 40
                                radius: 6
                                color: "white"
                                border.color: materialField.activeFocus ? "#007CC2" : "#C5D0DA"
                            }
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.RightButton
                                onClicked: if (page.textMenu) page.textMenu.openFor(materialField)
                            }
                        }
                        Button {
                            objectName: "shareMaterialRemove" + index
                            text: "\u2715"
                            flat: true
                            font.pixelSize: 15
                            palette.buttonText: "#007CC2"
                            onClicked: page.removeMaterial(index)
                        }
                    }
                }
                Button {
                    objectName: "shareMaterialAdd"
                    text: "+ " + page.tr("Add")
                    flat: true
                    font.pixelSize: 15
                    palette.buttonText: "#007CC2"
                    onClicked: page.addMaterial()
                }
            }
            Card {
                title: page.tr("Protocol")
                AreaField { id: protocolField; objectName: "shareProtocolField" }
            }
            Card {
                title: page.tr("My experiments")

                Rectangle {
                    id: dropZone
                    objectName: "uploadDropZone"
                    property bool uploadDragActive: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: 120
                    radius: 10
                    color: uploadDragActive ? "#D6EEFA" : (zoneMouse.containsMouse ? "#F3F8FB" : "#FAFCFD")
                    border.width: 2
                    border.color: uploadDragActive ? "#007CC2" : "#A9C7DA"
                    Column {
                        anchors.centerIn: parent
                        spacing: 6
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "\u21EA"
                            font.pixelSize: 34
                            color: "#007CC2"
                        }
                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: page.tr("Drop lab files and screenshots here or click to upload")
                            font.pixelSize: 16
                            color: "#4A5B6A"
                        }
                    }
                    MouseArea {
                        id: zoneMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: cResearchWindow.addExperiments()
                    }
                }

                AbstractButton {
                    objectName: "attachedExperimentsToggle"
                    Layout.fillWidth: true
                    implicitHeight: 36
                    onClicked: page.attachedExperimentsExpanded = !page.attachedExperimentsExpanded
                    contentItem: Label {
                        text: (page.attachedExperimentsExpanded ? "\u25BE " : "\u25B8 ")
                              + page.tr("Attached files") + " (" + page.attachedFiles.length + ")"
                        font.pixelSize: 17
                        font.bold: true
                        color: "#1F2D3A"
                    }
                }
                ColumnLayout {
                    objectName: "attachedExperimentsList"
                    Layout.fillWidth: true
                    visible: page.attachedExperimentsExpanded
                    spacing: 6
                    Repeater {
                        model: page.attachedFiles
                        delegate: Rectangle {
                            Layout.fillWidth: true
                            height: 48
                            radius: 6
                            color: "#F7FAFC"
                            border.color: "#E4E9EE"
                            RowLayout {
                                anchors { fill: parent; leftMargin: 12; rightMargin: 8 }
                                spacing: 8
                                Label {
                                    text: modelData.lab ? "LAB" : "IMG"
                                    font.pixelSize: 12
                                    font.bold: true
                                    color: modelData.lab ? "#7BC143" : "#B3519F"
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    elide: Text.ElideMiddle
                                    font.pixelSize: 16
                                }
                                Button {
                                    text: modelData.lab ? page.tr("Open in Lab") : page.tr("Preview")
                                    onClicked: modelData.lab ? cResearchWindow.opnefileInLab(modelData.name)
                                                             : cResearchWindow.previewAttachedExperimentImage(modelData.name)
                                }
                                Button {
                                    text: page.tr("Remove")
                                    onClicked: cResearchWindow.removeAttachedExperimentFile(modelData.name)
                                }
                            }
                        }
                    }
                }
            }
            Card {
                title: page.tr("Conclusions")
                AreaField { id: conclusionsField; objectName: "shareConclusionsField" }
            }

            Item { Layout.preferredHeight: 8 }
        }
    }

    // The buttons stay in view below the cards, whatever the height of the window: in the
    // scrolled column they were cut off at the bottom of a school screen.
    Rectangle {
        id: footer
        objectName: "shareFooter"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: footerRow.implicitHeight + 24
        color: "white"
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 1
            color: "#D9E1E8"
        }
        RowLayout {
            id: footerRow
            width: Math.min(footer.width - 80, 1100)
            anchors.centerIn: parent
            spacing: 16
            Button {
                objectName: "shareBackButton"
                text: page.tr("Back")
                font.pixelSize: 18
                Layout.preferredWidth: 160
                Layout.preferredHeight: 48
                onClicked: page.backRequested()
            }
            Item { Layout.fillWidth: true }
            ActionButton {
                objectName: "createPdfButton"
                text: page.tr("Create PDF")
                onClicked: page.createPdf()
            }
            ActionButton {
                objectName: "goToLabButton"
                text: page.tr("Go to Lab")
                baseColor: "#7BC143"
                onClicked: page.goToLab()
            }
        }
    }
}
