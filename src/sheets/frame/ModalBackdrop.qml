import QtQuick
import Moxiwell.App.Theme

// The dimmed veil under a sheet: it fills its parent (the whole panel), takes every click
// and wheel turn so nothing beneath reacts, and a click anywhere on it asks to close the
// sheet. The frosted material is a translucent wash of the background colour, then black
// at 0.25.
Rectangle {
    id: root

    signal closeRequested

    color: Qt.rgba(AppPalette.background.r, AppPalette.background.g, AppPalette.background.b,
                   0.55)

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.25)
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: root.closeRequested()
        onWheel: function (wheel) {
            wheel.accepted = true;
        }
    }
}
