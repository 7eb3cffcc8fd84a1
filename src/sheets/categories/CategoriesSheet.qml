// No "pragma ComponentBehavior: Bound" here: Qt 6.4's Loader refuses to build bound
// components ("Cannot instantiate bound component outside its creation context").
import QtQuick
import Moxiwell.App.Window
import Moxiwell.Sheets.Categories
import Moxiwell.Sheets.Frame

// The categories sheet: every category with its open tasks, edited in place. The add row
// (or the new category's editor) heads the list; a row's click puts that category's editor
// in its place. The list scrolls once it is taller than 440 points.
Item {
    id: root

    required property Store store
    required property PanelState state

    CategoriesSheetModel {
        id: sheet
        store: root.store
        panelState: root.state
    }

    SheetCard {
        objectName: "categoriesCard"
        anchors.fill: parent
        title: "Категорії"
        subtitle: sheet.subtitle
        onCloseRequested: sheet.close()

        Flickable {
            id: scroller
            objectName: "categoriesScroll"
            width: parent.width
            height: Math.min(list.implicitHeight, 440)
            contentWidth: width
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: list
                objectName: "categoriesList"
                width: scroller.width
                spacing: 6

                Loader {
                    objectName: "categoriesHead"
                    width: parent.width
                    sourceComponent: sheet.editingNew ? newEditor : addRow
                }

                Repeater {
                    model: sheet

                    Loader {
                        id: entry
                        required property string categoryId
                        required property string name
                        required property string icon
                        required property string color
                        required property string countText
                        required property bool editing
                        objectName: "category_" + categoryId
                        width: list.width
                        sourceComponent: entry.editing ? rowEditor : row

                        Component {
                            id: row
                            CategoryRow {
                                name: entry.name
                                icon: entry.icon
                                categoryColor: entry.color
                                countText: entry.countText
                                onClicked: sheet.edit(entry.categoryId)
                            }
                        }
                        Component {
                            id: rowEditor
                            CategoryEditor {
                                objectName: "categoryEditor"
                                model: sheet
                                existing: true
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: addRow
        CategoryAddRow {
            objectName: "categoryAddRow"
            onClicked: sheet.edit("")
        }
    }
    Component {
        id: newEditor
        CategoryEditor {
            objectName: "categoryEditor"
            model: sheet
        }
    }
}
