pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.Tiles
import Moxiwell.Sheets.Frame

// The column beside the card: the side buttons, then the today, next and forest tiles. The
// tiles count every category whatever the panel's filter; a tap on the forest tile opens the
// world, which grows out of the tile's frame (forestRect).
Item {
    id: root

    required property Store store
    required property PanelState state

    // The forest tile's frame in the column's coordinates.
    readonly property rect forestRect: Qt.rect(forest.x, forest.y, forest.width, forest.height)

    height: stack.height

    // The shapes that cast shadows: the three side buttons (the row at the column's top) and
    // the tiles.
    readonly property var shapes: sideButtons.shapes.concat([
        Qt.rect(0, today.y, root.width, today.height),
        Qt.rect(0, nextTile.y, root.width, nextTile.height),
        Qt.rect(0, forest.y, root.width, forest.height)
    ])

    TileModel {
        id: tiles
        store: root.store
    }
    // The countdown and the grid follow the clock from one opening to the next.
    Connections {
        target: root.state
        function onOpenCountChanged() { tiles.refresh(); }
    }

    // Each capsule and tile casts its own shadow, from a small nine-patch texture; the
    // software renderer draws the column without them. The model is the count, so a shape
    // that moves moves its shadow instead of making all six again.
    Repeater {
        model: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
               ? root.shapes.length : 0
        ShadowBox {
            required property int index
            readonly property rect shape: root.shapes[index]
            x: shape.x
            y: shape.y + 10
            width: shape.width
            height: shape.height
            radius: Math.min(24, shape.height / 2)
            blur: 20
            color: Qt.rgba(AppPalette.shadow.r, AppPalette.shadow.g, AppPalette.shadow.b,
                           AppPalette.shadow.a * 0.4)
        }
    }

    Column {
        id: stack
        width: root.width
        spacing: 10

        SideButtons {
            id: sideButtons
            objectName: "sideButtons"
            width: stack.width
            height: 40
            state: root.state
        }

        TodayTile {
            id: today
            objectName: "todayTile"
            width: stack.width
            height: 150
            tiles: tiles
            background: AppPalette.background
        }
        NextTile {
            id: nextTile
            objectName: "nextTile"
            width: stack.width
            height: 150
            tiles: tiles
            background: AppPalette.background
        }
        ForestTile {
            id: forest
            objectName: "forestTile"
            width: stack.width
            height: 176
            tiles: tiles
            background: AppPalette.background

            MouseArea {
                id: tap
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.state.requestOpenWorld()
                ToolTip.visible: tap.containsMouse
                ToolTip.delay: 800
                ToolTip.text: "Відкрити світ"
            }
        }
    }
}
