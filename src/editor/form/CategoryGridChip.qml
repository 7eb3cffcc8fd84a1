pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme

// One chip of the category grid: icon and name (one line) in the chip's colour on that
// colour at 14 %, or in the background colour on the full colour when selected.
Rectangle {
    id: root

    required property string name
    required property string icon
    required property color tint
    required property bool selected
    required property real maxWidth

    signal clicked

    width: Math.min(content.implicitWidth + 22, root.maxWidth)
    height: 32
    radius: 16
    color: root.selected ? root.tint : Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)

    Row {
        id: content
        x: 11
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        CategoryIcon {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 11
            color: root.selected ? AppPalette.background : root.tint
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maxWidth - 22 - glyph.width - 6)
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.selected ? AppPalette.background : root.tint
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
