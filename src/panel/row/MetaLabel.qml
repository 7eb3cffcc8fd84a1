import QtQuick
import Moxiwell

// One part of the meta line: its icon at 9 points, 4 points from its text in the mono font.
Row {
    id: root

    property string icon
    property string text
    property color color

    spacing: 4

    CategoryIcon {
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        size: 9
        font.weight: Font.Normal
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
