pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Draft
import Moxiwell.Editor.Form

// The notes: plain text that grows from one to six lines, then scrolls inside the field.
Flickable {
    id: root

    required property TaskDraft draft

    implicitHeight: FormLook.notesHeight(edit.contentHeight, metrics.height)
    contentWidth: width
    contentHeight: edit.contentHeight
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    function ensureVisible(r: rect) {
        if (root.contentY >= r.y)
            root.contentY = r.y;
        else if (root.contentY + root.height <= r.y + r.height)
            root.contentY = r.y + r.height - root.height;
    }

    FontMetrics {
        id: metrics
        font: edit.font
    }

    TextEdit {
        id: edit
        objectName: "notesInput"
        width: root.width
        text: root.draft.notes
        onTextChanged: {
            if (edit.text !== root.draft.notes)
                root.draft.notes = edit.text;
        }
        onCursorRectangleChanged: root.ensureVisible(edit.cursorRectangle)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        font.family: AppPalette.fontFamily
        font.pixelSize: 14
        color: AppPalette.text
        selectionColor: AppPalette.accent
        selectedTextColor: AppPalette.onAccent
        selectByMouse: true
    }

    Text {
        width: root.width
        visible: edit.text.length === 0
        text: "Нотатки"
        textFormat: Text.PlainText
        font: edit.font
        color: AppPalette.tertiaryText
    }
}
