import QtQuick
import Moxiwell

// The place of the task editor below an expanded row, padded 8 left and right and 8 below;
// the editor exists only while the row is expanded. (No ComponentBehavior: Bound in this
// file: Qt 6.4's Loader refuses to create a bound component.)
Loader {
    id: root

    required property TaskRowModel row

    active: row.expanded
    visible: active
    x: 8
    width: parent ? parent.width - 16 : 0
    height: active && item ? item.implicitHeight + 8 : 0
    sourceComponent: Item {
        objectName: "taskEditor"
    }
}
