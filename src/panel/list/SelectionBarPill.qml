import QtQuick
import Moxiwell

// A capsule button of the selection bar: dark text on the text colour when `on`, secondary
// text on the surface colour otherwise; dimmed while pressed.
Rectangle {
    id: root

    property string text
    property bool on: false
    signal clicked

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    width: label.implicitWidth + 24
    height: 28
    radius: 14
    color: root.on ? AppPalette.text : AppPalette.surface
    opacity: tap.pressed ? 0.7 : 1

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: root.on ? AppPalette.background : AppPalette.secondaryText
    }

    TapHandler {
        id: tap
        onTapped: root.clicked()
    }
}
