pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Date

// The dropdown's month column: the month title with its two chevrons, the weekday labels
// and the 42 days of six weeks, Monday first.
Column {
    id: root

    required property DatePopModel model

    width: 236
    spacing: 8

    Item {
        width: parent.width
        height: 26
        Text {
            objectName: "datePopTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.title
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 14
            font.weight: Font.Bold
            color: AppPalette.text
        }
        Row {
            anchors.right: parent.right
            spacing: 4
            Repeater {
                model: [{ symbol: "chevron.left", step: -1 }, { symbol: "chevron.right", step: 1 }]
                delegate: Rectangle {
                    required property var modelData
                    objectName: modelData.step < 0 ? "datePopPrevious" : "datePopNext"
                    width: 26
                    height: 26
                    radius: 13
                    color: AppPalette.surface
                    CategoryIcon {
                        anchors.centerIn: parent
                        icon: parent.modelData.symbol
                        size: 11
                        font.weight: Font.Bold
                        color: AppPalette.secondaryText
                    }
                    TapHandler { onTapped: root.model.shiftMonth(parent.modelData.step) }
                }
            }
        }
    }

    Grid {
        objectName: "datePopGrid"
        columns: 7
        columnSpacing: 2
        rowSpacing: 2

        Repeater {
            model: root.model.weekdayLabels
            delegate: Text {
                required property string modelData
                width: 32
                height: 18
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: modelData
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: AppPalette.tertiaryText
            }
        }

        Repeater {
            model: root.model.days
            delegate: Item {
                id: cell
                required property double day
                required property string label
                required property bool selected
                required property bool today
                required property bool inMonth
                objectName: "datePopDay"
                width: 32
                height: 30

                Rectangle {
                    objectName: "todayRing"
                    anchors.centerIn: parent
                    width: 30
                    height: 30
                    radius: 15
                    visible: cell.today && !cell.selected
                    color: "transparent"
                    border.width: 1.5
                    border.color: Qt.alpha(AppPalette.accent, 0.5)
                }
                Rectangle {
                    objectName: "selectedFill"
                    anchors.centerIn: parent
                    width: 30
                    height: 30
                    radius: 15
                    visible: cell.selected
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: AppPalette.accentGradientStart }
                        GradientStop { position: 1; color: AppPalette.accentGradientEnd }
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: cell.label
                    textFormat: Text.PlainText
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 12
                    font.weight: cell.selected || cell.today ? Font.Bold : Font.Medium
                    color: cell.selected ? AppPalette.onAccent
                         : cell.today ? AppPalette.accent
                         : cell.inMonth ? AppPalette.text : AppPalette.tertiaryText
                }
                TapHandler { onTapped: root.model.selectDay(cell.day) }
            }
        }
    }
}
