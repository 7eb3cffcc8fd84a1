pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// A small round icon button of the desk card (close, expand) with its help text.
Rectangle {
    id: root

    property real side: 26
    property string icon
    property real iconSize: 12
    property string help

    signal clicked()

    width: root.side
    height: root.side
    radius: root.side / 2
    color: AppPalette.raised

    CategoryIcon {
        anchors.centerIn: parent
        icon: root.icon
        size: root.iconSize
        font.weight: Font.Bold
        color: AppPalette.secondaryText
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
    }
    HelpTip {
        text: root.help
        shown: area.containsMouse
        margins: 4 // inside the widget's small window
    }
}
