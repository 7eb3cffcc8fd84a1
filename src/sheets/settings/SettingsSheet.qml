// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader refuses to build bound
// components ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// The settings sheet: a pill picker over the general and profile tabs. It starts on the tab
// the staging names (the general tab unless a caller asked for another) and, each time it
// appears, reads the login item and the notification permission again and sets that start
// tab back to the general tab.
Item {
    id: root

    required property AppSettings settings
    required property PanelState state
    required property Staging staging

    SettingsSheetModel {
        id: sheet
        settings: root.settings
        panelState: root.state
        staging: root.staging
    }

    Component.onCompleted: sheet.appear()

    SheetCard {
        objectName: "settingsCard"
        anchors.fill: parent
        title: "Налаштування"
        onCloseRequested: sheet.close()

        PillPicker {
            objectName: "settingsTabs"
            options: sheet.options
            selection: sheet.pill
            tint: AppPalette.text
            onPicked: index => sheet.pick(index)
        }

        Loader {
            objectName: "settingsTab"
            width: parent.width
            sourceComponent: sheet.profile ? profileTab : generalTab
        }
    }

    Component {
        id: generalTab
        GeneralTab {
            objectName: "generalTab"
            settings: root.settings
        }
    }
    Component {
        id: profileTab
        ProfileTab {
            objectName: "profileTab"
            settings: root.settings
        }
    }
}
