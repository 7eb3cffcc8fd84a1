pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Editor.Date

// The reminder menu of the date row: a borderless capsule with the bell and the chosen
// offset; its menu (in the panel's look) offers the seven offsets, without check marks.
Rectangle {
    id: root

    required property DateRowModel model

    readonly property color tint: root.model.remindBefore === null || root.model.remindBefore === undefined
                                  ? AppPalette.secondaryText : AppPalette.text

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 28
    radius: 14
    color: AppPalette.surface

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 5
        CategoryIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.model.reminderSymbol
            size: 10
            font.weight: Font.Normal
            color: root.tint
        }
        Text {
            objectName: "dateReminderText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.reminderText
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.tint
        }
    }
    TapHandler { onTapped: menu.drop() }

    Accessible.role: Accessible.Button
    Accessible.name: root.model.reminderText
    Accessible.description: "Нагадування"

    PanelMenu {
        id: menu
        objectName: "dateReminderMenu"
        Repeater {
            model: root.model.reminderLabels
            delegate: PanelMenuItem {
                required property string modelData
                required property int index
                text: modelData
                onTriggered: root.model.setReminder(index)
            }
        }
    }
}
