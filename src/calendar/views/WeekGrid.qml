import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Calendar.Views

// The week grid: the day headers over a scrolling 24-hour grid of seven columns, the task
// blocks in lanes and the now marker. A tap on a header opens the day sheet, a tap on a block
// the editor, a double click on a column makes a task at that half hour. Every measure comes
// from WeekGridModel.
Item {
    id: root

    required property Store store
    required property PanelState state
    property real gutter: 40
    readonly property WeekGridModel model: grid

    WeekGridModel {
        id: grid
        // Hidden (the month shown, or another tab), the model lets go of the store and does
        // not follow its changes; shown again, it places the week afresh.
        store: root.visible ? root.store : null
        state: root.state
        width: root.width
        gutter: root.gutter
        active: root.visible
    }

    // Each time the grid comes on screen it shows 07:00 at the top.
    onVisibleChanged: if (visible) scroller.toMorning()
    Component.onCompleted: scroller.toMorning()

    Row {
        id: headers
        x: root.gutter
        height: 28
        Repeater {
            model: grid.days
            delegate: Item {
                id: header
                required property var modelData
                required property int index
                objectName: "weekDayHeader"
                width: grid.columnWidth
                height: 28
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label + " " + modelData.number
                Row {
                    anchors.centerIn: parent
                    spacing: 5
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: header.modelData.label
                        textFormat: Text.PlainText
                        font: AppPalette.monoFont
                        color: AppPalette.secondaryText
                    }
                    Rectangle {
                        objectName: "weekDayBadge"
                        readonly property bool today: header.modelData.today
                        width: 24
                        height: 24
                        radius: 12
                        color: "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            visible: parent.today
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: AppPalette.accentGradientStart }
                                GradientStop { position: 1; color: AppPalette.accentGradientEnd }
                            }
                        }
                        Text {
                            anchors.centerIn: parent
                            text: header.modelData.number
                            textFormat: Text.PlainText
                            font.family: AppPalette.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            color: parent.today ? AppPalette.background : AppPalette.text
                        }
                    }
                }
                TapHandler { onTapped: grid.openDay(header.index) }
            }
        }
    }


    Flickable {
        id: scroller
        objectName: "weekScroll"
        y: headers.height + 6
        width: root.width
        height: root.height - y
        contentWidth: width
        contentHeight: body.height + 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        function toMorning() {
            contentY = Math.max(0, Math.min(7 * grid.hourHeight, contentHeight - height));
        }

        Item {
            id: body
            objectName: "weekBody"
            width: root.width
            height: grid.gridHeight

            // The seven columns; the weekend fainter. A double click makes a task there.
            Repeater {
                model: 7
                delegate: Rectangle {
                    id: column
                    required property int index
                    objectName: "weekColumn"
                    // Named for assistive software (and the end-to-end test) by its weekday.
                    Accessible.role: Accessible.Cell
                    Accessible.name: grid.days.length > index ? grid.days[index].label : ""
                    x: root.gutter + index * grid.columnWidth + 2
                    width: Math.max(0, grid.columnWidth - 4)
                    height: body.height
                    radius: 10
                    color: AppPalette.surface
                    opacity: index >= 5 ? 0.55 : 1
                    MouseArea {
                        // The column's padding takes the gesture too.
                        x: -2
                        width: parent.width + 4
                        height: parent.height
                        onDoubleClicked: mouse => grid.createTask(column.index, mouse.y)
                    }
                }
            }

            // The hour labels across the top edge of their hour; they take no clicks.
            Repeater {
                model: 24
                delegate: Text {
                    required property int index
                    y: index * grid.hourHeight - 6
                    width: root.gutter - 6
                    horizontalAlignment: Text.AlignRight
                    text: (index < 10 ? "0" : "") + index + ":00"
                    textFormat: Text.PlainText
                    font.family: AppPalette.monoFont.family
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: AppPalette.tertiaryText
                }
            }

            Repeater {
                model: grid
                delegate: Item {
                    id: block
                    required property string taskId
                    required property string title
                    required property string timeText
                    required property bool done
                    required property bool hasColor
                    required property color tint
                    required property real blockX
                    required property real blockY
                    required property real blockWidth
                    required property real blockHeight
                    readonly property color shade: hasColor ? tint : AppPalette.accent
                    objectName: "weekBlock"
                    x: blockX
                    y: blockY
                    width: blockWidth
                    height: blockHeight
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: Qt.rgba(block.shade.r, block.shade.g, block.shade.b,
                                       block.done ? 0.08 : 0.22)
                    }
                    // The title with the time under it, or (a block too short for two
                    // lines) the time after the title on its line: as the model says.
                    Item {
                        id: texts
                        x: 6
                        y: 4
                        width: parent.width - 12
                        height: parent.height - 8
                        clip: true
                        Text {
                            id: blockTitle
                            objectName: "weekBlockTitle"
                            width: grid.timeInline
                                   ? Math.max(0, Math.min(implicitWidth,
                                                          texts.width - blockTime.implicitWidth - 4))
                                   : texts.width
                            text: block.title
                            textFormat: Text.PlainText
                            maximumLineCount: grid.titleLines
                            wrapMode: grid.titleLines > 1 ? Text.Wrap : Text.NoWrap
                            elide: Text.ElideRight
                            lineHeightMode: Text.FixedHeight
                            lineHeight: grid.titleLineHeight
                            font.family: AppPalette.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            font.strikeout: block.done
                            color: block.done ? AppPalette.tertiaryText : block.shade
                        }
                        Text {
                            id: blockTime
                            objectName: "weekBlockTime"
                            x: grid.timeInline ? blockTitle.width + 4 : 0
                            y: grid.timeInline ? blockTitle.baselineOffset - baselineOffset
                                               : blockTitle.height + 1
                            text: block.timeText
                            textFormat: Text.PlainText
                            lineHeightMode: Text.FixedHeight
                            lineHeight: grid.timeLineHeight
                            font.family: AppPalette.monoFont.family
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            opacity: 0.75
                            color: block.done ? AppPalette.tertiaryText : block.shade
                        }
                    }
                    TapHandler { onTapped: grid.openTask(block.taskId) }
                }
            }

            // The now marker in today's column.
            Row {
                objectName: "weekNow"
                visible: grid.nowShown
                x: grid.nowX
                y: grid.nowY
                Rectangle { width: 8; height: 8; radius: 4; color: AppPalette.danger }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, grid.columnWidth - 8)
                    height: 2
                    color: AppPalette.danger
                }
            }
        }
    }
}
