import QtQuick
import Moxiwell.App.Theme

// One category in the list: its badge, its name as typed (plain text, cut with an ellipsis
// when too long), its open tasks when there are any, and a chevron. The whole row takes the
// click, which opens its editor.
Rectangle {
    id: root

    required property string name
    required property string icon
    required property string categoryColor
    required property string countText

    signal clicked

    implicitHeight: 50
    radius: 18
    color: AppPalette.surface

    CategoryBadge {
        id: badge
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        icon: root.icon
        categoryColor: root.categoryColor
    }

    Text {
        objectName: "categoryName"
        anchors.left: badge.right
        anchors.leftMargin: 10
        anchors.right: count.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.family: AppPalette.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: AppPalette.text
    }

    Text {
        id: count
        objectName: "categoryCount"
        anchors.right: chevron.left
        anchors.rightMargin: root.countText === "" ? 0 : 10
        anchors.verticalCenter: parent.verticalCenter
        text: root.countText
        textFormat: Text.PlainText
        font: AppPalette.monoFont
        color: AppPalette.secondaryText
    }

    Text {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: Icons.glyph("chevron.right")
        font.family: AppPalette.iconFamily
        font.pixelSize: 14
        font.weight: Font.Bold
        color: AppPalette.tertiaryText
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
