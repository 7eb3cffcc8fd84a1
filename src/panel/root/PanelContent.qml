pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Calendar.Views
import Moxiwell.Panel.Capture
import Moxiwell.Panel.Filter
import Moxiwell.Panel.List
import Moxiwell.Panel.Root
import Moxiwell.Sheets.History

// The card's content, laid out at the open card size: the top strip beside the camera
// housing, the capture field, the tab pills with the category filter, the task list (or the
// calendar tab), and at the bottom the selection bar or the undo toast.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    // function(taskId) pinning a task to the desktop, or null where pinning is not offered.
    property var pinToDesk: null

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

        // The quick-add line, and the composer below it while it is open.
        CaptureField {
            id: captureField
            objectName: "captureField"
            width: stack.width
            store: root.store
            state: root.state
            staging: root.staging
        }

        // The tab pills at their own size, the category strip in the rest of the width.
        Item {
            id: pillsRow
            width: stack.width
            height: Math.max(tabPills.height, categoryFilter.implicitHeight)
            PillPicker {
                id: tabPills
                objectName: "tabPills"
                anchors.verticalCenter: parent.verticalCenter
                options: model.tabOptions
                selection: model.tabIndex
                shortcuts: true
                tint: AppPalette.text
                onPicked: index => model.chooseTab(index)
            }
            CategoryFilter {
                id: categoryFilter
                objectName: "categoryFilter"
                anchors.verticalCenter: parent.verticalCenter
                x: tabPills.width + 10
                width: pillsRow.width - x
                height: implicitHeight
                store: root.store
                state: root.state
            }
        }

        // The task list, or the calendar tab while it is chosen.
        TaskList {
            id: taskList
            objectName: "taskList"
            width: stack.width
            height: root.height - stack.y - captureField.height - pillsRow.height - 2 * stack.spacing
            visible: !model.calendarShown
            store: root.store
            state: root.state
            staging: root.staging
        }

        CalendarSlot {
            width: stack.width
            height: taskList.height
            shown: model.calendarShown
            store: root.store
            state: root.state
            staging: root.staging
        }
    }

    // At the bottom, 18 above the edge: the selection bar while tasks are selected, else the
    // undo toast. Each rises from the bottom edge and fades in, and leaves the same way.
    BottomSlot {
        shown: model.bottomBar === PanelContentModel.Selection
        SelectionBar {
            objectName: "selectionBar"
            store: root.store
            state: root.state
        }
    }
    BottomSlot {
        shown: model.bottomBar === PanelContentModel.UndoToast
        UndoToast { objectName: "undoToast"; store: root.store; state: root.state; done: root.state.justDone; shown: model.bottomBar === PanelContentModel.UndoToast }
    }
}
