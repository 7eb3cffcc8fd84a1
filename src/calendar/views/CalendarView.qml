import QtQuick
import Moxiwell.App.Window
import Moxiwell.Calendar.Views

// The panel's calendar tab: the header over the week or the month grid, and over both the
// day sheet and, above it, the task editor. Everything it shows follows the panel state's
// calendar fields (CalendarTabModel).
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    readonly property CalendarTabModel model: tab

    CalendarTabModel {
        id: tab
        store: root.store
        state: root.state
    }

    CalendarHeader {
        id: header
        objectName: "calendarHeader"
        width: root.width
        tab: tab
    }

    WeekGrid {
        objectName: "weekGrid"
        y: header.height + 10
        width: root.width
        height: root.height - y
        visible: !tab.month
        store: root.store
        state: root.state
    }

    MonthGrid {
        objectName: "monthGrid"
        y: header.height + 10
        width: root.width
        // The cells leave 12 free below them (MonthGridModel's cell height).
        height: root.height - y
        visible: tab.month
        store: root.store
        state: root.state
    }

    Loader {
        id: daySheet
        objectName: "daySheetLayer"
        anchors.fill: parent
        active: tab.dayShown
        opacity: active ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        sourceComponent: DaySheet {
            objectName: "daySheet"
            store: root.store
            state: root.state
            staging: root.staging
        }
    }

    Loader {
        objectName: "editorLayer"
        anchors.fill: parent
        active: tab.editorTaskId !== ""
        sourceComponent: CalendarEditor {
            objectName: "calendarEditor"
            store: root.store
            staging: root.staging
            taskId: tab.editorTaskId
            onCloseRequested: tab.closeEditor()
        }
    }
}
