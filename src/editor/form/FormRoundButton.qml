pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as QQC
import Moxiwell.App.Theme

// A 30-point round icon button of the form: the symbol in its tint on a circle of the tint
// at 14 %, with a tooltip.
Rectangle {
    id: root

    required property string symbol
    required property color tint
    required property string tip

    signal clicked

    width: 30
    height: 30
    radius: 15
    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)

    Text {
        anchors.centerIn: parent
        text: Icons.glyph(root.symbol)
        textFormat: Text.PlainText
        font.family: AppPalette.iconFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: root.tint
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    QQC.ToolTip.visible: area.containsMouse
    QQC.ToolTip.delay: 600
    QQC.ToolTip.text: root.tip
}
