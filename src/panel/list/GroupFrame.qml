// No bound components here: a Loader of Qt 6.4 refuses to create them.
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.List

// The head of a group block: the top of the group's rounded card with its header line (a
// stack icon, the name, the number of visible members and the ungroup button). A tap on
// the name edits it in place; Enter or leaving the field saves it. The member rows below
// draw the rest of the card (GroupFramePiece).
Item {
    id: root

    required property Store store
    required property PanelState state
    required property DragController controller
    required property GroupActions actions
    required property Item space
    required property string groupId
    required property string blockId
    required property string name
    required property int count
    // The delegate's top in the list's content.
    property real listY: 0

    readonly property bool renaming: root.state.renamingGroup === root.groupId

    height: 6 + line.height + 6

    GroupFramePiece {
        anchors.fill: parent
        topEdge: true
        dropping: watch.dropping
    }

    DragWatch {
        id: watch
        controller: root.controller
        blockId: root.blockId
    }

    // The header line: icon, name (or the rename field) and count from the left, the
    // ungroup button at the right.
    Item {
        id: line
        x: 6 + 10
        y: 6 + 2
        width: root.width - 12 - 14
        height: 22

        Row {
            height: parent.height
            spacing: 7

            CategoryIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "square.stack.fill"
                size: 10
                font.weight: Font.Bold
                color: AppPalette.accent
            }

            Text {
                objectName: "groupName"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.renaming
                width: Math.min(implicitWidth, line.width - 10 - 22 - 4 * 7 - countText.width)
                text: root.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: AppPalette.fontFamily
                font.pixelSize: 12
                font.weight: Font.Bold
                color: AppPalette.accent
                TapHandler { onTapped: root.actions.startRename(root.groupId) }
                HoverHandler { id: nameHover }
                HelpTip { text: "Перейменувати"; shown: nameHover.hovered }
            }

            Loader {
                anchors.verticalCenter: parent.verticalCenter
                active: root.renaming
                visible: root.renaming
                width: line.width - 10 - 22 - 3 * 7
                sourceComponent: field
            }

            Text {
                id: countText
                objectName: "groupCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.renaming
                text: root.count
                textFormat: Text.PlainText
                font: AppPalette.monoFont
                color: AppPalette.tertiaryText
            }
        }

        Item {
            objectName: "ungroupButton"
            anchors.right: parent.right
            width: 22
            height: 22
            CategoryIcon {
                anchors.centerIn: parent
                icon: "xmark"
                size: 9
                font.weight: Font.Bold
                color: AppPalette.secondaryText
            }
            TapHandler { onTapped: root.actions.ungroup(root.groupId) }
            HoverHandler { id: ungroupHover }
            HelpTip { text: "Розгрупувати"; shown: ungroupHover.hovered }
        }
    }

    Component {
        id: field
        TextInput {
            id: input
            objectName: "groupNameField"
            clip: true
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
            color: AppPalette.accent
            selectionColor: AppPalette.accent
            selectedTextColor: AppPalette.onAccent
            Text {
                visible: input.text === ""
                text: "Назва групи"
                textFormat: Text.PlainText
                font: input.font
                color: AppPalette.tertiaryText
            }
            onAccepted: root.actions.commitRename(root.groupId, input.text)
            onActiveFocusChanged: {
                if (!activeFocus)
                    root.actions.commitRename(root.groupId, input.text);
            }
            Component.onCompleted: {
                input.text = root.actions.nameOf(root.groupId);
                input.forceActiveFocus();
            }
        }
    }

    function report() {
        if (root.width <= 0)
            return; // not laid out yet
        root.controller.reportPiece(root.blockId, "", Qt.rect(0, root.listY, root.width, root.height));
    }

    onListYChanged: report()
    onWidthChanged: report()
    onHeightChanged: report()
    Component.onCompleted: report()
    Component.onDestruction: root.controller.forgetPiece(root.blockId, "")
}
