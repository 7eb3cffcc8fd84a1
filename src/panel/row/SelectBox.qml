pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// The square selection box at a row's end: 22 x 22, the accent gradient with a check mark
// when `on`, else a raised square with a tertiary border. A click runs `toggle`.
T.AbstractButton {
    id: root

    required property bool on
    signal toggle

    implicitWidth: 22
    implicitHeight: 22
    focusPolicy: Qt.NoFocus
    onClicked: root.toggle()

    HoverHandler { id: hover }
    HelpTip {
        text: root.on ? "Зняти вибір" : "Вибрати"
        shown: hover.hovered
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.on
        radius: 6
        color: AppPalette.raised
        border.width: 1.5
        border.color: AppPalette.tertiaryText
    }
    AccentBox {
        anchors.fill: parent
        visible: root.on
        radius: 6
    }
    CategoryIcon {
        anchors.centerIn: parent
        visible: root.on
        icon: "checkmark"
        size: 10
        color: AppPalette.onAccent
    }
}
