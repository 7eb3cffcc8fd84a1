import QtQuick
import Moxiwell.App.Controls

// A pill's keyboard shortcut: Control with the digit of its position (index + 1) while
// `shortcuts` is on; nothing past the ninth pill. Activating it runs `activated`.
Shortcut {
    id: root

    required property int index
    required property bool shortcuts

    sequence: PillRules.shortcut(index, shortcuts)
    enabled: sequence !== ""
    context: Qt.WindowShortcut
}
