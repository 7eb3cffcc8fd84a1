pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Editor.Date
import Moxiwell.Editor.Draft
import Moxiwell.Editor.Form

// The task form: title, notes, subtasks, date row, action row and category grid of one task.
// Every control writes through `draft`; the form keeps no copy of the task.
//
// Interface (handed down by the host):
//   required property Store store      categories for the button and the grid
//   required property TaskDraft draft  the edited task; draft.compose is the compose mode
//                                      (no title row, no pin or delete button, no saving)
//   required property Staging staging  snapshotCategoriesOpen, read once when the form is
//                                      created, opens the category grid at once
//   property var pinToDesk             function(taskId) that pins a task to the desktop, or
//                                      null (the default): no pin button
// The host sets the width; the form's height is its implicitHeight.
Rectangle {
    id: root

    required property Store store
    required property TaskDraft draft
    required property Staging staging
    property var pinToDesk: null

    readonly property bool compose: root.draft.compose
    // The category grid is open. It starts as the staging value says (bound at creation, so
    // it shows without animation); the assignment when the form is complete cuts the binding,
    // and from then on only the form changes it.
    property bool pickingCategory: root.staging.snapshotCategoriesOpen

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: AppPalette.raised

    Component.onCompleted: root.pickingCategory = root.staging.snapshotCategoriesOpen

    CategoryChoices {
        id: choices
        store: root.store
        draft: root.draft
    }

    Column {
        id: column
        x: 14
        y: 14
        width: root.width - 28
        spacing: 10

        FormTitleField {
            objectName: "titleField"
            width: column.width
            visible: !root.compose
            draft: root.draft
        }

        FormNotesField {
            objectName: "notesField"
            width: column.width
            draft: root.draft
        }

        FormSubtasks {
            objectName: "subtasks"
            width: column.width
            draft: root.draft
        }

        DateRow {
            objectName: "dateRow"
            draft: root.draft
        }

        FormActionRow {
            objectName: "actionRow"
            width: column.width
            draft: root.draft
            choices: choices
            pickingCategory: root.pickingCategory
            canPin: !root.compose && typeof root.pinToDesk === "function"
            onToggleCategories: root.pickingCategory = !root.pickingCategory
            onPin: root.pinToDesk(root.draft.taskId)
        }

        CategoryGrid {
            objectName: "categoryGrid"
            width: column.width
            choices: choices
            open: root.pickingCategory
            onPicked: root.pickingCategory = false
        }
    }
}
