pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.Row

// One task as a rounded card: check, title with the meta line and the subtask peek, the
// high-priority mark and, on demand, the link handle and the selection box. A tap expands
// the row into the task editor (or toggles the selection while one exists); a right click
// opens the copy menu; a drag is reported to the panel controller and to the list.
//
// Interface (the list, its drag preview and the calendar's day sheet build rows like this):
//   TaskRow {
//       store: root.store                 // required Store
//       state: root.state                 // required PanelState
//       staging: root.staging             // required Staging (for the task editor)
//       taskId: model.id                  // required: the task shown, looked up in store.tasks
//       timeOnly: false                   // day sheet: a timed due shows the bare time
//       linkable: true                    // the list's link handler exists: enables the link
//                                         // handle, the selection box and selection mode
//       linking: list.linkFrom === model.id  // a link drag from this row is in progress
//       dragSpace: list.contentItem       // the item whose coordinates drags report in
//       pinToDesk: root.pinToDesk         // function(taskId) or null, for the task editor
//       onReorder: (start, location, translation, ended) => ...   // row drag, open tasks only
//       onLink: (start, location, translation, ended) => ...      // the link handle's drag
//   }
// Drags call back with ended false on every change and true once at the end. A row drag
// first calls PanelState.dragTask (the drag to the desktop), then reorder; at the end reorder
// first, then dragTask. Rows of done tasks do not drag. Leaving onReorder unconnected is the
// "no reorder handler" case (done-today section, day sheet, preview). Set `linking` from the
// first link report on: it keeps the handle (and so its drag) alive once the pointer has left
// the row.
// `hovering` is true while the pointer is over the row line; `rowModel` is the row's
// TaskRowModel (what it draws and does).
Rectangle {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    required property string taskId
    property bool timeOnly: false
    property bool linkable: false
    property bool linking: false
    property Item dragSpace: parent
    property var pinToDesk: null
    readonly property bool hovering: hover.hovered
    readonly property TaskRowModel rowModel: row

    signal reorder(point start, point location, point translation, bool ended)
    signal link(point start, point location, point translation, bool ended)

    implicitWidth: 400
    implicitHeight: column.implicitHeight
    radius: 18
    color: row.selected ? AppPalette.raised : AppPalette.surface

    TaskRowModel {
        id: row
        store: root.store
        state: root.state
        taskId: root.taskId
        timeOnly: root.timeOnly
        linkable: root.linkable
        linking: root.linking
        hovering: hover.hovered
        onReorder: (start, location, translation, ended) => root.reorder(start, location, translation, ended)
    }

    Column {
        id: column
        width: root.width

        Item {
            id: line
            objectName: "rowLine"
            width: parent.width
            implicitHeight: content.implicitHeight + 24

            HoverHandler { id: hover }

            RowGestures {
                anchors.fill: parent
                row: row
                dragSpace: root.dragSpace ?? root
                onMenu: (x, y) => {
                    const at = mapToItem(root, x, y);
                    menu.popup(at.x, at.y);
                }
            }

            // The check, the texts, and at the end the high-priority mark and the trailing
            // controls, all at the top. They are placed by bindings, not by a RowLayout, which
            // sizes its items only in its own layout pass: so the texts have their width, and
            // the row its full height (wrapped title, meta line, subtask peek), from the moment
            // the row is made. A list places a new row and aims the rows it moves aside at the
            // height the row has then.
            Item {
                id: content
                x: 14
                y: 12
                width: parent.width - 28
                implicitHeight: Math.max(check.height, texts.implicitHeight,
                                         row.highPriority ? priority.height : 0,
                                         row.trailingShown ? trailing.height : 0)

                RowCheck {
                    id: check
                    objectName: "check"
                    done: !row.open
                    color: row.categoryColor
                    onToggle: row.toggleDone()
                }
                Column {
                    id: texts
                    objectName: "textColumn"
                    x: check.width + 12
                    // Up to 12 before the first control at the end, or to the content's end.
                    width: (row.highPriority ? priority.x - 12
                            : row.trailingShown ? trailing.x - 12 : content.width) - x
                    spacing: 4

                    Text {
                        objectName: "title"
                        width: parent.width
                        text: row.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        font.family: AppPalette.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        font.strikeout: !row.open
                        color: row.open ? AppPalette.text : AppPalette.tertiaryText
                    }
                    Meta {
                        objectName: "meta"
                        width: parent.width
                        row: row
                    }
                    SubtaskPeek {
                        objectName: "peek"
                        width: parent.width
                        visible: row.peekShown
                        row: row
                    }
                }
                PriorityMark {
                    id: priority
                    objectName: "priority"
                    anchors.right: row.trailingShown ? trailing.left : content.right
                    anchors.rightMargin: row.trailingShown ? 12 : 0
                    visible: row.highPriority
                }
                Row {
                    id: trailing
                    objectName: "trailing"
                    anchors.right: content.right
                    visible: row.trailingShown
                    height: 38
                    spacing: 8

                    LinkHandle {
                        objectName: "linkHandle"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.linkHandleShown
                        dragSpace: root.dragSpace ?? root
                        onDrag: (start, location, translation, ended) => root.link(start, location, translation, ended)
                    }
                    SelectBox {
                        objectName: "selectBox"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.selectBoxShown
                        on: row.selected
                        onToggle: row.toggleSelection()
                    }
                }
            }
        }

        RowEditorSlot {
            objectName: "editorArea"
            row: row
            store: root.store
            staging: root.staging
            // A completed task is not pinned to the desktop.
            pinToDesk: row.open ? root.pinToDesk : null
        }
    }

    RowMenu {
        id: menu
        row: row
    }
}
