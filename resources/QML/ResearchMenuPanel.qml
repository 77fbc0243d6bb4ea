import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The form's menu: the user guide, the research's PDF and the interface language.
Popup {
    id: panel
    objectName: "researchMenuPanel"
    property var languages: []

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    parent: Overlay.overlay
    x: parent ? (cResearchWindow.isRtl() ? 0 : parent.width - width) : 0
    y: 0
    width: 360
    height: parent ? parent.height : 600
    modal: true
    padding: 0
    onAboutToShow: languages = cResearchWindow.availableLanguages()

    background: Rectangle { color: "white"; border.color: "#D9E1E8" }

    component MenuEntry: ItemDelegate {
        Layout.fillWidth: true
        font.pixelSize: 18
        leftPadding: 24
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 96
            color: "#007CC2"
            Label {
                anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
                text: panel.tr("Menu")
                color: "white"
                font.pixelSize: 24
                font.bold: true
            }
        }
        MenuEntry {
            objectName: "menuUserGuide"
            text: panel.tr("User guide")
            onClicked: {
                panel.close()
                cResearchWindow.showUserGuide()
            }
        }
        MenuEntry {
            objectName: "menuShowPdf"
            text: panel.tr("Show PDF")
            onClicked: {
                panel.close()
                cResearchWindow.showCreatedPdf()
            }
        }
        Label {
            Layout.leftMargin: 24
            Layout.topMargin: 16
            text: panel.tr("Language")
            font.pixelSize: 16
            font.bold: true
            color: "#4A5B6A"
        }
        ListView {
            objectName: "menuLanguageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: panel.languages
            ScrollIndicator.vertical: ScrollIndicator { }
            delegate: ItemDelegate {
                width: ListView.view.width
                leftPadding: 24
                text: (modelData.selected ? "\u2713 " : "    ") + modelData.name
                font.bold: modelData.selected
                onClicked: {
                    cResearchWindow.selectResearchLanguage(modelData.index)
                    panel.languages = cResearchWindow.availableLanguages()
                }
            }
        }
    }
}
