pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.List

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
        // No current row: a view hands the keyboard to its current row whenever rows are
        // inserted above it, which would take it from a group's rename field.
        currentIndex: -1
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
            id: displacement
            NumberAnimation { property: "y"; duration: 350; easing.type: Easing.OutCubic }
        }
        // The view aims the rows it moves aside at the heights the rows have when the move
        // starts, and leaves them where the move ends: a row whose height changes meanwhile
        // (one that grows in the same store change, a sync adding its subtasks) would stay
        // covered by the rows below it. The view lays its rows out again when its display
        // margin changes, so the margin changes as the rows stop, and they take their places
        // at the heights they have by then.
        displayMarginEnd: displacement.running ? 1 : 0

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

    // The expanded task's row scrolls to the top, now and whenever another one expands. Its
    // editor grows below it while the list scrolls, and near the end of the list that growth
    // is what lets the row reach the top: the aim is taken again each time the content grows,
    // and the scroll eases from where it started towards the latest aim.
    property real scrollFrom: 0
    property real scrollAim: 0
    property real scrollProgress: 1
    property bool aiming: false

    function aimAtExpanded(): bool {
        const at = rows.indexOfTask(root.state.expanded);
        if (at < 0 || root.aiming)
            return at >= 0;
        root.aiming = true;
        const now = list.contentY;
        list.positionViewAtIndex(at, ListView.Beginning);
        root.scrollAim = list.contentY;
        list.contentY = now;
        root.aiming = false;
        return true;
    }

    function scrollToExpanded() {
        scroll.stop();
        if (!root.aimAtExpanded())
            return;
        root.scrollFrom = list.contentY;
        scroll.restart();
    }

    onScrollProgressChanged: {
        if (scroll.running)
            list.contentY = root.scrollFrom + (root.scrollAim - root.scrollFrom) * root.scrollProgress;
    }

    NumberAnimation {
        id: scroll
        target: root
        property: "scrollProgress"
        from: 0
        to: 1
        duration: 450
        easing.type: Easing.OutCubic
        onFinished: list.contentY = root.scrollAim
    }

    Connections {
        target: list
        enabled: scroll.running
        function onContentHeightChanged() { root.aimAtExpanded(); }
        // A drag or a wheel turn of the user's ends the scroll where it is.
        function onMovementStarted() { scroll.stop(); }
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
