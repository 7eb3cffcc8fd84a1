pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme

// A tile's chrome: a rounded rectangle (24), a header with an icon, a
// title and an optional trailing text, and the content at the bottom, with 16 of padding.
Rectangle {
    id: root

    required property string title
    required property string icon
    property string trailing: ""
    // The column gives its tiles the card's colour; elsewhere a tile is a surface.
    property color background: AppPalette.surface
    default property alias content: body.data

    radius: 24
    color: root.background

    Row {
        id: header
        objectName: "tileHeader"
        x: 16
        y: 16
        width: root.width - 32
        spacing: 6
        CategoryIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: root.icon
            size: 11
            color: AppPalette.secondaryText
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: AppPalette.secondaryText
        }
    }
    Text {
        objectName: "tileTrailing"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: header.verticalCenter
        visible: root.trailing.length > 0
        text: root.trailing
        textFormat: Text.PlainText
        font: AppPalette.monoFont
        color: AppPalette.secondaryText
    }

    // The content sits at the bottom, its height its own.
    Item {
        id: body
        x: 16
        width: root.width - 32
        height: childrenRect.height
        y: root.height - 16 - height
    }
}
