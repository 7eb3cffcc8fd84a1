pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// The settings sheet's general tab: the application-wide switches, the hot key, the
// notification settings and the data file, then the version line and the quit button. Every
// control acts at once through AppSettings; the tab keeps nothing of its own.
Column {
    id: root

    required property AppSettings settings

    spacing: 6

    GeneralTabModel {
        id: model
        settings: root.settings
    }

    SettingRow {
        objectName: "lightThemeRow"
        width: parent.width
        icon: "sun.max"
        title: "Світла тема"
        subtitle: "світлі картки замість темних, як на телефоні"
        SettingSwitch {
            objectName: "lightThemeSwitch"
            checked: root.settings?.lightTheme ?? false
            onClicked: root.settings.lightTheme = !checked
        }
    }
    SettingRow {
        objectName: "hoverRow"
        width: parent.width
        icon: "cursorarrow.rays"
        title: "Відкривати наведенням на центр верхнього краю екрана"
        subtitle: "затримай курсор зверху по центру екрана"
        SettingSwitch {
            objectName: "hoverSwitch"
            checked: root.settings?.hoverOpens ?? false
            onClicked: root.settings.hoverOpens = !checked
        }
    }
    SettingRow {
        objectName: "hotKeyRow"
        width: parent.width
        icon: "keyboard"
        title: "Гаряча клавіша"
        subtitle: "відкрити або сховати Moxiwell з будь-якої програми"
        KeyCaps {
            objectName: "hotKeyCaps"
            keys: model.hotKeyText
        }
    }
    SettingRow {
        objectName: "loginRow"
        width: parent.width
        icon: "power"
        title: "Запускати при вході"
        subtitle: "Moxiwell з'являтиметься на панелі після входу в систему"
        SettingSwitch {
            objectName: "loginSwitch"
            checked: root.settings?.launchAtLogin ?? false
            onClicked: root.settings.launchAtLogin = !checked
        }
    }
    SettingRow {
        objectName: "notificationsRow"
        width: parent.width
        icon: "bell.badge"
        title: "Сповіщення"
        subtitle: model.notificationSubtitle
        // A disabled button takes no hover, so the tooltip saying why hangs on this holder.
        Item {
            implicitWidth: notificationSettings.implicitWidth
            implicitHeight: notificationSettings.implicitHeight
            width: implicitWidth
            height: implicitHeight

            PillButtonStyle {
                id: notificationSettings
                objectName: "notificationSettingsButton"
                text: "Системні налаштування"
                enabled: model.canOpenNotificationSettings
                opacity: enabled ? (down ? 0.7 : 1) : 0.45
                onClicked: model.openNotificationSettings()
            }
            HoverHandler {
                id: notificationHover
            }
            ToolTip.visible: model.notificationSettingsTip !== "" && notificationHover.hovered
            ToolTip.delay: 400
            ToolTip.text: model.notificationSettingsTip
        }
    }
    CalendarRows {
        objectName: "calendarRows"
        width: parent.width
        settings: root.settings
    }
    SettingRow {
        objectName: "dataRow"
        width: parent.width
        icon: "externaldrive"
        title: "Дані"
        subtitle: "задачі зберігаються на цьому комп'ютері"
        PillButtonStyle {
            objectName: "showDataButton"
            text: "Показати у файлах"
            onClicked: model.showDataFile()
        }
    }

    // The version line and the quit button, 8 points further down.
    Item {
        objectName: "generalFooter"
        width: parent.width
        height: 8 + quit.implicitHeight

        Text {
            objectName: "versionText"
            anchors.left: parent.left
            anchors.verticalCenter: quit.verticalCenter
            text: model.footerText
            textFormat: Text.PlainText
            font: AppPalette.monoFont
            color: AppPalette.tertiaryText
        }
        QuitPill {
            id: quit
            objectName: "quitButton"
            anchors.right: parent.right
            y: 8
            text: "Вийти з Moxiwell"
            onClicked: model.quit()
        }
    }
}
