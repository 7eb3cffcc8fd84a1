pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.Filter

// The strip of category chips beside the tab picker: one chip per category with open tasks
// (and the filtered one), in the store's order, scrolling sideways without a scroll bar. A
// tap toggles the panel's category filter.
Flickable {
    id: root

    required property Store store
    required property PanelState state

    implicitHeight: 34
    contentWidth: chips.implicitWidth
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    CategoryFilterModel {
        id: filter
        store: root.store
        state: root.state
    }

    Row {
        id: chips
        height: root.height
        spacing: 6

        Repeater {
            model: filter.chips

            T.AbstractButton {
                id: chip

                required property var modelData
                readonly property bool active: modelData.id === filter.activeId

                objectName: "chip:" + modelData.id
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: label.implicitWidth + 22
                implicitHeight: 34
                focusPolicy: Qt.NoFocus
                containmentMask: CapsuleMask {
                    width: chip.width
                    height: chip.height
                }
                onClicked: filter.toggle(chip.modelData.id)

                background: Rectangle {
                    radius: height / 2
                    color: Qt.rgba(chip.modelData.color.r, chip.modelData.color.g, chip.modelData.color.b,
                                   chip.active ? 1 : 0.14)
                }

                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 5

                    CategoryIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: chip.modelData.icon
                        size: 10
                        color: chip.active ? AppPalette.background : chip.modelData.color
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.name
                        textFormat: Text.PlainText
                        font.family: AppPalette.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: chip.active ? AppPalette.background : chip.modelData.color
                    }
                }
            }
        }
    }
}
