pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Form

// Three capsules, low to high; the one equal to `priority` is filled with its colour.
// Interface: `priority` (1 low, 2 normal, 3 high) in, `selected(priority)` out on a click
// (also on the capsule already lit). Keeps its natural width.
Row {
    id: root

    required property int priority
    signal selected(int priority)

    spacing: 4

    Repeater {
        model: PriorityOptions {}
        delegate: Rectangle {
            id: capsule

            required property int priority
            required property string label
            required property color optionColor
            readonly property bool on: root.priority === capsule.priority
            readonly property color foreground: capsule.on ? AppPalette.background
                                                           : capsule.optionColor

            objectName: "priority:" + capsule.priority
            width: content.implicitWidth + 22
            height: 28
            radius: 14
            color: capsule.on ? capsule.optionColor
                              : Qt.rgba(capsule.optionColor.r, capsule.optionColor.g,
                                        capsule.optionColor.b, 0.13)
            Behavior on color {
                ColorAnimation { duration: 150; easing.type: Easing.OutCubic }
            }

            Row {
                id: content
                anchors.centerIn: parent
                spacing: 5

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: capsule.foreground
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: capsule.label
                    textFormat: Text.PlainText
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: capsule.foreground
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.selected(capsule.priority)
            }
        }
    }
}
