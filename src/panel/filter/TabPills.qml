import QtQuick
import Moxiwell

// The panel's tab picker: all, today and calendar, with the counts of the first two lists;
// Control+1, +2 and +3 choose them. Choosing a tab closes the expanded row and clears the
// selection.
PillPicker {
    id: root

    required property Store store
    required property PanelState panelState

    options: tabs.options
    selection: tabs.selection
    shortcuts: true
    tint: AppPalette.text
    onPicked: index => tabs.choose(index)

    TabPillsModel {
        id: tabs
        store: root.store
        panelState: root.panelState
    }
}
