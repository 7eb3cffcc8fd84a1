pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Window
import Moxiwell.Panel.List
import Moxiwell.Panel.Row

// A task row of the list: the row, shifted while another row is dragged past it and hidden
// while it is the dragged one (the lifted copy stands in), and, inside a group block, its
// stretch of the group's frame. Reports its frame, and its piece of the block, in the list's
// content coordinates.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    required property DragController controller
    required property Item space
    required property string taskId
    required property string sectionKey // "" in the done-today section: no reordering
    required property string blockId
    required property int place // TaskListModel.Place
    // The delegate's top in the list's content.
    property real listY: 0

    readonly property bool grouped: root.place !== TaskListModel.Alone
    readonly property real inset: root.grouped ? 6 : 0
    // Rows move aside for a dragged row with a quick spring.
    readonly property springParameters shift: Springs.of(0.22, 0.85)

    height: row.height + (root.place === TaskListModel.LastMember ? 12 : 6)

    GroupFramePiece {
        visible: root.grouped
        width: root.width
        height: row.height + 6
        bottomEdge: root.place === TaskListModel.LastMember
        dropping: watch.dropping
    }

    DragWatch {
        id: watch
        controller: root.controller
        taskId: root.taskId
        blockId: root.blockId
    }

    TaskRow {
        id: row
        objectName: "taskRow"
        x: root.inset
        width: root.width - 2 * root.inset
        store: root.store
        state: root.state
        staging: root.staging
        taskId: root.taskId
        pinToDesk: root.state.canPinTask() ? (taskId => root.state.requestPinTask(taskId)) : null
        linkable: true
        linking: watch.linking
        dragSpace: root.space
        opacity: watch.hidden ? 0 : 1
        transform: Translate {
            y: watch.offset
            Behavior on y {
                SpringAnimation {
                    spring: root.shift.spring
                    damping: root.shift.damping
                    epsilon: 0.25
                }
            }
        }
        onReorder: (start, location, translation, ended) => {
            if (root.sectionKey !== "")
                root.controller.reorder(root.taskId, root.sectionKey, location.y, translation.y,
                                        ended);
        }
        onLink: (start, location, translation, ended) => root.controller.linkDrag(
                    root.taskId, start, location, ended)
    }

    property string reportedBlock: ""

    function report() {
        if (row.width <= 0)
            return; // not laid out yet
        root.controller.reportFrame(root.taskId, Qt.rect(row.x, root.listY, row.width, row.height));
        if (root.reportedBlock !== "" && root.reportedBlock !== root.blockId)
            root.controller.forgetPiece(root.reportedBlock, root.taskId);
        root.reportedBlock = root.grouped ? root.blockId : "";
        if (root.grouped)
            root.controller.reportPiece(root.blockId, root.taskId,
                                        Qt.rect(0, root.listY, root.width, row.height + 6));
    }

    onListYChanged: report()
    onBlockIdChanged: report()
    Connections {
        target: row
        function onXChanged() { root.report(); }
        function onWidthChanged() { root.report(); }
        function onHeightChanged() { root.report(); }
    }
    Component.onCompleted: report()
    Component.onDestruction: {
        root.controller.forgetFrame(root.taskId);
        if (root.reportedBlock !== "")
            root.controller.forgetPiece(root.reportedBlock, root.taskId);
    }
}
