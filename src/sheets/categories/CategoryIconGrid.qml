pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.Sheets.Categories

// The editor's 64 icons in 14 columns, 6 apart. The chosen icon is drawn in the panel's
// colour on the chosen category colour, the others in the secondary colour on the raised
// one.
Grid {
    id: root

    required property CategoriesSheetModel model
    readonly property real side: root.model.iconCellSide(root.width)

    columns: 14
    columnSpacing: 6
    rowSpacing: 6

    Repeater {
        model: root.model.icons

        Rectangle {
            id: cell
            required property string modelData
            readonly property bool chosen: cell.modelData === root.model.icon
            objectName: "iconCell_" + modelData
            width: root.side
            height: root.side
            radius: 10
            color: cell.chosen ? AppPalette.hex(root.model.color) : AppPalette.raised

            CategoryIcon {
                anchors.centerIn: parent
                icon: cell.modelData
                size: 16
                color: cell.chosen ? AppPalette.background : AppPalette.secondaryText
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.model.icon = cell.modelData
            }
        }
    }
}
