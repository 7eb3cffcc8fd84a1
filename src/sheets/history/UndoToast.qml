pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Sheets.History

// The capsule at the bottom of the panel after a task was completed: a check badge, the
// task's title on one line and "Скасувати". Its logic (undo, the 5-second wait, the clearing
// of justDone) is UndoToastModel; the host decides when it is on screen (`shown`).
//
//   UndoToast { store: …; state: …; done: state.justDone; shown: … }
Item {
    id: root

    required property Store store
    required property PanelState state
    required property var done // a JustDone, or null
    required property bool shown
    readonly property alias model: toast

    readonly property real maxWidth: 460

    implicitWidth: Math.min(content.implicitWidth, root.maxWidth)
    implicitHeight: 40
    width: implicitWidth
    height: implicitHeight

    UndoToastModel {
        id: toast
        store: root.store
        panelState: root.state
        done: root.done
        shown: root.shown
    }

    SoftShadow {
        x: 0
        y: 8
        width: root.width
        height: root.height
        radius: root.height / 2
        blur: 16
        color: AppPalette.shadow
        strength: 0.5
    }

    Rectangle {
        objectName: "toastCapsule"
        anchors.fill: parent
        radius: height / 2
        color: AppPalette.raised
    }

    Row {
        id: content
        objectName: "toastContent"
        height: root.height
        leftPadding: 10
        rightPadding: 6
        spacing: 10

        Rectangle {
            objectName: "toastBadge"
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: AppPalette.success
            Text {
                anchors.centerIn: parent
                text: Icons.glyph("checkmark")
                font.family: AppPalette.iconFamily
                font.pixelSize: 10
                font.weight: Font.Black
                color: AppPalette.background
            }
        }

        Text {
            id: title
            objectName: "toastTitle"
            anchors.verticalCenter: parent.verticalCenter
            // What the capsule leaves for the title at its widest.
            width: Math.min(implicitWidth, root.maxWidth - 10 - 20 - 10 - 10 - undo.width - 6)
            text: toast.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: AppPalette.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: AppPalette.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PillButtonStyle {
            id: undo
            objectName: "toastUndo"
            anchors.verticalCenter: parent.verticalCenter
            text: "Скасувати"
            on: true
            onClicked: toast.undo()
        }
    }
}
