// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader refuses to build bound
// components ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.History

// The history sheet: the latest completed tasks (at most 1000) by day of completion, newest
// first, each with a button that reopens it. The list is read from the store when the sheet
// is built (it is built anew each time it is shown) and does not follow the store while
// open; a restored row and, with its day's last task, the day's header leave with a spring.
Item {
    id: root

    required property Store store
    required property PanelState state

    readonly property springParameters spring: Springs.of(0.5, 0.85)

    HistorySheetModel {
        id: sheet
        store: root.store
        panelState: root.state
    }

    Component.onCompleted: sheet.load()

    SheetCard {
        objectName: "historyCard"
        anchors.fill: parent
        title: "Історія виконаних"
        subtitle: sheet.subtitle
        onCloseRequested: sheet.close()

        Text {
            objectName: "historyEmpty"
            visible: sheet.count === 0
            width: parent.width
            topPadding: 30
            bottomPadding: 30
            horizontalAlignment: Text.AlignHCenter
            text: "Тут з'являтимуться виконані задачі"
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: AppPalette.tertiaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ListView {
            id: list
            objectName: "historyList"
            visible: sheet.count > 0
            width: parent.width
            height: Math.min(contentHeight, 440)
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: sheet

            delegate: Item {
                id: entry
                required property int kind
                required property string key
                required property string text
                required property string timeText
                required property string categoryName
                required property string categoryIcon
                required property string categoryColor
                readonly property bool day: kind === HistorySheetModel.Day

                objectName: (day ? "historyDay_" : "historyTask_") + key
                width: ListView.view.width
                height: day ? header.implicitHeight : row.implicitHeight

                HistoryDayHeader {
                    id: header
                    objectName: "historyDayText"
                    visible: entry.day
                    text: entry.day ? entry.text : ""
                }
                HistoryRow {
                    id: row
                    visible: !entry.day
                    width: entry.width
                    title: entry.day ? "" : entry.text
                    timeText: entry.timeText
                    categoryName: entry.categoryName
                    categoryIcon: entry.categoryIcon
                    categoryColor: entry.categoryColor
                    onRestoreRequested: sheet.restore(entry.key)
                }
            }

            remove: Transition {
                NumberAnimation { property: "opacity"; to: 0; duration: 220; easing.type: Easing.OutCubic }
            }
            displaced: Transition {
                SpringAnimation {
                    property: "y"
                    spring: root.spring.spring
                    damping: root.spring.damping
                    epsilon: 0.25
                }
            }
        }
    }
}
