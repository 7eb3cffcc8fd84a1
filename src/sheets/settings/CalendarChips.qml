pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme

// A grid of calendars to pick: as many columns of at least 150 points as fit, 6 apart. Each
// chip shows the calendar's colour, title and source, and a tick while it is on; a click
// emits `toggled(id)`.
Flow {
    id: root

    // [{id, title, source, color, on}]
    required property var chips
    signal toggled(string id)

    readonly property int columns: Math.max(1, Math.floor((width + 6) / (150 + 6)))
    readonly property real chipWidth: (width - (columns - 1) * 6) / columns

    spacing: 6

    Repeater {
        model: root.chips
        delegate: Rectangle {
            id: chip
            required property var modelData
            objectName: "calendarChip"
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            Accessible.onPressAction: root.toggled(modelData.id)
            width: root.chipWidth
            height: 40
            radius: 10
            color: modelData.on ? AppPalette.raised : AppPalette.surface

            Rectangle {
                id: dot
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 9
                height: 9
                radius: 4.5
                color: chip.modelData.color
            }
            Column {
                anchors.left: dot.right
                anchors.leftMargin: 8
                anchors.right: tick.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1
                Text {
                    objectName: "calendarChipTitle"
                    width: parent.width
                    text: chip.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: chip.modelData.on ? AppPalette.text : AppPalette.secondaryText
                }
                Text {
                    width: parent.width
                    text: chip.modelData.source
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: AppPalette.tertiaryText
                }
            }
            CategoryIcon {
                id: tick
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                icon: chip.modelData.on ? "checkmark.circle.fill" : "circle"
                size: 13
                color: chip.modelData.on ? AppPalette.accent : AppPalette.tertiaryText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.toggled(chip.modelData.id)
            }
        }
    }
}
