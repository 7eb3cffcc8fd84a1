pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.World.Desk

// The card's first line: the category chip (or the program's label), the high-priority
// mark and, while the pointer is over the card, the close button.
Item {
    id: root

    required property DeskCardModel model
    property color tint: AppPalette.accent
    property bool showClose: false

    signal closeRequested()

    implicitHeight: 22

    Row {
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            objectName: "deskChip"
            visible: root.model.hasCategory
            width: chipRow.width + 18
            height: 22
            radius: 11
            color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.16)
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 5
                CategoryIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: root.model.categoryIcon
                    size: 10
                    color: root.tint
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.categoryName
                    textFormat: Text.PlainText
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: root.tint
                }
            }
        }
        Row {
            objectName: "deskLabel"
            visible: !root.model.hasCategory
            spacing: 5
            anchors.verticalCenter: parent.verticalCenter
            CategoryIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "leaf.fill"
                size: 11
                color: AppPalette.secondaryText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Moxiwell"
                font.family: AppPalette.fontFamily
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: AppPalette.secondaryText
            }
        }
        Rectangle {
            objectName: "deskHigh"
            visible: root.model.high
            width: 22
            height: 22
            radius: 11
            color: Qt.rgba(AppPalette.danger.r, AppPalette.danger.g, AppPalette.danger.b, 0.16)
            CategoryIcon {
                anchors.centerIn: parent
                icon: "exclamationmark"
                size: 12
                font.weight: Font.Black
                color: AppPalette.danger
            }
        }
    }

    DeskRoundButton {
        objectName: "deskClose"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showClose
        side: 22
        icon: "xmark"
        iconSize: 11
        help: "Прибрати з робочого столу"
        onClicked: root.closeRequested()
    }
}
