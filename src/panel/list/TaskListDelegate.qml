// No bound components here: a Loader of Qt 6.4 refuses to create them.
import QtQuick
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.List

// One row of the task list, by its kind: a section header, an empty state, a group block's
// header line, a task row, or the history button. Heights include the 6 pt gap below.
Item {
    id: root

    required property int index
    required property int kind
    required property string text
    required property string symbol
    required property string taskId
    required property string sectionKey
    required property string groupId
    required property string blockId
    required property int count
    required property int place

    required property Store store
    required property PanelState state
    required property Staging staging
    required property DragController controller
    required property GroupActions actions
    required property Item space

    height: loader.item ? loader.item.height : 0

    Loader {
        id: loader
        width: root.width
        sourceComponent: {
            switch (root.kind) {
            case TaskListModel.Header:
                return header;
            case TaskListModel.Empty:
                return empty;
            case TaskListModel.GroupHeader:
                return group;
            case TaskListModel.Row:
                return row;
            case TaskListModel.History:
                return history;
            }
            return null;
        }
    }

    Component {
        id: header
        Text {
            width: root.width
            objectName: "sectionHeader"
            text: root.text
            textFormat: Text.PlainText
            font.family: AppPalette.monoFont.family
            font.pixelSize: AppPalette.monoFont.pixelSize
            font.weight: AppPalette.monoFont.weight
            font.letterSpacing: 1
            color: AppPalette.tertiaryText
            leftPadding: 8
            topPadding: 12
            bottomPadding: 2 + 6
        }
    }

    Component {
        id: empty
        Column {
            width: root.width
            objectName: "emptyState"
            topPadding: 32
            bottomPadding: 32 + 6
            spacing: 8
            CategoryIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: root.symbol
                size: 22
                color: AppPalette.tertiaryText
            }
            Text {
                width: root.width
                text: root.text
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.family: AppPalette.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: AppPalette.tertiaryText
            }
        }
    }

    Component {
        id: group
        GroupFrame {
            width: root.width
            store: root.store
            state: root.state
            controller: root.controller
            actions: root.actions
            groupId: root.groupId
            blockId: root.blockId
            name: root.text
            count: root.count
            space: root.space
            listY: root.y
        }
    }

    Component {
        id: row
        TaskListRow {
            width: root.width
            store: root.store
            state: root.state
            staging: root.staging
            controller: root.controller
            space: root.space
            taskId: root.taskId
            sectionKey: root.sectionKey
            blockId: root.blockId
            place: root.place
            listY: root.y
        }
    }

    Component {
        id: history
        Item {
            width: root.width
            height: 10 + 32
            Rectangle {
                objectName: "historyButton"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: label.implicitWidth + 28
                height: 32
                radius: 16
                color: AppPalette.surface
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 6
                    CategoryIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        icon: root.symbol
                        size: 12
                        color: AppPalette.secondaryText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.text
                        textFormat: Text.PlainText
                        font.family: AppPalette.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: AppPalette.secondaryText
                    }
                }
                TapHandler {
                    onTapped: root.state.sheet = PanelSheet.History
                }
            }
        }
    }
}
