pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.World.Desk

// The card's last line: the done button (a ring in the card's colour that fills green with
// a tick while the card finishes) and, for a task with notes or subtasks, the expand button.
Item {
    id: root

    required property DeskCardModel model
    property color tint: AppPalette.accent

    implicitHeight: 26

    Row {
        id: done
        objectName: "deskDone"
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Item {
            width: 26
            height: 26
            Rectangle {
                anchors.fill: parent
                radius: 13
                color: root.model.finishing ? AppPalette.success : "transparent"
                border.width: 2.5
                border.color: root.model.finishing ? AppPalette.success : root.tint
                Behavior on color { ColorAnimation { duration: 250 } }
            }
            CategoryIcon {
                anchors.centerIn: parent
                visible: root.model.finishing
                icon: "checkmark"
                size: 13
                font.weight: Font.Black
                color: AppPalette.background
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.finishing ? "Готово!" : "Виконано"
            textFormat: Text.PlainText
            font.family: AppPalette.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.model.finishing ? AppPalette.success : AppPalette.secondaryText
        }
    }
    MouseArea {
        anchors.fill: done
        enabled: root.model.canComplete
        onClicked: root.model.complete()
    }

    DeskRoundButton {
        objectName: "deskExpand"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.model.expandable
        icon: root.model.expanded ? "chevron.up" : "chevron.down"
        iconSize: 14
        help: root.model.expanded ? "Згорнути" : "Деталі"
        onClicked: root.model.toggleExpanded()
    }
}
