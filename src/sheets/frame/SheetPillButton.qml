import QtQuick
import Moxiwell

// The panel's pill button as the sheets use it: a short label (or a symbol) in a capsule,
// inverted while `on`; 28 high with 12 on each side; dimmed while pressed and while
// disabled (a disabled pill ignores clicks).
Item {
    id: root

    property string text: ""
    property string icon: "" // a symbol name, drawn instead of the text when set
    property bool on: false

    signal clicked

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 28
    opacity: !root.enabled ? 0.45 : area.pressed ? 0.7 : 1

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.on ? AppPalette.text : AppPalette.surface
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: root.icon !== "" ? Icons.glyph(root.icon) : root.text
        textFormat: Text.PlainText
        font.family: root.icon !== "" ? AppPalette.iconFamily : AppPalette.fontFamily
        font.pixelSize: root.icon !== "" ? 14 : 12
        font.weight: Font.DemiBold
        color: root.on ? AppPalette.background : AppPalette.secondaryText
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
