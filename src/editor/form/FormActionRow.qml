pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Editor.Draft
import Moxiwell.Editor.Form

// The form's bottom row: the category button, the priority picker and, outside compose
// mode, the pin button (only with a pin action) and the delete button at the trailing end.
// The priority picker keeps its natural width; when the row is too narrow for everything,
// the category button gives way (its name elides), so nothing overlaps.
Item {
    id: root

    required property TaskDraft draft
    required property CategoryChoices choices
    required property bool pickingCategory
    required property bool canPin

    signal toggleCategories
    signal pin

    implicitHeight: 30

    // The pin and delete buttons that show, each with the 8 before it.
    readonly property real trailingWidth: (pin.visible ? pin.width + 8 : 0)
                                          + (remove.visible ? remove.width + 8 : 0)

    FormCategoryButton {
        id: category
        objectName: "categoryButton"
        width: FormLook.categoryButtonWidth(category.implicitWidth,
                                            root.width - picker.width - 8 - root.trailingWidth,
                                            category.minimumWidth)
        anchors.verticalCenter: parent.verticalCenter
        choices: root.choices
        open: root.pickingCategory
        onClicked: root.toggleCategories()
    }

    PriorityPicker {
        id: picker
        objectName: "priorityPicker"
        x: category.width + 8
        anchors.verticalCenter: parent.verticalCenter
        priority: root.draft.priority
        onSelected: (priority) => root.draft.priority = priority
    }

    FormRoundButton {
        id: pin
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
