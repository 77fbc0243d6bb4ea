import QtQuick 2.12
import QtQuick.Controls 2.12

// The research pages' drop-down list: a plain list of texts, nothing chosen shown as the
// placeholder.
ComboBox {
    id: combo
    property string placeholder: "\u2014"

    implicitHeight: 44
    font.pixelSize: 16
    displayText: currentIndex < 0 ? placeholder : currentText

    background: Rectangle {
        radius: 6
        color: "white"
        border.color: combo.activeFocus ? "#007CC2" : "#C5D0DA"
    }
    delegate: ItemDelegate {
        width: combo.width
        text: modelData
        font.pixelSize: 16
        highlighted: combo.highlightedIndex === index
    }
    popup: Popup {
        y: combo.height + 2
        width: combo.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 320)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: combo.popup.visible ? combo.delegateModel : null
            currentIndex: combo.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator { }
        }
        background: Rectangle {
            radius: 6
            color: "white"
            border.color: "#C5D0DA"
        }
    }
}
