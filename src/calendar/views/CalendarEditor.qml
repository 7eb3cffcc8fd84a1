import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Editor.Form
import Moxiwell.Sheets.Frame

// The task editor over the calendar: a backdrop, and a card 30 below the top and 40 in from
// the sides with the close button above the editor of the task. Both close the editor.
Item {
    id: root

    required property Store store
    required property Staging staging
    required property string taskId

    signal closeRequested

    ModalBackdrop {
        objectName: "calendarEditorBackdrop"
        anchors.fill: parent
        onCloseRequested: root.closeRequested()
    }

    Item {
        id: card
        objectName: "calendarEditorCard"
        x: 40
        y: 30
        width: root.width - 80
        height: content.implicitHeight + 28

        SheetCardBackground { anchors.fill: parent }
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 14
            y: 14
            width: card.width - 28
            spacing: 6
            PillButtonStyle {
                id: closeButton
                objectName: "calendarEditorClose"
                Accessible.name: "Закрити"
                anchors.right: parent.right
                contentItem: CategoryIcon {
                    icon: "xmark"
                    size: 12
                    font.weight: Font.Bold
                    color: closeButton.labelColor
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: root.closeRequested()
            }
            TaskEditor {
                objectName: "taskEditor"
                width: content.width
                store: root.store
                taskId: root.taskId
                staging: root.staging
            }
        }
    }
}
