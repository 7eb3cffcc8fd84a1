import QtQuick
import Moxiwell.App.Theme

// A key combination on a raised capsule, in the bold monospaced face (13), 28 high.
Rectangle {
    id: root

    required property string keys

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 28
    radius: height / 2
    color: AppPalette.raised

    Text {
        id: label
        objectName: "keyCapsText"
        anchors.centerIn: parent
        text: root.keys
        textFormat: Text.PlainText
        font.family: AppPalette.monoFont.family
        font.pixelSize: 13
        font.weight: Font.Bold
        color: AppPalette.text
    }
}
