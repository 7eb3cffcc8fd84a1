pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Panel.Tiles

// The next task with a time of day: its time in its category's colour, the countdown and
// its title; "Вільно" when there is none.
Tile {
    id: root

    required property TileModel tiles

    title: "Далі"
    icon: "bell.fill"

    Column {
        width: parent.width
        spacing: 4

        Row {
            spacing: 6
            Text {
                id: time
                objectName: "nextTime"
                text: root.tiles.nextHasTask ? root.tiles.nextTime : "Вільно"
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 30
                font.weight: Font.Bold
                color: root.tiles.nextHasTask ? root.tiles.nextColor : AppPalette.text
            }
            Text {
                objectName: "nextCountdown"
                visible: root.tiles.nextHasTask
                anchors.baseline: time.baseline
                text: root.tiles.nextCountdown
                textFormat: Text.PlainText
                font: AppPalette.monoFont
                color: AppPalette.secondaryText
            }
        }
        Text {
            objectName: "nextTitle"
            width: parent.width
            text: root.tiles.nextHasTask ? root.tiles.nextTitle : "нічого з часом попереду"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: root.tiles.nextHasTask ? AppPalette.fontFamily : AppPalette.monoFont.family
            font.pixelSize: root.tiles.nextHasTask ? 13 : AppPalette.monoFont.pixelSize
            font.weight: root.tiles.nextHasTask ? Font.DemiBold : Font.Normal
            color: root.tiles.nextHasTask ? AppPalette.text : AppPalette.secondaryText
        }
    }
}
