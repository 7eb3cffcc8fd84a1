import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Panel.Row

// A row's context menu: copy the title, and, when the task has notes or subtasks, copy it
// with them. Opened at the pointer with popup(x, y) in the row's coordinates.
PanelMenu {
    id: root

    required property TaskRowModel row

    PanelMenuItem {
        objectName: "copyTitle"
        text: "Скопіювати назву"
        onTriggered: root.row.copyTitle()
    }
    PanelMenuItem {
        objectName: "copyDetails"
        visible: root.row.detailsCopyOffered
        text: "Скопіювати з нотатками й підзадачами"
        onTriggered: root.row.copyDetails()
    }
}
