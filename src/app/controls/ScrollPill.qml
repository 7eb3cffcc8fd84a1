import QtQuick
import Moxiwell.App.Controls

// Thin scroll indicator for a scroll view that hides its own. Fill the decorated view with
// it and bind the scroll measure, for a Flickable:
//   ScrollPill { anchors.fill: list; offset: list.contentY - list.originY;
//                content: list.contentHeight; color: Palette.text }
// The pill is drawn 6 pt beyond the view's trailing edge; it takes no input.
Item {
    id: root

    property real offset: 0
    property real content: 0
    required property color color

    ScrollPillState {
        id: pill
        offset: root.offset
        content: root.content
        trackHeight: root.height - 8
    }

    Rectangle {
        visible: pill.shown
        x: root.width + 6
        y: pill.position + 4
        width: 4
        height: pill.length
        radius: 2
        color: Qt.rgba(root.color.r, root.color.g, root.color.b, pill.active ? 0.45 : 0.18)
        Behavior on color {
            ColorAnimation { duration: 200; easing.type: Easing.OutQuad }
        }
    }
}
