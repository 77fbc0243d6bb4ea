import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// Lists the stored researches: open one, delete one or start a new research.
Item {
    id: page
    objectName: "researchSelectionPage"

    signal researchOpened(string name)
    signal newResearchChosen()

    property var researchNames: []
    property int selectedIndex: -1
    readonly property string selectedName: selectedIndex >= 0 && selectedIndex < researchNames.length
                                           ? researchNames[selectedIndex] : ""

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    function refresh() {
        researchNames = cResearchWindow.enamurateResearches()
        if (researchNames.length === 0)
            selectedIndex = -1
        else
            selectedIndex = Math.min(Math.max(selectedIndex, 0), researchNames.length - 1)
    }
    function openSelected() {
        if (selectedName.length === 0)
            return
        var name = selectedName
        // A research that could not be read (the window said why) opens no form.
        if (!cResearchWindow.loadResearch(name)) {
            refresh()
            return
        }
        researchOpened(name)
    }
    function askDelete() {
        if (selectedName.length === 0)
            return
        deleteDialog.researchName = selectedName
        deleteDialog.open()
    }
    function startNew() {
        cResearchWindow.clearNewResearchFields()
        newResearchChosen()
    }

    Component.onCompleted: refresh()
    onVisibleChanged: if (visible) refresh()

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 120
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#007CC2" }
            GradientStop { position: 1.0; color: "#00A0DC" }
        }
        Column {
            anchors { left: parent.left; leftMargin: 48; verticalCenter: parent.verticalCenter }
            spacing: 6
            Label {
                text: page.tr("My Researches")
                color: "white"
                font.pixelSize: 34
                font.bold: true
            }
            Label {
                text: page.tr("Plan your research, attach your experiments and share your results")
                color: "#DDF1FB"
                font.pixelSize: 17
            }
        }
    }

    RowLayout {
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom; margins: 40 }
        spacing: 32

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: "white"
            border.color: "#D9E1E8"

            Label {
                id: listTitle
                anchors { left: parent.left; top: parent.top; margins: 24 }
                text: page.tr("Saved researches")
                font.pixelSize: 20
                font.bold: true
                color: "#1F2D3A"
            }

            ListView {
                id: list
                objectName: "researchList"
                anchors { left: parent.left; right: parent.right; top: listTitle.bottom; bottom: parent.bottom
                          margins: 16; topMargin: 16 }
                clip: true
                model: page.researchNames
                currentIndex: page.selectedIndex
                spacing: 6
                ScrollBar.vertical: ScrollBar { }
                delegate: Rectangle {
                    width: ListView.view.width
                    height: 56
                    radius: 6
                    color: index === page.selectedIndex ? "#E1F1FA" : (rowMouse.containsMouse ? "#F3F8FB" : "white")
                    border.color: index === page.selectedIndex ? "#007CC2" : "#E4E9EE"
                    Rectangle {
                        id: badge
                        width: 36; height: 36; radius: 18
                        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
                        color: "#007CC2"
                        Label {
                            anchors.centerIn: parent
                            text: modelData.length > 0 ? modelData.charAt(0).toUpperCase() : ""
                            color: "white"
                            font.bold: true
                            font.pixelSize: 16
                        }
                    }
                    Label {
                        anchors { left: badge.right; leftMargin: 14; right: parent.right; rightMargin: 12
                                  verticalCenter: parent.verticalCenter }
                        text: modelData
                        elide: Text.ElideRight
                        font.pixelSize: 18
                        color: "#1F2D3A"
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: page.selectedIndex = index
                        onDoubleClicked: {
                            page.selectedIndex = index
                            page.openSelected()
                        }
                    }
                }
            }

            Label {
                objectName: "noResearchesText"
                anchors.centerIn: parent
                visible: page.researchNames.length === 0
                text: page.tr("No saved researches found.")
                font.pixelSize: 18
                color: "#6B7B8A"
            }
        }

        ColumnLayout {
            Layout.fillWidth: false
            Layout.preferredWidth: 320
            Layout.alignment: Qt.AlignTop
            spacing: 16

            component ActionButton: Button {
                id: button
                property color baseColor: "#007CC2"
                Layout.fillWidth: true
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
                    color: !button.enabled ? "#AAAAAA" : button.down ? Qt.darker(button.baseColor, 1.3)
                                                   : button.hovered ? Qt.lighter(button.baseColor, 1.15)
                                                                    : button.baseColor
                }
            }

            ActionButton {
                objectName: "newResearchButton"
                text: page.tr("Start a New Research")
                baseColor: "#7BC143"
                onClicked: page.startNew()
            }
            ActionButton {
                objectName: "openResearchButton"
                text: page.tr("Open")
                enabled: page.selectedName.length > 0
                onClicked: page.openSelected()
            }
            ActionButton {
                objectName: "deleteResearchButton"
                text: page.tr("Delete")
                baseColor: "#C0392B"
                enabled: page.selectedName.length > 0
                onClicked: page.askDelete()
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteResearchDialog"
        property string researchName
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: page.tr("Delete")
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label {
            objectName: "deleteResearchQuestion"
            text: page.tr("Are you sure you want to delete this research?")
            font.pixelSize: 16
        }
        onAccepted: {
            cResearchWindow.deleteResearch(researchName)
            page.refresh()
        }
    }
}
