import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// The account deletion's confirmation over the whole window: the question, "Скасувати"
// and the destructive "Видалити назавжди". Escape, a press outside and "Скасувати" dismiss
// it; shown while the model asks for it.
T.Popup {
    id: root

    required property ProfileTabModel model

    objectName: "deleteDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 340
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 18
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    visible: root.model.confirmDelete
    onClosed: root.model.dismissDelete()

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.4)
    }
    background: Rectangle {
        radius: 18
        color: AppPalette.raised
        border.color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.08)
    }
    contentItem: Column {
        objectName: "deleteDialogContent"
        spacing: 16

        Text {
            objectName: "deleteDialogTitle"
            width: parent.width
            text: "Видалити акаунт, усі задачі й світ на всіх пристроях і в хмарі?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: AppPalette.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: AppPalette.text
        }
        Row {
            anchors.right: parent.right
            spacing: 8

            PillButtonStyle {
                objectName: "deleteCancel"
                text: "Скасувати"
                onClicked: root.model.dismissDelete()
            }
            PillButtonStyle {
                id: confirm
                objectName: "deleteConfirm"
                text: "Видалити назавжди"
                onClicked: root.model.deleteAccount()
                contentItem: Text {
                    text: confirm.text
                    textFormat: Text.PlainText
                    font: confirm.labelFont
                    color: AppPalette.danger
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
