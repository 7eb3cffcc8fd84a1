pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Panel.Row

// The small line under a task's title, in the mono font: the due (bell with a reminder,
// calendar without; danger colour when overdue), the category in its own colour, the done
// count of the subtasks and a notes mark. Each part shows only when it applies; the parts and
// their texts come from the row's model. What does not fit the width is cut off.
Item {
    id: root

    required property TaskRowModel row

    implicitWidth: parts.implicitWidth
    implicitHeight: parts.implicitHeight
    clip: true

    Row {
        id: parts
        spacing: 10

        MetaLabel {
            objectName: "metaDue"
            visible: root.row.dueShown
            icon: root.row.dueIcon
            text: root.row.dueText
            color: root.row.overdue ? AppPalette.danger : AppPalette.secondaryText
        }
        MetaLabel {
            objectName: "metaCategory"
            categoryIcon: true
            visible: root.row.projectShown
            icon: root.row.projectIcon
            text: root.row.projectName
            color: root.row.projectColor
        }
        MetaLabel {
            objectName: "metaSubtasks"
            visible: root.row.subtasksText !== ""
            icon: "checklist"
            text: root.row.subtasksText
            color: AppPalette.tertiaryText
        }
        MetaLabel {
            objectName: "metaNotes"
            visible: root.row.notesShown
            icon: "text.alignleft"
            color: AppPalette.tertiaryText
        }
    }
}
