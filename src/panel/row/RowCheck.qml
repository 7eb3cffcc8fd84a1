import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// A row's completion check: a 22-point circle in a 38-high frame, stroked in the category
// colour while open, filled with the success colour and a check mark when done. Only the
// circle takes clicks.
Item {
    id: root

    required property bool done
    required property color color
    signal toggle

    implicitWidth: 22
    implicitHeight: 38

    T.AbstractButton {
        id: button
        objectName: "checkButton"
        anchors.centerIn: parent
        width: 22
        height: 22
        focusPolicy: Qt.NoFocus
        containmentMask: CapsuleMask {
            width: button.width
            height: button.height
        }
        onClicked: root.toggle()

        Rectangle {
            objectName: "checkCircle"
            anchors.fill: parent
            radius: width / 2
            color: root.done ? AppPalette.success : "transparent"
            border.width: 2
            border.color: root.done ? AppPalette.success : root.color
            Behavior on color {
                ColorAnimation { duration: 250; easing.type: Easing.OutCubic }
            }
        }
        CategoryIcon {
            anchors.centerIn: parent
            visible: root.done
            icon: "checkmark"
            size: 10
            color: AppPalette.background
        }
    }
}
