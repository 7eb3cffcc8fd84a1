// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader refuses to build bound
// components ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Moxiwell.App.Window
import Moxiwell.Calendar.Views

// The calendar tab, made the first time it is chosen instead of at start, and kept from then
// on so that switching tabs stays instant.
Loader {
    id: root
    required property bool shown
    required property Store store
    required property PanelState state
    required property Staging staging

    visible: shown
    active: shown || item !== null
    sourceComponent: CalendarView {
        objectName: "calendarView"
        store: root.store
        state: root.state
        staging: root.staging
    }
}
