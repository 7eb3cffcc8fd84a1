import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// One stretch of a group block's frame: the block is drawn in pieces (its header line, then
// each member row) so that its rows are built lazily like any other. The top piece rounds
// the upper corners, the bottom piece the lower ones. Behind the card, a 4 pt accent ring
// shows while a dragged task would drop into the group.
Item {
    id: root

    property bool topEdge: false
    property bool bottomEdge: false
    property bool dropping: false

    // The ring: the card grown by 4 on every side.
    Item {
        id: ring
        x: -4
        y: root.topEdge ? -4 : 0
        width: root.width + 8
        height: root.height + (root.topEdge ? 4 : 0) + (root.bottomEdge ? 4 : 0)
        clip: true
        opacity: root.dropping ? 1 : 0
        readonly property springParameters fade: Springs.of(0.18, 0.85)
        Behavior on opacity {
            SpringAnimation { spring: ring.fade.spring; damping: ring.fade.damping; epsilon: 0.005 }
        }
        Rectangle {
            y: root.topEdge ? 0 : -40
            width: parent.width
            height: parent.height + (root.topEdge ? 0 : 40) + (root.bottomEdge ? 0 : 40)
            radius: 28
            color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.22)
        }
    }

    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            y: root.topEdge ? 0 : -30
            width: parent.width
            height: parent.height + (root.topEdge ? 0 : 30) + (root.bottomEdge ? 0 : 30)
            radius: 24
            color: AppPalette.raised
        }
    }
}
