import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The research plan: variables, treatments, constant factors, controls, duration, sampling rate
// and repetitions. The window moves each value in and out through the functions below.
Item {
    id: page
    objectName: "researchPlanPage"

    // The editors' rows: {variable} for independent variables and constant factors,
    // {variable, measurementId, way, explanations} for dependent variables. Typing changes the
    // row objects in place; adding or removing a row assigns a new array.
    property var independentRows: [{ "variable": "" }]
    property var dependentRows: [emptyDependentRow()]
    property var constantRows: [{ "variable": "" }]
    property int numTreatments: 0
    property int numControls: 0
    property int repetitions: 0
    property alias treatmentsDetail: treatmentsField.text
    property alias controlsText: controlsField.text
    property alias durationText: durationField.text
    // On: the duration is an exact time kept within what the logger can record.
    property bool exactTimeOption: true
    property var rateLabels: []
    property var rateCodes: []
    property var measurementNames: []
    property var textMenu: null

    signal backRequested()
    signal continueRequested()

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    function emptyDependentRow() { return { "variable": "", "measurementId": 0, "way": "", "explanations": [] } }
    // Rows of a variables list as the editors hold them: {variable, way, explanations} for
    // dependent rows, {variable} otherwise. Written compact with the keys in this order.
    function variablesJsonFromRows(rows, type) {
        var out = []
        for (var i = 0; i < rows.length; ++i) {
            var variable = String(rows[i].variable || "").trim()
            if (type !== 1) {
                if (variable.length > 0)
                    out.push({ "type": type, "variable": variable, "measurementId": 0, "explanation": null })
                continue
            }
            var way = String(rows[i].way || "").trim()
            if (variable.length === 0 && way.length === 0)
                continue
            var id = way.length > 0 ? cResearchWindow.workbookMeasurementIdForDisplayName(way) : 0
            var explanations = []
            var given = rows[i].explanations || []
            for (var j = 0; j < given.length; ++j) {
                var text = String(given[j] || "").trim()
                if (text.length > 0)
                    explanations.push(text)
            }
            if (explanations.length === 0)
                explanations.push(null)
            for (var k = 0; k < explanations.length; ++k)
                out.push({ "type": 1, "variable": variable, "measurementId": id, "explanation": explanations[k] })
        }
        return JSON.stringify(out)
    }
    // The rows of a stored list; dependent objects of one variable and way join into one row.
    function variableRowsFromJson(text, type) {
        var list = null
        try {
            list = JSON.parse(text)
        } catch (e) {
        }
        var rows = []
        if (Array.isArray(list)) {
            for (var i = 0; i < list.length; ++i) {
                var item = list[i]
                if (item === null || typeof item !== "object" || Array.isArray(item))
                    continue
                if (item.type !== undefined && item.type !== type)
                    continue
                var variable = item.variable === undefined || item.variable === null ? "" : String(item.variable)
                if (type !== 1) {
                    rows.push({ "variable": variable })
                    continue
                }
                var id = Number(item.measurementId) || 0
                var row = null
                for (var r = 0; r < rows.length && !row; ++r) {
                    if (rows[r].variable === variable && rows[r].measurementId === id)
                        row = rows[r]
                }
                if (!row) {
                    row = { "variable": variable, "measurementId": id,
                            "way": cResearchWindow.workbookMeasurementDisplayNameForId(id), "explanations": [] }
                    rows.push(row)
                }
                var explanation = item.explanation === undefined || item.explanation === null
                                  ? "" : String(item.explanation).trim()
                if (explanation.length > 0)
                    row.explanations.push(explanation)
            }
        }
        if (rows.length === 0)
            rows.push(type === 1 ? { "variable": "", "measurementId": 0, "way": "", "explanations": [] }
                                 : { "variable": "" })
        return rows
    }
    // The duration as typed while no rate is chosen: at most eight digits in groups of two,
    // each group within its part's limit.
    function exactTimeTyped(text) {
        var digits = String(text).replace(/[^0-9]/g, "").substring(0, 8)
        var limits = [99, 23, 59, 59]
        var firstDigitLimits = [9, 2, 5, 5]
        var groups = []
        for (var g = 0; g * 2 < digits.length; ++g) {
            var group = digits.substring(g * 2, g * 2 + 2)
            if (group.length === 2) {
                var value = Math.min(parseInt(group, 10), limits[g])
                groups.push(value < 10 ? "0" + value : String(value))
            } else {
                groups.push(String(Math.min(parseInt(group, 10), firstDigitLimits[g])))
            }
        }
        return groups.join(":")
    }
    // A stored duration turns the exact-time option on when it is empty or digit groups.
    function exactTimeOptionForStored(text) {
        var trimmed = String(text).trim()
        return trimmed.length === 0 || /^\d+(:\d+){0,3}$/.test(trimmed)
    }
    function labelIndex(label) {
        var wanted = String(label).trim()
        if (wanted.length === 0)
            return -1
        for (var i = 0; i < rateLabels.length; ++i) {
            if (String(rateLabels[i]).trim() === wanted)
                return i
        }
        return -1
    }
    // Rebuilds the rate list and selects the stored label; without one, the default rate.
    function selectRate(stored) {
        rateLabels = cResearchWindow.samplingRateLabels()
        rateCodes = cResearchWindow.samplingRateCodes()
        var label = String(stored).trim()
        rateCombo.currentIndex = labelIndex(label.length > 0 ? label : cResearchWindow.defaultSamplingRateLabel())
    }
    function rateSelected() { return rateCombo.currentIndex >= 0 && rateCombo.currentIndex < rateLabels.length }
    function countIndex(count) { return count >= 1 && count <= 20 ? count - 1 : -1 }

    // The duration under the exact-time rules: clamped to the rate's longest duration, or
    // without a rate reduced to the typed digit groups.
    function exactTimeFor(text) {
        if (rateSelected())
            return cResearchWindow.clampExactTimeDurationForRateCode(planSamplingRateCodeForSave(),
                                                                     dependentVariableCountForDuration(), text)
        return exactTimeTyped(text)
    }
    function applyExactTimeRules() {
        if (!exactTimeOption)
            return
        var text = exactTimeFor(durationField.text)
        if (text !== durationField.text) {
            durationField.text = text
            durationField.cursorPosition = text.length
        }
    }

    function exportIndependentVariablesJson() { return variablesJsonFromRows(independentRows, 0) }
    function exportDependentVariablesJson() { return variablesJsonFromRows(dependentRows, 1) }
    function exportConstantFactorsJson() { return variablesJsonFromRows(constantRows, 2) }
    function planNumTreatmentsForSave() { return numTreatments }
    function planTreatmentsDetailForSave() { return treatmentsDetail }
    function planNumControlsForSave() { return numControls }
    function planControlsForSave() { return controlsText }
    function planDurationForSave() {
        if (exactTimeOption)
            durationField.text = cResearchWindow.clampExactTimeDurationForRateCode(
                        rateSelected() ? planSamplingRateCodeForSave() : -1, dependentVariableCountForDuration(),
                        durationField.text)
        return durationText
    }
    function planSamplingRateForSave() { return rateSelected() ? String(rateLabels[rateCombo.currentIndex]) : "" }
    function planRepetitionsForSave() { return repetitions }
    function planSamplingRateCodeForSave() {
        if (!rateSelected() || rateCombo.currentIndex >= rateCodes.length)
            return -1
        var code = Number(rateCodes[rateCombo.currentIndex])
        return isNaN(code) ? -1 : code
    }
    function dependentVariableCountForDuration() {
        var count = 0
        for (var i = 0; i < dependentRows.length; ++i) {
            if (String(dependentRows[i].variable || "").trim().length > 0)
                ++count
        }
        return Math.max(1, count)
    }

    function importIndependentVariablesJson(text) { independentRows = variableRowsFromJson(text, 0) }
    function importDependentVariablesJson(text) { dependentRows = variableRowsFromJson(text, 1) }
    function importConstantFactorsJson(text) { constantRows = variableRowsFromJson(text, 2) }
    function importTreatmentsPlan(count, text) {
        numTreatments = count
        treatmentsDetail = text
    }
    function importControlsPlan(count, text) {
        numControls = count
        controlsText = text
    }
    function importDurationPlan(text) {
        var stored = String(text)
        exactTimeOption = exactTimeOptionForStored(stored)
        durationText = stored.trim().length === 0 ? "00:00:00:00" : stored
    }
    function importSamplingRatePlan(text) { selectRate(text) }
    function importRepetitionsPlan(count) { repetitions = count }

    // Row editing from the editors.
    function addRow(listName) {
        var rows = page[listName].slice()
        rows.push(listName === "dependentRows" ? emptyDependentRow() : { "variable": "" })
        page[listName] = rows
    }
    // The last row is emptied rather than removed: an editor always has a row to type in.
    function removeRow(listName, index) {
        var rows = page[listName].slice()
        rows.splice(index, 1)
        if (rows.length === 0)
            rows.push(listName === "dependentRows" ? emptyDependentRow() : { "variable": "" })
        page[listName] = rows
        if (listName === "dependentRows")
            applyExactTimeRules()
    }
    function setDependentWay(index, way) {
        var rows = dependentRows.slice()
        rows[index].way = way
        rows[index].measurementId = cResearchWindow.workbookMeasurementIdForDisplayName(way)
        dependentRows = rows
    }
    function addExplanation(index) {
        var rows = dependentRows.slice()
        rows[index].explanations = rows[index].explanations.concat([""])
        dependentRows = rows
    }
    function removeExplanation(index, at) {
        var rows = dependentRows.slice()
        var explanations = rows[index].explanations.slice()
        explanations.splice(at, 1)
        rows[index].explanations = explanations
        dependentRows = rows
    }

    Component.onCompleted: {
        measurementNames = cResearchWindow.workbookMeasurementNames()
        selectRate("")
    }

    component Card: Rectangle {
        default property alias content: cardColumn.data
        property string title
        property string symbol
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 40
        radius: 10
        color: "white"
        border.color: "#D9E1E8"
        ColumnLayout {
            id: cardColumn
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
            spacing: 10
            RowLayout {
                spacing: 12
                Rectangle {
                    width: 36; height: 36; radius: 8
                    color: "#E1F1FA"
                    Label { anchors.centerIn: parent; text: symbol; color: "#007CC2"; font.pixelSize: 18; font.bold: true }
                }
                Label { text: title; font.pixelSize: 22; font.bold: true; color: "#007CC2" }
            }
        }
    }
    component LineField: TextField {
        id: line
        Layout.fillWidth: true
        selectByMouse: true
        font.pixelSize: 17
        background: Rectangle {
            implicitHeight: 40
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
    component SmallButton: Button {
        font.pixelSize: 15
        flat: true
        palette.buttonText: "#007CC2"
    }
    // The rows of independent variables or constant factors: one text per row.
    component NameRows: ColumnLayout {
        id: nameRows
        property string listName
        property string placeholder
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: page[nameRows.listName]
            delegate: RowLayout {
                Layout.fillWidth: true
                spacing: 8
                LineField {
                    objectName: nameRows.objectName + "Field" + index
                    placeholderText: nameRows.placeholder
                    text: modelData.variable
                    onTextEdited: page[nameRows.listName][index].variable = text
                }
                SmallButton {
                    objectName: nameRows.objectName + "Remove" + index
                    text: "\u2715"
                    onClicked: page.removeRow(nameRows.listName, index)
                }
            }
        }
        SmallButton {
            objectName: nameRows.objectName + "Add"
            text: "+ " + page.tr("Add")
            onClicked: page.addRow(nameRows.listName)
        }
    }
    component AreaField: TextArea {
        id: area
        Layout.fillWidth: true
        Layout.preferredHeight: 90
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
    component CountRow: RowLayout {
        property alias label: countLabel.text
        property int chosenCount: 0
        signal chosen(int value)
        spacing: 12
        Label { id: countLabel; font.pixelSize: 16; color: "#1F2D3A" }
        ResearchComboDropdownList {
            Layout.preferredWidth: 120
            model: 20
            displayText: currentIndex < 0 ? placeholder : String(currentIndex + 1)
            delegate: ItemDelegate { width: parent ? parent.width : 100; text: index + 1 }
            currentIndex: page.countIndex(chosenCount)
            onActivated: chosen(index + 1)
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
            spacing: 16

            Item { Layout.preferredHeight: 8 }
            Card {
                title: page.tr("Independent Variable")
                symbol: "x"
                NameRows {
                    objectName: "planIndependent"
                    listName: "independentRows"
                    placeholder: page.tr("What you change")
                }
                CountRow {
                    objectName: "planTreatmentsCount"
                    label: page.tr("Number of treatments")
                    chosenCount: page.numTreatments
                    onChosen: page.numTreatments = value
                }
                AreaField { id: treatmentsField; objectName: "planTreatmentsField" }
            }
            Card {
                title: page.tr("Dependent Variable")
                symbol: "y"
                Repeater {
                    model: page.dependentRows
                    delegate: Rectangle {
                        id: dependentRow
                        readonly property int rowIndex: index
                        readonly property var sensors: cResearchWindow.compatibleSensorNamesForWorkbookMeasurementName(modelData.way)
                        Layout.fillWidth: true
                        implicitHeight: dependentColumn.implicitHeight + 24
                        radius: 8
                        color: "#F7FAFC"
                        border.color: "#E4E9EE"
                        ColumnLayout {
                            id: dependentColumn
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                            spacing: 8
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 8
                                LineField {
                                    objectName: "planDependentField" + dependentRow.rowIndex
                                    placeholderText: page.tr("What you measure")
                                    text: modelData.variable
                                    onTextEdited: {
                                        page.dependentRows[dependentRow.rowIndex].variable = text
                                        page.applyExactTimeRules()
                                    }
                                }
                                ResearchComboDropdownList {
                                    objectName: "planDependentWay" + dependentRow.rowIndex
                                    Layout.preferredWidth: 300
                                    placeholder: page.tr("Way of measuring")
                                    model: page.measurementNames
                                    currentIndex: page.measurementNames.indexOf(modelData.way)
                                    onActivated: page.setDependentWay(dependentRow.rowIndex, page.measurementNames[index])
                                }
                                SmallButton {
                                    objectName: "planDependentRemove" + dependentRow.rowIndex
                                    text: "\u2715"
                                    onClicked: page.removeRow("dependentRows", dependentRow.rowIndex)
                                }
                            }
                            Label {
                                visible: dependentRow.sensors.length > 0
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: page.tr("Sensors:") + " " + dependentRow.sensors.join(", ")
                                font.pixelSize: 14
                                color: "#4A5B6A"
                            }
                            Repeater {
                                model: modelData.explanations
                                delegate: RowLayout {
                                    Layout.fillWidth: true
                                    Layout.leftMargin: 24
                                    spacing: 8
                                    LineField {
                                        objectName: "planExplanation" + dependentRow.rowIndex + "_" + index
                                        placeholderText: page.tr("Explanation")
                                        text: modelData
                                        onTextEdited: page.dependentRows[dependentRow.rowIndex].explanations[index] = text
                                    }
                                    SmallButton {
                                        text: "\u2715"
                                        onClicked: page.removeExplanation(dependentRow.rowIndex, index)
                                    }
                                }
                            }
                            SmallButton {
                                objectName: "planExplanationAdd" + dependentRow.rowIndex
                                text: "+ " + page.tr("Add explanation")
                                onClicked: page.addExplanation(dependentRow.rowIndex)
                            }
                        }
                    }
                }
                SmallButton {
                    objectName: "planDependentAdd"
                    text: "+ " + page.tr("Add")
                    onClicked: page.addRow("dependentRows")
                }
            }
            Card {
                title: page.tr("Constant factors")
                symbol: "="
                NameRows {
                    objectName: "planConstant"
                    listName: "constantRows"
                    placeholder: page.tr("What you keep the same")
                }
            }
            Card {
                title: page.tr("Controls")
                symbol: "\u2713"
                CountRow {
                    objectName: "planControlsCount"
                    label: page.tr("Number of controls")
                    chosenCount: page.numControls
                    onChosen: page.numControls = value
                }
                AreaField { id: controlsField; objectName: "planControlsField" }
            }
            Card {
                title: page.tr("Duration")
                symbol: "t"
                RowLayout {
                    spacing: 12
                    Label { text: page.tr("Sampling rate"); font.pixelSize: 16 }
                    ResearchComboDropdownList {
                        id: rateCombo
                        objectName: "planSamplingRateCombo"
                        Layout.preferredWidth: 320
                        model: page.rateLabels
                        onActivated: page.applyExactTimeRules()
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Label { text: page.tr("duration of the experiment"); font.pixelSize: 16 }
                    TextField {
                        id: durationField
                        objectName: "planDurationField"
                        Layout.preferredWidth: 220
                        selectByMouse: true
                        font.pixelSize: 17
                        placeholderText: page.exactTimeOption ? "00:00:00:00" : ""
                        onTextEdited: page.applyExactTimeRules()
                    }
                    CheckBox {
                        objectName: "planExactTimeOption"
                        text: page.tr("Exact time")
                        checked: page.exactTimeOption
                        onToggled: {
                            page.exactTimeOption = checked
                            page.applyExactTimeRules()
                        }
                    }
                    Button {
                        objectName: "planExactTimeButton"
                        text: page.tr("Set exact time")
                        enabled: page.exactTimeOption
                        onClicked: exactTimeDialog.openWith(durationField.text,
                                                            page.rateSelected() ? page.planSamplingRateCodeForSave() : -1,
                                                            page.dependentVariableCountForDuration())
                    }
                }
                Label {
                    visible: page.exactTimeOption
                    text: page.tr("days : hours : minutes : seconds")
                    font.pixelSize: 14
                    color: "#8797A6"
                }
            }
            Card {
                title: page.tr("Repetitions")
                symbol: "n"
                CountRow {
                    objectName: "planRepetitionsCount"
                    label: page.tr("The experiment will be repeated")
                    chosenCount: page.repetitions
                    onChosen: page.repetitions = value
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 24
                Button {
                    objectName: "planBackButton"
                    text: page.tr("Back")
                    font.pixelSize: 18
                    Layout.preferredWidth: 160
                    Layout.preferredHeight: 48
                    onClicked: page.backRequested()
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "planContinueButton"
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

    ResearchExactTimeDialog {
        id: exactTimeDialog
        onDurationChosen: page.durationText = text
    }
}
