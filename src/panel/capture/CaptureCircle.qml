pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// A symbol on a circle: the plus mark, the mic button and the composer button. With `accent`
// the circle carries the accent gradient (top-left to bottom-right), else `fill`. With a
// `help` text it is a button whose hit area is the circle.
Item {
    id: root

    property string symbol
    property real symbolSize: 12
    property color symbolColor: AppPalette.onAccent
    property real symbolOpacity: 1
    property bool accent: false
    property color fill: AppPalette.raised
    property string help: ""
    readonly property bool pressed: mouse.pressed

    signal clicked()

    implicitWidth: 30
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.fill
        visible: !root.accent
    }

    // A vertical gradient turned a quarter of a half turn runs from the top-left corner to
    // the bottom-right one; turning a circle leaves it a circle.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        rotation: -45
        visible: root.accent
        gradient: Gradient {
            GradientStop { position: 0; color: AppPalette.accentGradientStart }
            GradientStop { position: 1; color: AppPalette.accentGradientEnd }
        }
    }

    CategoryIcon {
        objectName: "symbol"
        anchors.centerIn: parent
        icon: root.symbol
        size: root.symbolSize
        color: root.symbolColor
        opacity: root.symbolOpacity
        font.weight: Font.Bold
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.help !== ""
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        containmentMask: CapsuleMask {
            width: mouse.width
            height: mouse.height
        }
        onClicked: root.clicked()
    }

    ToolTip.visible: mouse.containsMouse && root.help !== ""
    ToolTip.text: root.help
    ToolTip.delay: 600
}
