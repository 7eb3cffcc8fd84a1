import QtQuick
import Moxiwell.App.Theme

// One line of the settings sheet: a round icon tile, a bold title over a small subtitle
// that wraps as far as it needs, and the trailing control the caller puts inside, all on a
// rounded surface card. The row's height follows the taller of the label and the control;
// tile and control stay centred.
//
//   SettingRow {
//       width: parent.width
//       icon: "bell.fill"; title: "Сповіщення"; subtitle: "…"
//       PillButtonStyle { text: "…"; onClicked: … }   // or a switch, key caps, …
//   }
Item {
    id: root

    required property string icon
    required property string title
    required property string subtitle
    default property alias trailing: trailingSlot.data

    implicitWidth: 400
    implicitHeight: Math.max(32, label.implicitHeight, trailingSlot.childrenRect.height) + 24

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: AppPalette.surface
    }

    Rectangle {
        id: tile
        objectName: "settingIcon"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 16
        color: AppPalette.raised

        CategoryIcon {
            anchors.centerIn: parent
            icon: root.icon
            size: 15
            color: AppPalette.secondaryText
        }
    }

    SettingLabel {
        id: label
        objectName: "settingLabel"
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: trailingSlot.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        title: root.title
        subtitle: root.subtitle
    }

    Item {
        id: trailingSlot
        objectName: "settingTrailing"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
