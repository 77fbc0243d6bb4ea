import QtQuick 2.12
import QtQuick.Controls 2.12

// Cut, copy, paste and select all for the text field it is opened for.
Menu {
    id: menu
    objectName: "researchTextContextMenu"
    property Item target: null

    function tr(text) { return qsTranslate("For Research sub-app", text) }
    function openFor(field) {
        target = field
        popup()
    }

    MenuItem {
        text: menu.tr("Cut")
        enabled: menu.target !== null && !menu.target.readOnly && menu.target.selectedText.length > 0
        onTriggered: menu.target.cut()
    }
    MenuItem {
        text: menu.tr("Copy")
        enabled: menu.target !== null && menu.target.selectedText.length > 0
        onTriggered: menu.target.copy()
    }
    MenuItem {
        text: menu.tr("Paste")
        enabled: menu.target !== null && !menu.target.readOnly && menu.target.canPaste
        onTriggered: menu.target.paste()
    }
    MenuSeparator { }
    MenuItem {
        text: menu.tr("Select All")
        enabled: menu.target !== null && menu.target.length > 0
        onTriggered: menu.target.selectAll()
    }
}
