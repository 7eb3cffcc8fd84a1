pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Draft

// The form's title row: one line, no frame, placeholder "Назва"; Return does nothing.
Item {
    id: root

    required property TaskDraft draft

    implicitHeight: input.implicitHeight

    TextInput {
        id: input
        objectName: "titleInput"
        anchors.fill: parent
        text: root.draft.title
        onTextEdited: root.draft.title = input.text
        font.family: AppPalette.fontFamily
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: AppPalette.text
        selectionColor: AppPalette.accent
        selectedTextColor: AppPalette.onAccent
        selectByMouse: true
        activeFocusOnTab: true
        clip: true
    }

    Text {
        anchors.fill: input
        visible: input.text.length === 0
        text: "Назва"
        textFormat: Text.PlainText
        font: input.font
        color: AppPalette.tertiaryText
    }
}
