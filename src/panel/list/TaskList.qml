pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell

// The panel's scrolling task list for every tab but the calendar: the sections of the tab
// in their manual order with group blocks, the tasks done today and the history button.
// Rows are built only near the visible part. Dragging a row reorders it (and drops it into
// or out of a group block); dragging a row's link handle onto another row groups the two.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging

    readonly property alias listModel: rows
    readonly property alias controller: gestures
    readonly property alias view: list

    TaskListModel {
        id: rows
        store: root.store
        tab: root.state.tab
        projectFilter: root.state.projectFilter
    }

    DragController {
        id: gestures
        store: root.store
        state: root.state
        staging: root.staging
        model: rows
    }

    GroupActions {
        id: groupActions
        store: root.store
        state: root.state
    }

    ListView {
        id: list
        objectName: "taskListView"
        anchors.fill: parent
        model: rows
        clip: true
        spacing: 0
        boundsBehavior: Flickable.StopAtBounds
        // A row drag moves rows, not the list.
        interactive: !gestures.dragging && !gestures.linking
        // Room below the last row, so that it can scroll clear of the selection bar.
        bottomMargin: 70
        delegate: TaskListDelegate {
            width: list.width
            store: root.store
            state: root.state
            staging: root.staging
            controller: gestures
            actions: groupActions
            space: list.contentItem
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: 350; easing.type: Easing.OutCubic }
        }

        TaskListOverlay {
            parent: list.contentItem
            z: 10
            width: list.width
            store: root.store
            state: root.state
            staging: root.staging
            controller: gestures
        }
    }

    ScrollPill {
        anchors.fill: list
        offset: list.contentY - list.originY
        content: list.contentHeight
        color: AppPalette.text
    }

    // The expanded task's row scrolls to the top, now and whenever another one expands.
    function scrollToExpanded() {
        const at = rows.indexOfTask(root.state.expanded);
        if (at < 0)
            return;
        const from = list.contentY;
        list.positionViewAtIndex(at, ListView.Beginning);
        const to = list.contentY;
        list.contentY = from;
        scroll.to = to;
        scroll.restart();
    }

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        duration: 450
        easing.type: Easing.OutCubic
    }

    Connections {
        target: root.state
        function onExpandedChanged() { root.scrollToExpanded(); }
    }

    Timer {
        interval: 100
        running: true
        onTriggered: gestures.stageDelayed()
    }

    Component.onCompleted: Qt.callLater(root.scrollToExpanded)
}
