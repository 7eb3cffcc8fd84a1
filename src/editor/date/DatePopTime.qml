pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Editor.Date

// The dropdown's time column: "Час" with "Без часу", then the hour and minute columns.
// Each column scrolls its selected value (or 09 and 45 when there is none) to its middle
// when the dropdown opens, and not again after later picks.
Column {
    id: root

    required property DatePopModel model

    width: 148
    spacing: 8

    Item {
        width: parent.width
        height: 26
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Час"
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            color: AppPalette.text
        }
        PillButtonStyle {
            objectName: "datePopNoTime"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Без часу"
            on: root.model.noTimeOn
            onClicked: root.model.clearTime()
        }
    }

    Row {
        spacing: 6
        height: 212
        DatePopNumbers {
            objectName: "datePopHours"
            width: 71
            height: parent.height
            values: root.model.hours
            selected: root.model.selectedHour
            scrollTarget: root.model.hourScrollTarget
            onPicked: value => root.model.pickHour(value)
        }
        DatePopNumbers {
            objectName: "datePopMinutes"
            width: 71
            height: parent.height
            values: root.model.minutes
            selected: root.model.selectedMinute
            scrollTarget: root.model.minuteScrollTarget
            onPicked: value => root.model.pickMinute(value)
        }
    }
}
