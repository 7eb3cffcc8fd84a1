import QtQuick
import QtQuick.Controls.Basic
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Calendar.Views
import Moxiwell.Panel.Row
import Moxiwell.Sheets.Frame

// The day sheet over the calendar: the day's title and count, "Тиждень" and close, a
// quick-add line that puts a task on that day, and the day's tasks as rows. Fill the tab
// with it; the backdrop covers everything and closes the sheet.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    readonly property DaySheetModel model: sheet

    DaySheetModel {
        id: sheet
        store: root.store
        state: root.state
    }

    ModalBackdrop {
        objectName: "daySheetBackdrop"
        anchors.fill: parent
        onCloseRequested: sheet.close()
    }

    Item {
        id: card
        objectName: "daySheetCard"
        x: Math.round((root.width - width) / 2)
        y: 24
        width: Math.min(560, root.width)
        height: content.implicitHeight + 32

        SheetCardBackground { anchors.fill: parent }
        MouseArea { anchors.fill: parent }

        Column {
            id: content
            x: 16
            y: 16
            width: card.width - 32
            spacing: 12

            Item {
                id: headerRow
                width: parent.width
                height: Math.max(titles.implicitHeight, 28)
                Column {
                    id: titles
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "daySheetTitle"
                        text: sheet.title
                        textFormat: Text.PlainText
                        font.family: AppPalette.fontFamily
                        font.pixelSize: 18
                        font.weight: Font.Bold
                        color: AppPalette.text
                    }
                    Text {
                        objectName: "daySheetSubtitle"
                        text: sheet.subtitle
                        textFormat: Text.PlainText
                        font: AppPalette.monoFont
                        color: AppPalette.secondaryText
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    PillButtonStyle {
                        objectName: "daySheetWeek"
                        text: "Тиждень"
                        onClicked: sheet.showWeek()
                    }
                    PillButtonStyle {
                        id: closeButton
                        objectName: "daySheetClose"
                        Accessible.name: "Закрити"
                        contentItem: CategoryIcon {
                            icon: "xmark"
                            size: 12
                            font.weight: Font.Bold
                            color: closeButton.labelColor
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        onClicked: sheet.close()
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 42
                radius: 14
                color: AppPalette.raised
                Rectangle {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: AppPalette.accentGradientStart }
                        GradientStop { position: 1; color: AppPalette.accentGradientEnd }
                    }
                    CategoryIcon {
                        anchors.centerIn: parent
                        icon: "plus"
                        size: 12
                        font.weight: Font.Bold
                        color: AppPalette.onAccent
                    }
                }
                TextField {
                    id: field
                    objectName: "daySheetField"
                    Accessible.name: "Задача на цей день"
                    x: 44
                    width: parent.width - 54
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: "Задача на цей день…  10:00 #робота"
                    placeholderTextColor: AppPalette.tertiaryText
                    background: null
                    padding: 0
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: AppPalette.text
                    onAccepted: {
                        if (sheet.submit(text))
                            text = "";
                    }
                }
            }

            Flickable {
                objectName: "daySheetList"
                width: parent.width
                // At most 360 high, and never past the tab's bottom edge (12 above it).
                readonly property real limit: Math.max(0, Math.min(360,
                    root.height - card.y - 12 - 32 - headerRow.height - 42 - 2 * content.spacing))
                height: Math.min(rows.implicitHeight, limit)
                contentWidth: width
                contentHeight: rows.implicitHeight
                interactive: rows.implicitHeight > limit
                clip: true
                Column {
                    id: rows
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: sheet.taskIds
                        delegate: TaskRow {
                            required property string modelData
                            width: rows.width
                            store: root.store
                            state: root.state
                            staging: root.staging
                            taskId: modelData
                            timeOnly: true
                        }
                    }
                }
            }
        }
    }
}
