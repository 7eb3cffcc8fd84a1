pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Form

// The category grid under the action row: "no category", then every category, in columns
// of at least 140 points; a chip sets the draft's category and closes the grid (`picked`).
// It grows in from 97 % at its top edge while fading in, and only fades out.
Item {
    id: root

    required property CategoryChoices choices
    required property bool open
    signal picked

    readonly property real columnWidth: FormLook.gridColumnWidth(root.width)

    implicitHeight: grid.implicitHeight
    visible: root.opacity > 0
    opacity: root.open ? 1 : 0
    transformOrigin: Item.Top
    Behavior on opacity {
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }
    // grows in only when opened after the form appeared
    property bool appeared: false
    Component.onCompleted: root.appeared = true
    onOpenChanged: {
        if (root.open && root.appeared)
            grow.restart();
    }

    NumberAnimation {
        id: grow
        target: root
        property: "scale"
        from: 0.97
        to: 1
        duration: 220
        easing.type: Easing.OutCubic
    }

    Grid {
        id: grid
        width: root.width
        columns: FormLook.gridColumnCount(root.width)
        columnSpacing: 6
        rowSpacing: 6

        Repeater {
            model: root.choices
            delegate: Item {
                id: cell

                required property int index
                required property string name
                required property string icon
                required property color chipColor
                required property bool isNone
                required property bool selected

                width: root.columnWidth
                height: 32

                CategoryGridChip {
                    objectName: "chip:" + cell.index
                    maxWidth: cell.width
                    name: cell.name
                    icon: cell.icon
                    tint: cell.isNone ? AppPalette.secondaryText : cell.chipColor
                    selected: cell.selected
                    onClicked: {
                        root.choices.pick(cell.index);
                        root.picked();
                    }
                }
            }
        }
    }
}
