pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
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

    TileModel {
        id: tiles
        store: root.store
    }
    // The countdown and the grid follow the clock from one opening to the next.
    Connections {
        target: root.state
        function onOpenCountChanged() { tiles.refresh(); }
    }

    Column {
        id: stack
        width: root.width
        spacing: 10

        // The shadow needs shaders; the software renderer draws the tiles without it.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
        layer.effect: DropShadow {
            cached: true // blurred again only when a tile changes, not on every frame
            transparentBorder: true
            radius: 20
            samples: 41
            verticalOffset: 10
            color: Qt.rgba(AppPalette.shadow.r, AppPalette.shadow.g, AppPalette.shadow.b,
                           AppPalette.shadow.a * 0.4)
        }

        SideButtons {
            objectName: "sideButtons"
            width: stack.width
            height: 40
            state: root.state
        }

        TodayTile {
            objectName: "todayTile"
            width: stack.width
            height: 150
            tiles: tiles
            background: AppPalette.background
        }
        NextTile {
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
