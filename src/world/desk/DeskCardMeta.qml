pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.World.Desk

// The due line (bell or calendar, the relative day, the countdown of a timed due still
// ahead; red once overdue) and the subtask progress (a segment per subtask and "done/all").
Column {
    id: root

    required property DeskCardModel model

    spacing: 10

    Row {
        objectName: "deskDue"
        visible: root.model.hasDue
        spacing: 6
        readonly property color tone: root.model.overdue ? AppPalette.danger : AppPalette.secondaryText
        CategoryIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.model.dueIcon
            size: 11
            font.weight: Font.Normal
            color: parent.tone
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.dueText
            textFormat: Text.PlainText
            font: AppPalette.monoFont
            color: parent.tone
        }
        Text {
            objectName: "deskCountdown"
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            text: root.model.countdown
            textFormat: Text.PlainText
            font: AppPalette.monoFont
            color: AppPalette.tertiaryText
        }
    }

    Row {
        objectName: "deskProgress"
        visible: root.model.segments.length > 0
        width: parent.width
        spacing: 8
        Row {
            id: segments
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - count.width - 8
            spacing: 3
            Repeater {
                model: root.model.segments
                Rectangle {
                    required property bool modelData
                    objectName: "deskSegment"
                    width: (segments.width - 3 * (root.model.segments.length - 1))
                           / root.model.segments.length
                    height: 5
                    radius: 2.5
                    color: modelData ? AppPalette.success : AppPalette.raised
                }
            }
        }
        Text {
            id: count
            objectName: "deskCount"
            text: root.model.progress
            textFormat: Text.PlainText
            font: AppPalette.monoFont
            color: AppPalette.secondaryText
        }
    }
}
