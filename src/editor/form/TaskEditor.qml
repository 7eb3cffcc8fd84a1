pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.Editor.Draft

// The editor of one stored task: the task form on a draft that saves every change at once
// (see TaskDraft: only the fields changed here are written; the others follow the store).
//
// Interface (handed down by the host, e.g. an expanded task row):
//   required property Store store      the one store
//   required property string taskId    the task to edit
//   required property Staging staging  the staging values (category grid's first state)
//   property var pinToDesk             function(taskId) or null: the pin button's action
// The host sets the width; the height is implicitHeight. `draft` is the editor's TaskDraft.
TaskFields {
    id: root

    required property string taskId

    draft: TaskDraft {
        store: root.store
        taskId: root.taskId
    }
}
