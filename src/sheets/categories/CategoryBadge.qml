import QtQuick
import Moxiwell.App.Theme

// A category's badge: its icon in its colour on a 30-point circle of that colour at 0.16.
Rectangle {
    id: root

    required property string icon
    required property string categoryColor

    readonly property color tint: AppPalette.hex(root.categoryColor)

    width: 30
    height: 30
    radius: 15
    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.16)

    CategoryIcon {
        anchors.centerIn: parent
        icon: root.icon
        size: 15
        color: root.tint
    }
}
