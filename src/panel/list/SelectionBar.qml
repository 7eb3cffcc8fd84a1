pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.List

// The floating capsule shown while tasks are selected: how many, and the actions to group
// them, to take them out of their groups and to cancel the selection. Each action empties
// the selection.
Item {
    id: root

    required property Store store
    required property PanelState state

    implicitWidth: bar.width
    implicitHeight: 40

    SelectionBarModel {
        id: selection
        store: root.store
        state: root.state
    }

    SoftShadow {
        y: 8
        width: bar.width
        height: bar.height
        radius: 20
        blur: 16
        color: AppPalette.shadow
        strength: 0.5
    }

    Rectangle {
        id: bar
        width: content.width + 12
        height: 40
        radius: 20
        color: AppPalette.raised

        Row {
            id: content
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Text {
                objectName: "selectionCount"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 8
                text: "Вибрано " + selection.count
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppPalette.secondaryText
            }

            PillButtonStyle {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "groupSelected"
                visible: selection.canGroup
                text: "Згрупувати"
                on: true
                onClicked: selection.groupSelected()
            }

            PillButtonStyle {
                anchors.verticalCenter: parent.verticalCenter
                objectName: "ungroupSelected"
                visible: selection.anyGrouped
                text: "Розгрупувати"
                on: false
                onClicked: selection.ungroupSelected()
            }

            Rectangle {
                objectName: "cancelSelection"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 14
                color: AppPalette.surface
                CategoryIcon {
                    anchors.centerIn: parent
                    icon: "xmark"
                    size: 10
                    font.weight: Font.Bold
                    color: AppPalette.secondaryText
                }
                TapHandler { onTapped: selection.cancel() }
                HoverHandler { id: cancelHover }
                HelpTip { text: "Скасувати вибір"; shown: cancelHover.hovered }
            }
        }
    }
}
