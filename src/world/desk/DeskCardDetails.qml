pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Form
import Moxiwell.World.Desk

// The expanded card's details: the notes, then every subtask as a row that ticks it.
Column {
    id: root

    required property DeskCardModel model

    // Fades in and out when toggled; a card that starts expanded shows them at once.
    property bool animated: false
    Component.onCompleted: Qt.callLater(() => { root.animated = true })

    spacing: 8
    opacity: visible ? 1 : 0
    Behavior on opacity {
        enabled: root.animated
        NumberAnimation { duration: 150 }
    }

    Text {
        objectName: "deskNotes"
        width: parent.width
        visible: root.model.hasNotes
        text: root.model.notes
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: AppPalette.fontFamily
        font.pixelSize: 13
        color: AppPalette.secondaryText
    }
    Repeater {
        model: root.model.subtasks
        Item {
            id: row
            required property var modelData
            objectName: "deskSubtask"
            width: root.width
            height: Math.max(16, label.implicitHeight)
            CheckBox {
                id: box
                anchors.verticalCenter: parent.verticalCenter
                done: row.modelData.done
                size: 16
            }
            Text {
                id: label
                anchors.left: box.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: row.modelData.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppPalette.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                font.strikeout: row.modelData.done
                color: row.modelData.done ? AppPalette.tertiaryText : AppPalette.text
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.model.toggleSubtask(row.modelData.id)
            }
        }
    }
}
