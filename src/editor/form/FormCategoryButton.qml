pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Form

// The category button: icon, name and a chevron (up while the grid is open) in the
// category's colour on a capsule of that colour at 14 %; without a category, "folder" and
// "Без категорії" in the secondary text colour on the surface colour. Its natural width is
// its implicitWidth; given less (down to minimumWidth), the name elides.
Rectangle {
    id: root

    required property CategoryChoices choices
    required property bool open

    signal clicked

    readonly property color tint: root.choices.hasCurrent ? root.choices.currentColor
                                                          : AppPalette.secondaryText

    // Both from the parts' natural sizes, so that a narrower width does not feed back.
    readonly property real minimumWidth: 24 + badge.width + chevron.implicitWidth + 2 * content.spacing
    implicitWidth: root.minimumWidth + label.implicitWidth
    width: root.implicitWidth
    height: 28
    radius: 14
    color: root.choices.hasCurrent ? Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)
                                   : AppPalette.surface

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 5

        CategoryIcon {
            id: badge
            anchors.verticalCenter: parent.verticalCenter
            icon: root.choices.currentIcon
            size: 10
            color: root.tint
        }

        Text {
            id: label
            objectName: "categoryName"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(label.implicitWidth, root.width - root.minimumWidth)
            text: root.choices.currentName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.tint
        }

        Text {
            id: chevron
            objectName: "categoryChevron"
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph(root.open ? "chevron.up" : "chevron.down")
            textFormat: Text.PlainText
            font.family: AppPalette.iconFamily
            font.pixelSize: 8
            font.weight: Font.Bold
            color: root.tint
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
