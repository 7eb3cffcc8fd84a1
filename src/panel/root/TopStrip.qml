pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme

// The band beside the camera housing: the leaf with the product's name on the left, today's
// date on the right, both kept clear of the housing.
Item {
    id: root

    required property real notchWidth
    required property string dayText

    Row {
        id: brand
        objectName: "brand"
        x: 22
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        CategoryIcon {
            anchors.verticalCenter: parent.verticalCenter
            icon: "leaf.fill"
            size: 12
            color: AppPalette.success
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Moxiwell"
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
            color: AppPalette.text
            opacity: 0.9
        }
    }

    Text {
        id: day
        objectName: "day"
        x: Math.max(root.width - 22 - width, brand.x + brand.width + root.notchWidth + 16)
        anchors.verticalCenter: parent.verticalCenter
        text: root.dayText
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: AppPalette.text
        opacity: 0.9
    }
}
