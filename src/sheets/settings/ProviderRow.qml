import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// A provider the signed-in account can sign in with: its icon, name and whether it is
// linked; "Прив'язати" until it is, then "прив'язано" in the success colour.
Item {
    id: root

    required property var modelData
    signal link(string provider)

    objectName: "provider_" + modelData.provider
    implicitHeight: Math.max(32, label.implicitHeight) + 24

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: AppPalette.surface
    }
    Rectangle {
        id: tile
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        radius: 16
        color: AppPalette.raised
        CategoryIcon {
            anchors.centerIn: parent
            icon: root.modelData.icon
            size: 13
            color: AppPalette.secondaryText
        }
    }
    SettingLabel {
        id: label
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        title: root.modelData.title
        subtitle: root.modelData.subtitle
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: root.modelData.linked ? linked.implicitWidth : linkButton.implicitWidth
        height: linkButton.implicitHeight

        Text {
            id: linked
            objectName: "linkedMark"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.modelData.linked
            text: "прив'язано"
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: AppPalette.monoFont
            color: AppPalette.success
        }
        PillButtonStyle {
            id: linkButton
            objectName: "linkButton"
            visible: !root.modelData.linked
            text: "Прив'язати"
            onClicked: root.link(root.modelData.provider)
        }
    }
}
