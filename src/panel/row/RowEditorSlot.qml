import QtQuick
import Moxiwell

// The place of the task editor below an expanded row, padded 8 left and right and 8 below;
// the editor exists only while the row is expanded, and the place grows and shrinks with a
// short ease-out. (No ComponentBehavior: Bound in this file: Qt 6.4's Loader refuses to
// create a bound component.)
Item {
    id: root

    required property TaskRowModel row
    readonly property Item editor: loader.item

    x: 8
    width: parent ? parent.width - 16 : 0
    height: loader.active && loader.item ? loader.item.implicitHeight + 8 : 0
    visible: height > 0
    clip: true

    Behavior on height {
        NumberAnimation {
            duration: 350
            easing.type: Easing.OutCubic
        }
    }

    Loader {
        id: loader
        width: root.width
        active: root.row.expanded
        sourceComponent: Item {
            objectName: "taskEditor"
        }
    }
}
