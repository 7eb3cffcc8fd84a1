// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader refuses to build bound
// components ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Qt5Compat.GraphicalEffects
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Sheets.Categories
import Moxiwell.Sheets.History
import Moxiwell.Sheets.Settings

// The sheet that PanelState.sheet names, laid over the panel card's content (fill the
// content's area with it). A sheet fades in when it is named and out when it is closed;
// switching from one sheet to another swaps them at once. A sheet shown anew is built
// anew, so it starts with fresh view-local state (no category editor open). Given `behind`
// (the content it covers, at the same place and size), it lays a blurred copy of it under
// the sheet's backdrop, the frosted glass of the veil.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property AppSettings settings
    required property Staging staging
    property Item behind: null

    // The sheet on screen (a PanelSheet). It lags state.sheet only while a closing sheet
    // fades out.
    property int shown: PanelSheet.None

    visible: root.shown !== PanelSheet.None
    opacity: 0

    function follow() {
        fade.stop();
        if (root.state.sheet !== PanelSheet.None) {
            root.shown = PanelSheet.None; // unload first: a sheet shown anew starts afresh
            root.shown = root.state.sheet;
            fade.to = 1;
        } else {
            fade.to = 0;
        }
        fade.start();
    }

    Component.onCompleted: root.follow()

    Connections {
        target: root.state
        function onSheetChanged() {
            root.follow();
        }
    }

    NumberAnimation {
        id: fade
        target: root
        property: "opacity"
        duration: 200
        easing.type: Easing.OutCubic
        onFinished: {
            if (root.state.sheet === PanelSheet.None)
                root.shown = PanelSheet.None;
        }
    }

    // The frosted glass: the covered content, blurred, on the panel's colour, so that the
    // sharp original does not show through the veil. Made while a sheet shows and released
    // when it has faded out, so its render targets exist only while it is seen.
    Rectangle {
        anchors.fill: parent
        visible: root.behind !== null
        color: AppPalette.background
    }
    Loader {
        objectName: "frostLoader"
        anchors.fill: parent
        // Kept across follow()'s reload of the sheet (shown goes None for a moment then),
        // so a sheet shown anew or switched does not rebuild the glass.
        active: root.behind !== null
                && (root.state.sheet !== PanelSheet.None || root.shown !== PanelSheet.None)
        sourceComponent: frost
    }
    Component {
        id: frost
        Item {
            ShaderEffectSource {
                id: snapshot
                anchors.fill: parent
                sourceItem: root.behind
                visible: false
            }
            FastBlur {
                objectName: "sheetBlur"
                anchors.fill: parent
                source: snapshot
                radius: 24
                // Blurred again only when the covered content changes, not on every frame
                // (the sheet's own cursor blinks above it).
                cached: true
            }
        }
    }

    Loader {
        objectName: "sheetLoader"
        anchors.fill: parent
        sourceComponent: root.shown === PanelSheet.Categories ? categoriesSheet
                       : root.shown === PanelSheet.Settings ? settingsSheet
                       : root.shown === PanelSheet.History ? historySheet : null
    }

    Component {
        id: categoriesSheet
        CategoriesSheet {
            store: root.store
            state: root.state
        }
    }

    Component {
        id: settingsSheet
        SettingsSheet {
            settings: root.settings
            state: root.state
            staging: root.staging
        }
    }

    Component {
        id: historySheet
        HistorySheet {
            store: root.store
            state: root.state
        }
    }
}
