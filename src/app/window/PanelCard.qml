import QtQuick
import Moxiwell

// The panel's plain card until the panel's views arrive: the card's size and place for the
// compact and the wide layout, and a line that takes the keyboard on every opening.
Item {
    id: root

    required property PanelState panelState
    readonly property bool wide: root.panelState.geometry.wide

    anchors.fill: parent

    Rectangle {
        id: card
        objectName: "card"
        x: root.wide ? 24 : (root.width - width) / 2
        y: 0
        width: root.wide ? root.panelState.geometry.screenSize.width - 298 : 700
        height: root.wide ? root.panelState.geometry.screenSize.height - 24 : 620
        radius: 32
        color: "#141416"
        visible: root.panelState.isOpen

        TextInput {
            id: line
            objectName: "line"
            anchors.fill: parent
            anchors.margins: 32
            color: "#F5F5F7"
            font.pixelSize: 16
            focus: true
        }
    }

    Connections {
        target: root.panelState
        function onOpenCountChanged() {
            line.forceActiveFocus();
        }
    }
}
