import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Theme

// One line of a PanelMenu: its text in Inter, on the palette's surface while the pointer or
// the keyboard is on it. A hidden line takes no room.
T.MenuItem {
    id: root

    implicitWidth: label.implicitWidth
    implicitHeight: 28
    height: visible ? implicitHeight : 0
    width: ListView.view ? ListView.view.width : implicitWidth
    focusPolicy: Qt.NoFocus
    hoverEnabled: true

    background: Rectangle {
        radius: 6
        color: root.highlighted || root.hovered ? AppPalette.surface : "transparent"
    }
    contentItem: Text {
        id: label
        leftPadding: 12
        rightPadding: 12
        verticalAlignment: Text.AlignVCenter
        text: root.text
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 13
        color: AppPalette.text
    }
}
