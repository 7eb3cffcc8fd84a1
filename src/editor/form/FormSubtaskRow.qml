pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Draft

// One subtask: its check box, its title (struck through and dimmed while done) and a remove
// button. Return in the title does nothing.
Item {
    id: root

    required property TaskDraft draft
    required property string subtaskId
    required property string title
    required property bool done

    objectName: "subtask:" + root.subtaskId
    implicitHeight: Math.max(18, input.implicitHeight)

    CheckBox {
        id: box
        objectName: "subtaskCheck"
        anchors.verticalCenter: parent.verticalCenter
        done: root.done
        size: 18

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.draft.toggleSubtask(root.subtaskId)
        }
    }

    TextInput {
        id: input
        objectName: "subtaskTitle"
        x: box.width + 10
        width: root.width - x - remove.width - 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        onTextEdited: root.draft.renameSubtask(root.subtaskId, input.text)
        font.family: AppPalette.fontFamily
        font.pixelSize: 14
        font.weight: Font.Medium
        font.strikeout: root.done
        color: root.done ? AppPalette.tertiaryText : AppPalette.text
        selectionColor: AppPalette.accent
        selectedTextColor: AppPalette.onAccent
        selectByMouse: true
        activeFocusOnTab: true
        clip: true
    }

    Text {
        id: remove
        objectName: "subtaskRemove"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: Icons.glyph("xmark")
        textFormat: Text.PlainText
        font.family: AppPalette.iconFamily
        font.pixelSize: 11
        font.weight: Font.Bold
        color: AppPalette.tertiaryText

        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: root.draft.removeSubtask(root.subtaskId)
        }
    }
}
