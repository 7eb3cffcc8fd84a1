pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell

// A row's context menu: copy the title, and, when the task has notes or subtasks, copy it
// with them. Opened at the pointer with popup(x, y).
T.Popup {
    id: root

    required property TaskRowModel row

    function popup(px: real, py: real) {
        x = px;
        y = py;
        open();
    }

    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 4
    margins: 4 // stays inside the window
    contentWidth: Math.max(copyTitle.implicitWidth, copyDetails.visible ? copyDetails.implicitWidth : 0)
    modal: false
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 10
        color: AppPalette.raised
        border.color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.08)
    }

    contentItem: Column {
        RowMenuItem {
            id: copyTitle
            objectName: "copyTitle"
            width: root.availableWidth
            text: "Скопіювати назву"
            onClicked: {
                root.row.copyTitle();
                root.close();
            }
        }
        RowMenuItem {
            id: copyDetails
            objectName: "copyDetails"
            width: root.availableWidth
            visible: root.row.detailsCopyOffered
            text: "Скопіювати з нотатками й підзадачами"
            onClicked: {
                root.row.copyDetails();
                root.close();
            }
        }
    }
}
