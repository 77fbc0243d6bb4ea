import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// One research: the banner with its name, the steps Intro, Plan and Share, the menu and the
// assistant invitation.
Item {
    id: form
    objectName: "researchFormRoot"

    property string currentPage: "Intro"
    property bool researchNameReadOnly: false
    property bool showMentarixInvitation: false
    readonly property var steps: ["Intro", "Plan", "Share"]

    signal backToList()

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    function introComplete() {
        return intro.schoolName.trim().length > 0 && intro.studentClass.trim().length > 0
                && intro.studentName.trim().length > 0 && nameInput.text.trim().length > 0
    }
    // Leaving the Intro page needs the school, class, student and research names.
    function goToPage(name) {
        if (name === currentPage || steps.indexOf(name) < 0)
            return true
        if (currentPage === "Intro" && !introComplete()) {
            cResearchWindow.showMissingIntroFieldsMessage()
            return false
        }
        currentPage = name
        return true
    }
    // Saved, or left unsaved when the user chose so after the file could not take it.
    function leaveForm() {
        if (cResearchWindow.saveResearchOrDiscard())
            backToList()
    }

    Component.onCompleted: {
        if (showMentarixInvitation)
            Qt.callLater(mentarixDialog.open)
    }

    Rectangle {
        id: banner
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 96
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#007CC2" }
            GradientStop { position: 1.0; color: "#00A0DC" }
        }

        RowLayout {
            anchors { fill: parent; leftMargin: 24; rightMargin: 72 }
            spacing: 18

            ToolButton {
                objectName: "backToListButton"
                background: Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 6
                    color: parent.down ? "#33000000" : parent.hovered ? "#22FFFFFF" : "transparent"
                }
                text: "\u2039"
                font.pixelSize: 36
                palette.buttonText: "white"
                ToolTip.visible: hovered
                ToolTip.text: form.tr("My Researches")
                onClicked: form.leaveForm()
            }
            Label {
                text: form.tr("Research name")
                color: "#DDF1FB"
                font.pixelSize: 17
            }
            TextField {
                id: nameInput
                objectName: "researchNameBannerInput"
                Layout.fillWidth: true
                Layout.maximumWidth: 640
                readOnly: form.researchNameReadOnly
                placeholderText: form.tr("Enter the name of your research")
                selectByMouse: true
                font.pixelSize: 22
                color: readOnly ? "white" : "#1F2D3A"
                background: Rectangle {
                    radius: 6
                    color: nameInput.readOnly ? "transparent" : "white"
                    border.color: nameInput.readOnly ? "#66C3EB" : (nameInput.activeFocus ? "#FFB300" : "white")
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: textMenu.openFor(nameInput)
                }
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "researchMenuButton"
                background: Rectangle {
                    implicitWidth: 44
                    implicitHeight: 44
                    radius: 6
                    color: parent.down ? "#33000000" : parent.hovered ? "#22FFFFFF" : "transparent"
                }
                text: "\u2630"
                font.pixelSize: 28
                palette.buttonText: "white"
                onClicked: menuPanel.open()
            }
        }
    }

    Rectangle {
        id: stepRow
        anchors { left: parent.left; right: parent.right; top: banner.bottom }
        height: 72
        color: "white"
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: "#D9E1E8"
        }
        Row {
            anchors.centerIn: parent
            spacing: 12
            Repeater {
                model: form.steps
                delegate: Row {
                    spacing: 12
                    Rectangle {
                        visible: index > 0
                        width: 80; height: 2
                        anchors.verticalCenter: parent.verticalCenter
                        color: form.steps.indexOf(form.currentPage) >= index ? "#007CC2" : "#C5D0DA"
                    }
                    AbstractButton {
                        objectName: "step" + modelData + "Button"
                        width: stepLabel.implicitWidth + 56
                        height: 44
                        onClicked: form.goToPage(modelData)
                        readonly property bool current: form.currentPage === modelData
                        contentItem: Row {
                            spacing: 10
                            Rectangle {
                                width: 32; height: 32; radius: 16
                                anchors.verticalCenter: parent.verticalCenter
                                color: parent.parent.current ? "#007CC2" : "#E6EDF3"
                                Label {
                                    anchors.centerIn: parent
                                    text: index + 1
                                    font.bold: true
                                    color: parent.parent.parent.current ? "white" : "#4A5B6A"
                                }
                            }
                            Label {
                                id: stepLabel
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.tr(modelData)
                                font.pixelSize: 18
                                font.bold: parent.parent.current
                                color: parent.parent.current ? "#007CC2" : "#4A5B6A"
                            }
                        }
                    }
                }
            }
        }
    }

    StackLayout {
        anchors { left: parent.left; right: parent.right; top: stepRow.bottom; bottom: parent.bottom }
        currentIndex: Math.max(0, form.steps.indexOf(form.currentPage))

        ResearchIntro {
            id: intro
            textMenu: textMenu
            onContinueRequested: form.goToPage("Plan")
        }
        ResearchPlan {
            textMenu: textMenu
            onBackRequested: form.goToPage("Intro")
            onContinueRequested: form.goToPage("Share")
        }
        ResearchShare {
            textMenu: textMenu
            onBackRequested: form.goToPage("Plan")
        }
    }

    ResearchTextContextMenu { id: textMenu }
    ResearchMenuPanel { id: menuPanel }
    ResearchMentarixDialog { id: mentarixDialog }
}
