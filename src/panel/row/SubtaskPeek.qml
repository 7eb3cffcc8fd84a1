pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Theme
import Moxiwell.Panel.Row

// The first three subtasks under a collapsed row's title, each with its own toggle, and a
// "+n ще" counter for the rest.
Column {
    id: root

    required property TaskRowModel row

    topPadding: 4
    spacing: 5

    Repeater {
        model: root.row.peekLines

        Row {
            id: line

            required property var modelData

            objectName: "peekLine"
            width: root.width
            spacing: 8

            T.AbstractButton {
                id: toggle
                objectName: "peekToggle"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 14
                implicitHeight: 14
                focusPolicy: Qt.NoFocus
                onClicked: root.row.toggleSubtask(line.modelData.id)

                Rectangle {
                    anchors.fill: parent
                    visible: !line.modelData.done
                    radius: 4
                    color: "transparent"
                    border.width: 1.5
                    border.color: AppPalette.tertiaryText
                }
                AccentBox {
                    anchors.fill: parent
                    visible: line.modelData.done
                    radius: 4
                }
                CategoryIcon {
                    anchors.centerIn: parent
                    visible: line.modelData.done
                    icon: "checkmark"
                    size: 8
                    color: AppPalette.onAccent
                }
            }
            Text {
                objectName: "peekTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: line.width - toggle.width - line.spacing
                text: line.modelData.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.family: AppPalette.fontFamily
                font.pixelSize: 12
                font.weight: Font.Medium
                font.strikeout: line.modelData.done
                color: line.modelData.done ? AppPalette.tertiaryText : AppPalette.secondaryText
            }
        }
    }

    Text {
        objectName: "peekMore"
        visible: root.row.peekMore !== ""
        leftPadding: 22
        text: root.row.peekMore
        textFormat: Text.PlainText
        font: AppPalette.monoFont
        color: AppPalette.tertiaryText
    }
}
