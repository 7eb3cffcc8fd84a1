import QtQuick
import QtQuick.Controls.Basic
import Moxiwell.App.Theme

// One side button: a 40-point capsule, the panel's colour with the label in the text colour,
// or the inverse while `on`. The label is a symbol (`icon`, at `iconSize`), optionally
// followed by `text`; an empty `tip` shows no tooltip.
Item {
    id: root

    property string icon: ""
    property real iconSize: 12
    property string text: ""
    property bool on: false
    property string tip: ""

    signal clicked

    readonly property color ink: root.on ? AppPalette.background : AppPalette.text

    implicitWidth: label.implicitWidth + 4
    implicitHeight: 40

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.on ? AppPalette.text : AppPalette.background
        Behavior on color {
            ColorAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
    }

    Row {
        id: label
        anchors.centerIn: parent
        spacing: 6

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Icons.glyph(root.icon)
            textFormat: Text.PlainText
            font.family: AppPalette.iconFamily
            font.pixelSize: root.iconSize + 2 // the icon font draws a little small
            font.weight: Font.Bold
            color: root.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.text !== ""
            text: root.text
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.ink
        }
    }

    // The capsule is the hit area.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    ToolTip.visible: root.tip !== "" && area.containsMouse
    ToolTip.delay: 600
    ToolTip.text: root.tip
}
