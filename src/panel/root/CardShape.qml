pragma ComponentBehavior: Bound
import QtQuick

// A filled rectangle with rounded bottom corners and, when squareTop, square top corners.
// Used unseen, as the source of the card's shadow and the mask of its clip.
Item {
    id: root

    property real radius: 12
    property bool squareTop: true
    property color color: "black"

    Rectangle {
        anchors.fill: parent
        radius: Math.min(root.radius, root.width / 2, root.height / 2)
        color: root.color
    }
    Rectangle {
        visible: root.squareTop
        width: root.width
        height: Math.min(root.radius, root.height / 2)
        color: root.color
    }
}
