pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// The segmented picker in a capsule: one pill per option, in order. A pill shows its title
// and, for a count of at least 1, the count in the mono font. The pill at `selection` is
// highlighted (no pill when it matches none).
//
// The picker never writes `selection` itself: a tap on a pill (or its Control+digit shortcut
// while `shortcuts` is on) emits `picked(index)`, also for the pill already selected, and the
// owner stores the choice where `selection` is bound from.
//
//   PillPicker {
//       options: [{ title: "Всі", count: 3 }, { title: "Календар" }]
//       selection: someIndex
//       onPicked: index => storeTheChoice(index)
//   }
//
// The picker keeps its ideal size; it never stretches or shrinks.
Rectangle {
    id: root

    // [{ title: string, count: number | undefined }]
    required property var options
    property int selection: -1
    property bool shortcuts: false
    property color tint: AppPalette.text

    signal picked(int index)

    width: implicitWidth
    height: implicitHeight
    implicitWidth: pills.implicitWidth + 6
    implicitHeight: pills.implicitHeight + 6
    radius: height / 2
    color: AppPalette.surface

    Row {
        id: pills
        x: 3
        y: 3
        spacing: 2

        Repeater {
            model: root.options

            T.AbstractButton {
                id: pill

                required property int index
                required property var modelData
                readonly property bool chosen: root.selection === index

                objectName: "pill" + index
                implicitWidth: label.implicitWidth + 24
                implicitHeight: 28
                focusPolicy: Qt.NoFocus
                containmentMask: CapsuleMask {
                    width: pill.width
                    height: pill.height
                }
                onClicked: root.picked(pill.index)

                background: Rectangle {
                    radius: height / 2
                    color: pill.chosen ? AppPalette.raised : "transparent"
                }

                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 5

                    Text {
                        objectName: "pillTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: pill.modelData.title ?? ""
                        textFormat: Text.PlainText
                        font.family: AppPalette.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: pill.chosen ? root.tint : AppPalette.secondaryText
                    }
                    Text {
                        objectName: "pillCount"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: PillRules.showsCount(pill.modelData.count)
                        text: PillRules.countText(pill.modelData.count)
                        textFormat: Text.PlainText
                        font: AppPalette.monoFont
                        color: pill.chosen ? AppPalette.accent : AppPalette.tertiaryText
                    }
                }

                NumberShortcut {
                    index: pill.index
                    shortcuts: root.shortcuts
                    onActivated: root.picked(pill.index)
                }
            }
        }
    }
}
