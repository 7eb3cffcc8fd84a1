import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Calendar.Views

// The calendar tab's header: back, on, "Сьогодні", the title, and the week/month switch at
// the right end.
Item {
    id: root

    required property CalendarTabModel tab

    implicitHeight: Math.max(buttons.implicitHeight, modePicker.height)

    Row {
        id: buttons
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Repeater {
            model: [{ symbol: "chevron.left", step: -1, name: "calendarBack" },
                    { symbol: "chevron.right", step: 1, name: "calendarNext" }]
            delegate: PillButtonStyle {
                id: chevron
                required property var modelData
                objectName: modelData.name
                Accessible.name: modelData.step < 0 ? "Назад" : "Далі"
                contentItem: CategoryIcon {
                    icon: chevron.modelData.symbol
                    size: 12
                    font.weight: Font.Bold
                    color: chevron.labelColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: root.tab.step(modelData.step)
            }
        }
        PillButtonStyle {
            objectName: "calendarToday"
            text: "Сьогодні"
            onClicked: root.tab.showToday()
        }
        Text {
            objectName: "calendarTitle"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 6
            text: root.tab.title
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
            color: AppPalette.text
        }
    }

    PillPicker {
        id: modePicker
        objectName: "calendarMode"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        options: root.tab.modeOptions
        selection: root.tab.modeIndex
        shortcuts: false
        tint: AppPalette.text
        onPicked: index => root.tab.chooseMode(index)
    }
}
