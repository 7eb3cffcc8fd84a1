pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.World.Desk

// A desk widget: the card of one task inside a 30-point transparent margin that leaves room
// for its shadows. The window takes this item's implicit size. The ghost (a dragged row) is
// dimmed and tilted, has no close button and cannot be completed.
// Interface: `store`, `taskId` (required), `ghost`, `startExpanded`; signals `closeRequested`
// (the close button) and `resized` (after an expand or collapse).
Item {
    id: root

    required property Store store
    required property string taskId
    property bool ghost: false
    property bool startExpanded: false
    readonly property alias model: card
    readonly property color tint: card.hasColor ? card.color : AppPalette.accent

    signal closeRequested()
    signal resized()

    implicitWidth: card.found ? body.width + 60 : 61
    implicitHeight: card.found ? body.height + 60 : 61

    DeskCardModel {
        id: card
        store: root.store
        taskId: root.taskId
        ghost: root.ghost
        onResizeRequested: root.resized()
    }
    Component.onCompleted: card.expanded = root.startExpanded

    Item {
        id: body
        objectName: "deskCard"
        x: 30
        y: 30
        width: 280
        height: column.implicitHeight + 32
        visible: card.found
        opacity: root.ghost ? 0.92 : 1
        rotation: root.ghost ? -2 : 0

        DeskCardBackground {
            anchors.fill: parent
            tint: root.tint
        }
        HoverHandler {
            id: hover
        }
        // The window moves with its card, dragged by the background.
        DragHandler {
            target: null
            enabled: !root.ghost
            onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
        }

        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            DeskCardHeader {
                width: parent.width
                model: card
                tint: root.tint
                showClose: hover.hovered && !root.ghost
                onCloseRequested: root.closeRequested()
            }
            Text {
                objectName: "deskTitle"
                width: parent.width
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: card.expanded ? 1000 : 3
                elide: Text.ElideRight
                font.family: AppPalette.fontFamily
                font.pixelSize: 17
                font.bold: true
                font.strikeout: card.finishing
                color: card.finishing ? AppPalette.tertiaryText : AppPalette.text
            }
            DeskCardMeta {
                width: parent.width
                model: card
            }
            DeskCardDetails {
                width: parent.width
                model: card
                visible: card.expanded
            }
            DeskCardActions {
                width: parent.width
                model: card
                tint: root.tint
            }
        }
    }
}
