import QtQuick
import Moxiwell.App.Window
import Moxiwell.Editor.Form
import Moxiwell.Panel.Row

// The place of the task editor below an expanded row, padded 8 left and right and 8 below;
// the editor exists only while the row is expanded (a fresh draft of the task each time),
// and the place grows and shrinks with a short ease-out. (No ComponentBehavior: Bound in this
// file: Qt 6.4's Loader refuses to create a bound component.)
Item {
    id: root

    required property TaskRowModel row
    required property Store store
    required property Staging staging
    property var pinToDesk: null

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
        sourceComponent: TaskEditor {
            objectName: "taskEditor"
            width: root.width
            store: root.store
            taskId: root.row.taskId
            staging: root.staging
            pinToDesk: root.pinToDesk
        }
    }
}
