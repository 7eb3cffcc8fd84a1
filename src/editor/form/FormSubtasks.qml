pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Draft

// The subtask rows of the draft, then the field that adds one (Return adds the trimmed text;
// blanks add nothing and stay in the field).
Column {
    id: root

    required property TaskDraft draft

    spacing: 10

    Repeater {
        model: root.draft.subtasks
        delegate: FormSubtaskRow {
            width: root.width
            draft: root.draft
        }
    }

    Item {
        objectName: "addSubtaskRow"
        width: root.width
        height: Math.max(plus.implicitHeight, input.implicitHeight)

        Text {
            id: plus
            width: 17
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: Icons.glyph("plus")
            textFormat: Text.PlainText
            font.family: AppPalette.iconFamily
            font.pixelSize: 15
            color: AppPalette.tertiaryText
        }

        TextInput {
            id: input
            objectName: "addSubtaskInput"
            x: plus.width + 10
            width: parent.width - x
            anchors.verticalCenter: parent.verticalCenter
            font.family: AppPalette.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: AppPalette.text
            selectionColor: AppPalette.accent
            selectedTextColor: AppPalette.onAccent
            selectByMouse: true
            activeFocusOnTab: true
            clip: true
            onAccepted: {
                if (root.draft.addSubtask(input.text))
                    input.clear();
            }

            Text {
                anchors.fill: parent
                visible: input.text.length === 0
                text: "Підзадача"
                textFormat: Text.PlainText
                font: input.font
                color: AppPalette.tertiaryText
            }
        }
    }
}
