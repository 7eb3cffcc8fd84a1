pragma ComponentBehavior: Bound
import QtQuick

// A soft shadow for a rounded shape, drawn without shader effects (the software renderer
// has none): copies of the shape, each larger and fainter than the last. Fill the shape's
// rectangle with it, behind the shape, and shift it by the offset.
Item {
    id: root

    property real radius: 18 // the shape's corner radius
    property real blur: 18
    property color color: "black"
    property real strength: 0.5

    Repeater {
        model: 5
        Rectangle {
            required property int index
            readonly property real grow: root.blur * (index + 1) / 5
            x: -grow / 2
            y: -grow / 2
            width: root.width + grow
            height: root.height + grow
            radius: root.radius + grow / 2
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * root.strength / 4)
            opacity: 1 - index / 5
        }
    }
}
