import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// The research plan: variables, treatments, constant factors, controls, duration, sampling rate
// and repetitions. The window moves each value in and out through the functions below.
Item {
    id: page
    objectName: "researchPlanPage"

    property string independentVariablesJson: ""
    property string dependentVariablesJson: ""
    property string constantFactorsJson: ""
    property int numTreatments: 0
    property int numControls: 0
    property int repetitions: 0
    property string samplingRate: ""
    property alias treatmentsDetail: treatmentsField.text
    property alias controlsText: controlsField.text
    property alias durationText: durationField.text
    property var rateLabels: []
    property var rateCodes: []
    property var textMenu: null

    signal backRequested()
    signal continueRequested()

    function tr(text) { return qsTranslate("For Research sub-app", text) }

    // The variable names of a variables list, for the overview.
    function variableNames(json) {
        var names = []
        try {
            var list = JSON.parse(json)
            if (Array.isArray(list)) {
                for (var i = 0; i < list.length; ++i) {
                    var name = list[i] && list[i].variable !== undefined && list[i].variable !== null
                               ? String(list[i].variable).trim() : ""
                    if (name.length > 0 && names.indexOf(name) < 0)
                        names.push(name)
                }
            }
        } catch (e) {
        }
        return names
    }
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
    function refreshRates() {
        rateLabels = cResearchWindow.samplingRateLabels()
        rateCodes = cResearchWindow.samplingRateCodes()
        rateCombo.currentIndex = rateLabels.indexOf(samplingRate.trim())
    }
    function countIndex(count) { return count >= 1 && count <= 20 ? count - 1 : -1 }

    function exportIndependentVariablesJson() { return independentVariablesJson }
    function exportDependentVariablesJson() { return dependentVariablesJson }
    function exportConstantFactorsJson() { return constantFactorsJson }
    function planNumTreatmentsForSave() { return numTreatments }
    function planTreatmentsDetailForSave() { return treatmentsDetail }
    function planNumControlsForSave() { return numControls }
    function planControlsForSave() { return controlsText }
    function planDurationForSave() { return durationText }
    function planSamplingRateForSave() { return samplingRate }
    function planRepetitionsForSave() { return repetitions }
    function planSamplingRateCodeForSave() {
        var index = rateCombo.currentIndex
        if (index < 0 || index >= rateCodes.length)
            return -1
        var code = Number(rateCodes[index])
        return isNaN(code) ? -1 : code
    }
    function dependentVariableCountForDuration() {
        return Math.max(1, variableNames(dependentVariablesJson).length)
    }

    function importIndependentVariablesJson(text) { independentVariablesJson = text }
    function importDependentVariablesJson(text) { dependentVariablesJson = text }
    function importConstantFactorsJson(text) { constantFactorsJson = text }
    function importTreatmentsPlan(count, text) {
        numTreatments = count
        treatmentsDetail = text
    }
    function importControlsPlan(count, text) {
        numControls = count
        controlsText = text
    }
    function importDurationPlan(text) { durationText = text }
    function importSamplingRatePlan(text) {
        samplingRate = text
        refreshRates()
    }
    function importRepetitionsPlan(count) { repetitions = count }

    Component.onCompleted: refreshRates()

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
    component NameList: Flow {
        property var names: []
        Layout.fillWidth: true
        spacing: 8
        Label {
            visible: names.length === 0
            text: page.tr("None yet")
            color: "#8797A6"
            font.pixelSize: 16
        }
        Repeater {
            model: names
            delegate: Rectangle {
                width: chip.implicitWidth + 24; height: 34; radius: 17
                color: "#EEF4F8"
                border.color: "#C5D0DA"
                Label { id: chip; anchors.centerIn: parent; text: modelData; font.pixelSize: 16 }
            }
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
                NameList { names: page.variableNames(page.independentVariablesJson) }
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
                NameList { names: page.variableNames(page.dependentVariablesJson) }
            }
            Card {
                title: page.tr("Constant factors")
                symbol: "="
                NameList { names: page.variableNames(page.constantFactorsJson) }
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
                    Layout.fillWidth: true
                    spacing: 12
                    Label { text: page.tr("duration of the experiment"); font.pixelSize: 16 }
                    TextField {
                        id: durationField
                        objectName: "planDurationField"
                        Layout.preferredWidth: 220
                        selectByMouse: true
                        font.pixelSize: 17
                        placeholderText: "00:00:00:00"
                    }
                    Button {
                        objectName: "planExactTimeButton"
                        text: page.tr("Set exact time")
                        onClicked: exactTimeDialog.openWith(durationField.text, page.planSamplingRateCodeForSave(),
                                                            page.dependentVariableCountForDuration())
                    }
                }
                RowLayout {
                    spacing: 12
                    Label { text: page.tr("Sampling rate"); font.pixelSize: 16 }
                    ResearchComboDropdownList {
                        id: rateCombo
                        objectName: "planSamplingRateCombo"
                        Layout.preferredWidth: 320
                        model: page.rateLabels
                        onActivated: page.samplingRate = page.rateLabels[index]
                    }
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
