pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls

// A place at the bottom of the card's content, 18 above its edge and centred, for one bar:
// while shown the bar stands there; otherwise it has moved below the edge and faded out.
Item {
    id: root

    required property bool shown
    default property alias bar: holder.data

    readonly property springParameters spring: Springs.of(0.25, 0.85)

    anchors.fill: parent

    Item {
        id: holder
        width: childrenRect.width
        height: childrenRect.height
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.height - 18 - height + (root.shown ? 0 : height + 18)
        opacity: root.shown ? 1 : 0
        visible: opacity > 0

        Behavior on y { SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: 0.25 } }
        Behavior on opacity { SpringAnimation { spring: root.spring.spring; damping: root.spring.damping; epsilon: 0.005 } }
    }
}
