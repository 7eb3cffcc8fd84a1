import QtQuick
import Moxiwell.App.Theme

// The high-priority mark: an exclamation mark on a faint danger circle, in a 38-high frame.
Item {
    id: root

    implicitWidth: 24
    implicitHeight: 38

    Rectangle {
        anchors.centerIn: parent
        width: 24
        height: 24
        radius: 12
        color: Qt.rgba(AppPalette.danger.r, AppPalette.danger.g, AppPalette.danger.b, 0.14)

        CategoryIcon {
            anchors.centerIn: parent
            icon: "exclamationmark"
            size: 11
            color: AppPalette.danger
        }
    }
}
