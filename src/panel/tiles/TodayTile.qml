pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Panel.Tiles

// Today's tasks: how many are left, and a ring of the share done.
Tile {
    id: root

    required property TileModel tiles

    title: "Сьогодні"
    icon: "sun.max.fill"

    Item {
        width: parent.width
        height: Math.max(numbers.height, ring.height)

        Column {
            id: numbers
            anchors.bottom: parent.bottom
            spacing: 4
            Text {
                objectName: "todayRemaining"
                text: root.tiles.todayRemaining
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 44
                font.weight: Font.Bold
                color: AppPalette.text
                lineHeightMode: Text.FixedHeight
                lineHeight: 46
            }
            Text {
                objectName: "todayCaption"
                text: root.tiles.todayCaption
                textFormat: Text.PlainText
                font: AppPalette.monoFont
                color: AppPalette.secondaryText
            }
        }

        ProgressRing {
            id: ring
            objectName: "todayRing"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: 54
            height: 54
            progress: root.tiles.todayProgress
            label: root.tiles.todayRing
        }
    }
}
