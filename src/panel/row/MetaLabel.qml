import QtQuick
import Moxiwell.App.Theme

// One part of the meta line: its icon at 9 points (regular weight, or the category icon's own
// semibold with `categoryIcon`), 4 points from its text in the mono font.
Row {
    id: root

    property string icon
    property string text
    property color color
    property bool categoryIcon: false

    spacing: 4

    CategoryIcon {
        id: glyph
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        size: 9
        font.weight: root.categoryIcon ? (glyph.emoji ? Font.Normal : Font.DemiBold) : Font.Normal
        color: root.color
    }
    Text {
        objectName: "metaText"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.text !== ""
        text: root.text
        textFormat: Text.PlainText
        font: AppPalette.monoFont
        color: root.color
    }
}
