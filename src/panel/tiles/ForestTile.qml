pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Panel.Tiles

// The completion grid of the last fourteen weeks (a column per week, Monday at the top), the
// streak in the header and the trees grown this week.
Tile {
    id: root

    required property TileModel tiles

    title: "Ліс росте"
    icon: "tree.fill"
    trailing: root.tiles.forestTrailing

    Column {
        width: parent.width
        spacing: 8

        Grid {
            id: grid
            objectName: "forestGrid"
            rows: 7
            flow: Grid.TopToBottom
            spacing: 3
            Repeater {
                model: root.tiles.forestColors
                Rectangle {
                    required property color modelData
                    width: 10
                    height: 10
                    radius: 2.5
                    color: modelData
                }
            }
        }
        Text {
            objectName: "forestWeek"
            text: root.tiles.forestWeek
            textFormat: Text.PlainText
            font: AppPalette.monoFont
            color: AppPalette.secondaryText
        }
    }
}
