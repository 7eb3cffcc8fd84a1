pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Window
import Moxiwell.Sheets.Frame

// The row above the widget column's tiles: the categories and settings sheet toggles and
// the wide/compact switch. The categories button takes the width the two 44-point icon
// buttons and the 8-point gaps leave.
Item {
    id: root

    required property PanelState state

    implicitWidth: 236
    implicitHeight: 40

    // The buttons' rectangles in this item, for the shadows the column casts under them.
    readonly property var shapes: [
        Qt.rect(categories.x, 0, categories.width, root.height),
        Qt.rect(settings.x, 0, settings.width, root.height),
        Qt.rect(wide.x, 0, wide.width, root.height)
    ]

    SideButtonsModel {
        id: model
        panelState: root.state
    }

    Row {
        anchors.fill: parent
        spacing: 8

        SideButtonFace {
            id: categories
            objectName: "categoriesButton"
            width: root.width - 2 * 44 - 2 * 8
            icon: "square.grid.2x2.fill"
            iconSize: 11
            text: "Категорії"
            on: model.categoriesOn
            onClicked: model.toggle(PanelSheet.Categories)
        }
        SideButtonFace {
            id: settings
            objectName: "settingsButton"
            width: 44
            icon: "gearshape.fill"
            iconSize: 13
            on: model.settingsOn
            tip: "Налаштування"
            onClicked: model.toggle(PanelSheet.Settings)
        }
        SideButtonFace {
            id: wide
            objectName: "wideButton"
            width: 44
            icon: model.wideIcon
            iconSize: 12
            on: model.wide
            tip: model.wideTip
            onClicked: model.toggleWide()
        }
    }
}
