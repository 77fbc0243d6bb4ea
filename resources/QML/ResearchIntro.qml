import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The research's introduction: who does it, the question, the background and the hypothesis.
Item {
    id: page
    objectName: "researchIntroPage"

    property alias schoolName: schoolField.text
    property alias studentClass: classField.text
    property alias studentName: studentField.text
    property alias researchQuestion: questionField.text
    property alias scientificBackground: backgroundField.text
    property alias hypothesis: hypothesisField.text
    property alias researchTitle: titleField.text
    property var textMenu: null

    signal continueRequested()

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    component FieldLabel: Label {
        font.pixelSize: 16
        font.bold: true
        color: "#1F2D3A"
    }
    component LineField: TextField {
        id: line
        Layout.fillWidth: true
        selectByMouse: true
        font.pixelSize: 17
        background: Rectangle {
            implicitHeight: 44
            radius: 6
            color: "white"
            border.color: line.activeFocus ? "#007CC2" : "#C5D0DA"
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: if (page.textMenu) page.textMenu.openFor(line)
        }
    }
    component AreaField: TextArea {
        id: area
        Layout.fillWidth: true
        Layout.preferredHeight: 110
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

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: Math.min(scroll.availableWidth - 80, 1100)
            x: (scroll.availableWidth - width) / 2
            spacing: 10

            Item { Layout.preferredHeight: 20 }
            Label {
                text: page.tr("Introduction")
                font.pixelSize: 28
                font.bold: true
                color: "#007CC2"
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 3
                columnSpacing: 20
                rowSpacing: 6
                FieldLabel { text: page.tr("School name") }
                FieldLabel { text: page.tr("Class") }
                FieldLabel { text: page.tr("Your name") }
                LineField { id: schoolField; objectName: "introSchoolField" }
                LineField { id: classField; objectName: "introClassField" }
                LineField { id: studentField; objectName: "introStudentField" }
            }
            Item { Layout.preferredHeight: 8 }
            FieldLabel { text: page.tr("Research title") }
            LineField { id: titleField; objectName: "introTitleField" }
            FieldLabel { text: page.tr("Research question") }
            AreaField { id: questionField; objectName: "introQuestionField" }
            FieldLabel { text: page.tr("Scientific background") }
            AreaField { id: backgroundField; objectName: "introBackgroundField"; Layout.preferredHeight: 150 }
            FieldLabel { text: page.tr("Your Hypothesis") }
            AreaField { id: hypothesisField; objectName: "introHypothesisField" }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 12
                Layout.bottomMargin: 24
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "introContinueButton"
                    text: page.tr("Continue")
                    font.pixelSize: 18
                    Layout.preferredWidth: 200
                    Layout.preferredHeight: 48
                    palette.button: "#007CC2"
                    palette.buttonText: "white"
                    onClicked: page.continueRequested()
                }
            }
        }
    }
}
