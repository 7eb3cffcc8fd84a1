pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Sheets.Categories

// The editor that takes the place of a row (or of the add row, for a new category): the
// name with a live preview badge, the 12 colours, the 64 icons, and save, cancel and, for an
// existing category, the two-step delete. Everything typed lives in the model until saved.
Rectangle {
    id: root

    required property CategoriesSheetModel model
    property bool existing: false

    implicitHeight: stack.implicitHeight + 28
    radius: 18
    color: Qt.rgba(AppPalette.raised.r, AppPalette.raised.g, AppPalette.raised.b, 0.6)

    Component.onCompleted: field.forceActiveFocus()

    Connections {
        target: root.model
        function onFocusName() {
            field.forceActiveFocus();
        }
    }

    Column {
        id: stack
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 12

        Row {
            width: parent.width
            spacing: 10

            CategoryBadge {
                objectName: "editorBadge"
                anchors.verticalCenter: parent.verticalCenter
                icon: root.model.icon
                categoryColor: root.model.color
            }
            TextInput {
                id: field
                objectName: "categoryNameField"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                text: root.model.name
                clip: true
                font.family: AppPalette.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: AppPalette.text
                selectionColor: AppPalette.accent
                selectedTextColor: AppPalette.onAccent
                onTextEdited: root.model.name = text
                onAccepted: root.model.save()

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text === ""
                    text: "Назва категорії"
                    textFormat: Text.PlainText
                    font: field.font
                    color: AppPalette.tertiaryText
                }
            }
        }

        CategoryColorRow {
            model: root.model
        }

        CategoryIconGrid {
            width: parent.width
            model: root.model
        }

        Item {
            width: parent.width
            implicitHeight: 28

            Row {
                spacing: 8
                PillButtonStyle {
                    objectName: "categorySave"
                    text: "Зберегти"
                    on: true
                    enabled: root.model.canSave
                    opacity: !enabled ? 0.45 : down ? 0.7 : 1
                    onClicked: root.model.save()
                }
                PillButtonStyle {
                    objectName: "categoryCancel"
                    text: "Скасувати"
                    onClicked: root.model.cancel()
                }
            }

            Rectangle {
                objectName: "categoryDelete"
                visible: root.existing
                anchors.right: parent.right
                width: deleteLabel.implicitWidth + 24
                height: 28
                radius: 14
                color: Qt.rgba(AppPalette.danger.r, AppPalette.danger.g, AppPalette.danger.b, 0.14)

                Text {
                    id: deleteLabel
                    anchors.centerIn: parent
                    text: root.model.deleteText
                    textFormat: Text.PlainText
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: AppPalette.danger
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.model.remove()
                }
            }
        }
    }
}
