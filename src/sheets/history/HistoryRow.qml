pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// One completed task in the history list: the restore button (a green check), the title
// struck through, and the completion time with the task's category when it has one.
Rectangle {
    id: root

    required property string title
    required property string timeText
    required property string categoryName
    required property string categoryIcon
    required property string categoryColor

    signal restoreRequested

    implicitHeight: Math.max(check.height, lines.implicitHeight) + 20
    radius: 18
    color: AppPalette.surface

    Rectangle {
        id: check
        objectName: "historyRestore"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        color: AppPalette.success

        Text {
            anchors.centerIn: parent
            text: Icons.glyph("checkmark")
            font.family: AppPalette.iconFamily
            font.pixelSize: 10
            font.weight: Font.Black
            color: AppPalette.background
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: root.restoreRequested()
        }
        HelpTip {
            text: "Повернути у відкриті"
            shown: hover.hovered
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Повернути у відкриті"
        Accessible.onPressAction: root.restoreRequested()
    }

    Column {
        id: lines
        anchors.left: check.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            objectName: "historyTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: AppPalette.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.strikeout: true
            color: AppPalette.secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            spacing: 10
            Text {
                objectName: "historyTime"
                text: root.timeText
                textFormat: Text.PlainText
                font: AppPalette.monoFont
                color: AppPalette.tertiaryText
            }
            Row {
                objectName: "historyCategory"
                visible: root.categoryName !== ""
                spacing: 4
                CategoryIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: root.categoryIcon
                    size: 9
                    color: AppPalette.hex(root.categoryColor)
                }
                Text {
                    text: root.categoryName
                    textFormat: Text.PlainText
                    font: AppPalette.monoFont
                    color: AppPalette.hex(root.categoryColor)
                }
            }
        }
    }
}
