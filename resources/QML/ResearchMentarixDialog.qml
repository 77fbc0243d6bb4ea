import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// Invites the student to ask the assistant for help with a new research.
Popup {
    id: dialog
    objectName: "researchMentarixDialog"

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    modal: true
    padding: 28
    background: Rectangle { radius: 12; color: "white"; border.color: "#D9E1E8" }

    ColumnLayout {
        anchors { left: parent.left; right: parent.right }
        spacing: 16
        Label {
            text: dialog.tr("Need help with your research?")
            font.pixelSize: 24
            font.bold: true
            color: "#007CC2"
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: dialog.tr("Mentarix, your AI assistant, can help you find a research question, form a hypothesis and plan your experiment.")
            font.pixelSize: 17
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item { Layout.fillWidth: true }
            Button {
                objectName: "mentarixLaterButton"
                text: dialog.tr("Not now")
                onClicked: dialog.close()
            }
            Button {
                objectName: "mentarixAskButton"
                text: dialog.tr("Ask Mentarix")
                palette.button: "#007CC2"
                palette.buttonText: "white"
                onClicked: {
                    dialog.close()
                    cResearchWindow.openMentarixChatbot()
                }
            }
        }
    }
}
