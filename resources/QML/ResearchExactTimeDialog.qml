import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// Edits an exact duration as days, hours, minutes and seconds, within the longest time the
// logger can record at the chosen rate.
Dialog {
    id: dialog
    objectName: "researchExactTimeDialog"
    property int rateCode: -1
    property int dependentCount: 1
    property string maximumText: "00:00:00:00"

    signal durationChosen(string text)

    function tr(text) { return qsTranslate("For Research sub-app", text) }
    function two(value) { return value < 10 ? "0" + value : String(value) }
    function openWith(text, code, count) {
        rateCode = code
        dependentCount = Math.max(1, count)
        maximumText = rateCode >= 0 ? cResearchWindow.maximumExactTimeDurationForRateCode(rateCode, dependentCount)
                                    : "00:00:00:00"
        var parts = String(text).split(":")
        var boxes = [daysBox, hoursBox, minutesBox, secondsBox]
        for (var i = 0; i < boxes.length; ++i) {
            var value = parseInt(parts[i], 10)
            boxes[i].value = isNaN(value) ? 0 : value
        }
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: tr("Duration")
    standardButtons: Dialog.Ok | Dialog.Cancel

    onAccepted: {
        var text = two(daysBox.value) + ":" + two(hoursBox.value) + ":" + two(minutesBox.value) + ":"
                + two(secondsBox.value)
        if (rateCode >= 0)
            text = cResearchWindow.clampExactTimeDurationForRateCode(rateCode, dependentCount, text)
        durationChosen(text)
    }

    ColumnLayout {
        spacing: 12
        Label {
            objectName: "exactTimeMaximumLabel"
            text: dialog.tr("Longest duration at this sampling rate:") + " " + dialog.maximumText
        }
        GridLayout {
            columns: 4
            columnSpacing: 12
            Label { text: dialog.tr("Days") }
            Label { text: dialog.tr("Hours") }
            Label { text: dialog.tr("Minutes") }
            Label { text: dialog.tr("Seconds") }
            SpinBox { id: daysBox; objectName: "exactTimeDaysBox"; from: 0; to: 99; editable: true }
            SpinBox { id: hoursBox; objectName: "exactTimeHoursBox"; from: 0; to: 23; editable: true }
            SpinBox { id: minutesBox; objectName: "exactTimeMinutesBox"; from: 0; to: 59; editable: true }
            SpinBox { id: secondsBox; objectName: "exactTimeSecondsBox"; from: 0; to: 59; editable: true }
        }
    }
}
