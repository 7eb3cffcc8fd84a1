pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Form

// A check box picture (callers wrap it in their own click area): a rounded square of side
// `size`, outlined while not done, filled with the success colour and ticked while done.
// Interface: `done` (required), `size` (18 by default).
Item {
    id: root

    required property bool done
    property real size: 18

    // 0 open, 1 done; animated between the two
    property real progress: root.done ? 1 : 0
    Behavior on progress {
        NumberAnimation { duration: 200; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
    }

    width: root.size
    height: root.size
    implicitWidth: root.size
    implicitHeight: root.size

    Rectangle {
        objectName: "outline"
        anchors.fill: parent
        radius: FormLook.checkRadius(root.size)
        color: "transparent"
        border.width: 1.8
        border.color: AppPalette.tertiaryText
        opacity: 1 - Math.min(1, root.progress)
    }

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: FormLook.checkRadius(root.size)
        color: AppPalette.success
        opacity: Math.min(1, root.progress)
        visible: opacity > 0
    }

    Tick {
        objectName: "tick"
        anchors.fill: parent
        anchors.margins: FormLook.tickInset(root.size)
        lineWidth: FormLook.tickWidth(root.size)
        color: AppPalette.background
        opacity: Math.min(1, root.progress)
        visible: opacity > 0
    }
}
