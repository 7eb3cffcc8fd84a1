pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell

// The form's bottom row: the category button, the priority picker and, outside compose
// mode, the pin button (only with a pin action) and the delete button at the trailing end.
Item {
    id: root

    required property TaskDraft draft
    required property CategoryChoices choices
    required property bool pickingCategory
    required property bool canPin

    signal toggleCategories
    signal pin

    implicitHeight: 30

    FormCategoryButton {
        id: category
        objectName: "categoryButton"
        anchors.verticalCenter: parent.verticalCenter
        choices: root.choices
        open: root.pickingCategory
        onClicked: root.toggleCategories()
    }

    PriorityPicker {
        objectName: "priorityPicker"
        x: category.width + 8
        anchors.verticalCenter: parent.verticalCenter
        priority: root.draft.priority
        onSelected: (priority) => root.draft.priority = priority
    }

    FormRoundButton {
        objectName: "pinButton"
        anchors.right: remove.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: root.canPin
        symbol: "pin.fill"
        tint: AppPalette.accent
        tip: "На робочий стіл (або перетягни задачу за межі панелі)"
        onClicked: root.pin()
    }

    FormRoundButton {
        id: remove
        objectName: "deleteButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.draft.compose
        width: visible ? 30 : 0
        symbol: "trash"
        tint: AppPalette.danger
        tip: "Видалити"
        onClicked: root.draft.deleteTask()
    }
}
