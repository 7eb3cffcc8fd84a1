pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Sheets.Categories

// The editor's 12 colour swatches; the chosen one carries a white check mark.
Row {
    id: root

    required property CategoriesSheetModel model

    spacing: 8

    Repeater {
        model: root.model.colors

        Rectangle {
            id: swatch
            required property string modelData
            objectName: "swatch" + modelData
            width: 24
            height: 24
            radius: 12
            color: AppPalette.hex(swatch.modelData)

            Text {
                anchors.centerIn: parent
                visible: swatch.modelData === root.model.color
                text: Icons.glyph("checkmark")
                textFormat: Text.PlainText
                font.family: AppPalette.iconFamily
                font.pixelSize: 14
                font.weight: Font.Black
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.color = swatch.modelData
            }
        }
    }
}
