import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Theme

// The settings rows' switch: an accent track while on. It never flips itself: a click only
// emits `clicked`, the owner writes the setting, and `checked` follows the setting back, so
// a change the setting refuses (a login entry that cannot be written) springs back.
//
//   SettingSwitch { checked: settings.lightTheme; onClicked: settings.lightTheme = !checked }
T.Switch {
    id: root

    checkable: false
    focusPolicy: Qt.NoFocus
    implicitWidth: 40
    implicitHeight: 24
    padding: 0
    opacity: down ? 0.7 : 1

    indicator: Rectangle {
        objectName: "switchTrack"
        width: root.width
        height: root.height
        radius: height / 2
        color: root.checked ? AppPalette.accent : AppPalette.tertiaryText
        Behavior on color {
            ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }

        Rectangle {
            objectName: "switchKnob"
            y: 2
            x: root.checked ? parent.width - width - 2 : 2
            width: parent.height - 4
            height: width
            radius: width / 2
            // A light knob in both appearances.
            color: AppPalette.light ? AppPalette.surface : AppPalette.text
            Behavior on x {
                NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }
    contentItem: Item {}
}
