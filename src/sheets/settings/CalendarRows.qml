pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// The general tab's calendar rows: the Google row, the import switch and its calendars, the
// export switch and its writable calendars, and the row shown while the calendar folder
// cannot be read. CalendarRowsModel reads and drives the calendar controller.
Column {
    id: root

    required property AppSettings settings
    readonly property CalendarRowsModel model: rows
    // The disconnect confirmation is shown.
    property bool confirm: false

    spacing: 6

    CalendarRowsModel {
        id: rows
        settings: root.settings
    }

    SettingRow {
        objectName: "googleRow"
        width: parent.width
        icon: "g.circle.fill"
        title: "Google Calendar"
        subtitle: rows.googleSubtitle
        PillButtonStyle {
            objectName: rows.googleConnected ? "googleDisconnect" : "googleConnect"
            text: rows.googleConnected ? "Відключити" : "Підключити"
            onClicked: {
                if (rows.googleConnected)
                    root.confirm = true;
                else
                    rows.connectGoogle();
            }
        }
    }

    SettingRow {
        objectName: "calendarImportRow"
        width: parent.width
        icon: "calendar"
        title: "Події з календаря"
        subtitle: rows.importSubtitle
        SettingSwitch {
            objectName: "calendarImportSwitch"
            Accessible.name: "Події з календаря"
            checked: rows.enabled
            onClicked: rows.setEnabled(!checked)
        }
    }
    CalendarChips {
        objectName: "calendarImportChips"
        width: parent.width
        visible: rows.importChipsShown
        chips: rows.importChips
        onToggled: id => rows.toggleSource(id)
    }

    SettingRow {
        objectName: "calendarExportRow"
        width: parent.width
        icon: "calendar.badge.plus"
        title: "Задачі в календар"
        subtitle: rows.exportSubtitle
        SettingSwitch {
            objectName: "calendarExportSwitch"
            Accessible.name: "Задачі в календар"
            checked: rows.exporting
            onClicked: rows.setExporting(!checked)
        }
    }
    CalendarChips {
        objectName: "calendarExportChips"
        width: parent.width
        visible: rows.exportChipsShown
        chips: rows.exportChips
        onToggled: id => rows.pickTarget(id)
    }

    SettingRow {
        objectName: "calendarPermissionRow"
        width: parent.width
        visible: rows.permissionShown
        icon: "lock"
        title: "Немає доступу до календарів"
        subtitle: rows.permissionSubtitle
        PillButtonStyle {
            objectName: "calendarFolderButton"
            text: "Відкрити"
            onClicked: rows.openFolder()
        }
    }

    // The disconnect confirmation: Escape or a press outside cancels it.
    T.Popup {
        id: dialog
        objectName: "googleDisconnectDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 360
        implicitHeight: contentHeight + topPadding + bottomPadding
        padding: 18
        modal: true
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        visible: root.confirm
        onClosed: root.confirm = false

        T.Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.4)
        }
        background: Rectangle {
            radius: 18
            color: AppPalette.raised
            border.color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.08)
        }
        contentItem: Column {
            spacing: 10
            Text {
                width: parent.width
                text: "Відключити Google Calendar?"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppPalette.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: AppPalette.text
            }
            Text {
                width: parent.width
                text: "Календарі Google зникнуть із Moxiwell, а задачі Moxiwell — з Google-календаря. Задачі в Moxiwell залишаться."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: AppPalette.fontFamily
                font.pixelSize: 12
                color: AppPalette.secondaryText
            }
            PillButtonStyle {
                id: disconnect
                objectName: "googleDisconnectConfirm"
                anchors.right: parent.right
                text: "Відключити"
                onClicked: {
                    root.confirm = false;
                    rows.disconnectGoogle();
                }
                contentItem: Text {
                    text: disconnect.text
                    textFormat: Text.PlainText
                    font: disconnect.labelFont
                    color: AppPalette.danger
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
