import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Calendar.Views

// The month grid: the weekday row over six weeks of day cells. A cell shows its day badge,
// the titles that fit and "+N" for the rest; a tap on a title opens the editor, anywhere
// else on the cell the day sheet. MonthGridModel decides what each cell shows and how many
// titles fit the height offered.
Item {
    id: root

    required property Store store
    required property PanelState state
    readonly property MonthGridModel model: grid

    readonly property real cellWidth: (width - 6 * 4) / 7

    MonthGridModel {
        id: grid
        // Hidden (the week shown, or another tab), the model lets go of the store and does
        // not follow its changes; shown again, it builds the month afresh.
        store: root.visible ? root.store : null
        state: root.state
        height: root.height - weekdays.height - 4
    }


    Row {
        id: weekdays
        spacing: 4
        height: 16
        Repeater {
            model: grid.weekdays
            delegate: Text {
                required property string modelData
                width: root.cellWidth
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                textFormat: Text.PlainText
                font: AppPalette.monoFont
                color: AppPalette.secondaryText
            }
        }
    }

    Grid {
        y: weekdays.height + 4
        columns: 7
        columnSpacing: 4
        rowSpacing: 4
        Repeater {
            model: grid
            delegate: Rectangle {
                id: cell
                required property int index
                required property int number
                required property bool inMonth
                required property bool today
                required property var titles
                required property int overflow
                objectName: "monthCell"
                width: root.cellWidth
                height: grid.cellHeight
                radius: 10
                color: inMonth ? AppPalette.surface
                               : Qt.rgba(AppPalette.surface.r, AppPalette.surface.g,
                                         AppPalette.surface.b, AppPalette.surface.a * 0.4)
                clip: true

                TapHandler { onTapped: grid.openDay(cell.index) }

                Column {
                    x: 5
                    y: 5
                    width: parent.width - 10
                    spacing: 3
                    Item {
                        width: parent.width
                        height: 22
                        Rectangle {
                            objectName: "monthDayBadge"
                            width: 22
                            height: 22
                            radius: 11
                            color: "transparent"
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                visible: cell.today
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: AppPalette.accentGradientStart }
                                    GradientStop { position: 1; color: AppPalette.accentGradientEnd }
                                }
                            }
                            Text {
                                anchors.centerIn: parent
                                text: cell.number
                                textFormat: Text.PlainText
                                font.family: AppPalette.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.Bold
                                color: cell.today ? AppPalette.background
                                                  : cell.inMonth ? AppPalette.text
                                                                 : AppPalette.tertiaryText
                            }
                        }
                        Text {
                            objectName: "monthOverflow"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: cell.overflow > 0
                            text: "+" + cell.overflow
                            textFormat: Text.PlainText
                            font.family: AppPalette.monoFont.family
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            color: AppPalette.secondaryText
                        }
                    }
                    Repeater {
                        model: cell.titles
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            readonly property color shade: modelData.hasColor ? modelData.tint
                                                                              : AppPalette.accent
                            objectName: "monthTitle"
                            width: parent.width
                            height: 16
                            radius: 5
                            color: Qt.rgba(shade.r, shade.g, shade.b, 0.2)
                            Text {
                                x: 5
                                width: parent.width - 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: chip.modelData.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.family: AppPalette.fontFamily
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: chip.modelData.done ? AppPalette.tertiaryText : chip.shade
                            }
                            // Takes the tap, so the cell's own tap does not open the day.
                            MouseArea {
                                anchors.fill: parent
                                onClicked: grid.openTask(chip.modelData.taskId)
                            }
                        }
                    }
                }
            }
        }
    }
}
