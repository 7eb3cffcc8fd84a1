import QtQuick
import QtQuick.Templates as T
import Moxiwell

// One line of a row's context menu.
T.AbstractButton {
    id: root

    implicitWidth: label.implicitWidth
    implicitHeight: 28
    focusPolicy: Qt.NoFocus
    hoverEnabled: true

    background: Rectangle {
        radius: 6
        color: root.hovered ? AppPalette.surface : "transparent"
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
