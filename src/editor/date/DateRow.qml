pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Editor.Date
import Moxiwell.Editor.Draft

// The task form's date row: "Сьогодні" and "Завтра", the date chip that opens the date
// dropdown, "Без дати", and the reminder menu while the due has a time of day.
//
// Interface: `draft`, the task form's draft. The row's model shows its due and reminder
// offset and writes every change into it, those made in the dropdown included.
Row {
    id: root

    required property TaskDraft draft

    readonly property DateRowModel model: rowModel

    // A press on the chip while the dropdown is open closes the dropdown (it is a press
    // outside it) before the chip sees it; that click must not open the dropdown again.
    property bool closingPress: false
    property bool swallowClick: false

    spacing: 6

    DateRowModel {
        id: rowModel
        draft: root.draft
    }

    // The dropdown closes with the row.
    Component.onDestruction: {
        if (rowModel.picking)
            Dropdown.close()
    }

    PillButtonStyle {
        objectName: "dateToday"
        text: "Сьогодні"
        on: rowModel.todayOn
        onClicked: rowModel.setDueDay(0)
    }
    PillButtonStyle {
        objectName: "dateTomorrow"
        text: "Завтра"
        on: rowModel.tomorrowOn
        onClicked: rowModel.setDueDay(1)
    }
    PillButtonStyle {
        id: chip
        objectName: "dateChip"
        on: rowModel.chipOn
        onPressed: root.swallowClick = root.closingPress
        onClicked: {
            if (root.swallowClick) {
                root.swallowClick = false
            } else if (!rowModel.picking && chip.Window.window) {
                rowModel.openPop()
                Dropdown.show(popComponent, chip, () => {
                    rowModel.popClosed()
                    root.closingPress = true
                    Qt.callLater(() => { root.closingPress = false })
                })
            } else {
                Dropdown.close()
            }
        }
        contentItem: Row {
            spacing: 6
            CategoryIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "calendar"
                size: 11
                color: chip.labelColor
            }
            Text {
                objectName: "dateChipText"
                anchors.verticalCenter: parent.verticalCenter
                text: rowModel.chipText
                textFormat: Text.PlainText
                font: chip.labelFont
                color: chip.labelColor
            }
            CategoryIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "chevron.down"
                size: 8
                font.weight: Font.Bold
                rotation: rowModel.picking ? 180 : 0
                color: chip.labelColor
            }
        }
    }
    PillButtonStyle {
        objectName: "dateClear"
        text: "Без дати"
        on: rowModel.noDateOn
        onClicked: rowModel.clearDue()
    }
    DateReminderMenu {
        objectName: "dateReminder"
        visible: rowModel.reminderShown
        model: rowModel
    }

    Component {
        id: popComponent
        DatePop {
            model: rowModel.pop
            onCloseRequested: Dropdown.close()
        }
    }
}
