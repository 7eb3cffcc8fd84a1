import QtQuick
import Moxiwell

// A small capsule pill of the date row and the dropdown: lit or not.
Rectangle {
    id: root

    property alias text: label.text
    property bool on: false

    signal clicked

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 28
    radius: height / 2
    color: on ? AppPalette.text : AppPalette.surface
    opacity: tap.pressed ? 0.7 : 1

    Text {
        id: label
        anchors.centerIn: parent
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
