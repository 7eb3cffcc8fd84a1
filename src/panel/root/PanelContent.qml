pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell

// The card's content, laid out at the open card size: the top strip beside the camera
// housing, the capture field, the tab pills with the category filter, the task list (or the
// calendar tab), and at the bottom the selection bar or the undo toast.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging

    readonly property real inset: root.state.geometry.topInset

    PanelContentModel {
        id: model
        store: root.store
        state: root.state
    }

    TopStrip {
        id: strip
        objectName: "topStrip"
        width: root.width
        height: root.inset
        notchWidth: root.state.geometry.notchWidth
        dayText: model.dayText
    }

    Column {
        id: stack
        x: 16
        y: root.inset + 6
        width: root.width - 32
        spacing: 12

        // Placeholder: the capture field. The line takes the keyboard on every opening.
        Item {
            id: captureField
            objectName: "captureField"
            width: stack.width
            height: 44
            TextInput {
                id: line
                objectName: "line"
                anchors.fill: parent
                anchors.leftMargin: 14
                verticalAlignment: TextInput.AlignVCenter
                color: AppPalette.text
                font.family: AppPalette.fontFamily
                font.pixelSize: 15
                focus: true
                Connections {
                    target: root.state
                    function onOpenCountChanged() { line.forceActiveFocus(); }
                }
            }
        }

        Item {
            id: pillsRow
            width: stack.width
            height: 32
            Row {
                anchors.centerIn: parent
                spacing: 10
                // Placeholder: the tab pills (model.tabOptions, model.tabIndex, model.chooseTab).
                Item { objectName: "tabPills"; width: 300; height: 32 }
                // Placeholder: the category filter.
                Item { objectName: "categoryFilter"; width: 160; height: 32 }
            }
        }

        // Placeholder: the task list, or the calendar tab while it is chosen.
        Item {
            id: taskList
            objectName: "taskList"
            width: stack.width
            height: root.height - stack.y - captureField.height - pillsRow.height - 2 * stack.spacing
            visible: !model.calendarShown
        }
    }

    // At the bottom, 18 above the edge: the selection bar while tasks are selected, else the
    // undo toast. Each rises from the bottom edge and fades in, and leaves the same way.
    BottomSlot {
        shown: model.bottomBar === PanelContentModel.Selection
        // Placeholder: the selection bar.
        Item { objectName: "selectionBar"; width: 360; height: 44 }
    }
    BottomSlot {
        shown: model.bottomBar === PanelContentModel.UndoToast
        // Placeholder: the undo toast (for root.state.justDone).
        Item { objectName: "undoToast"; width: 320; height: 44 }
    }
}
