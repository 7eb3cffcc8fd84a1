pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// One scrolling column of two-digit numbers (hours or minutes); the selected one is lit.
Rectangle {
    id: root

    required property list<int> values
    // -1 when nothing is selected.
    required property int selected
    // Scrolled to the middle once, when the column appears.
    property int scrollTarget: 0

    signal picked(int value)

    radius: 12
    color: AppPalette.surface
    clip: true

    ListView {
        id: list
        objectName: "numbers"
        anchors.fill: parent
        topMargin: 4
        bottomMargin: 4
        leftMargin: 4
        rightMargin: 4
        spacing: 2
        model: root.values
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle {
            id: cell
            required property int modelData
            readonly property bool lit: cell.modelData === root.selected
            objectName: "number" + cell.modelData
            width: ListView.view.width - 8
            height: 30
            radius: 9
            color: "transparent"
            Rectangle {
                anchors.fill: parent
                radius: 9
                visible: cell.lit
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: AppPalette.accentGradientStart }
                    GradientStop { position: 1; color: AppPalette.accentGradientEnd }
                }
            }
            Text {
                anchors.centerIn: parent
                text: (cell.modelData < 10 ? "0" : "") + cell.modelData
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: cell.lit ? AppPalette.onAccent : AppPalette.text
            }
            TapHandler { onTapped: root.picked(cell.modelData) }
        }
        Component.onCompleted: {
            const index = root.values.indexOf(root.scrollTarget)
            if (index >= 0)
                positionViewAtIndex(index, ListView.Center)
        }
    }

    // One notch of the wheel moves the column by one row (the cell and the gap below it).
    MouseArea {
        anchors.fill: list
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            list.contentY = WheelRows.scroll(list.contentY, wheel.angleDelta, wheel.pixelDelta,
                32, list.originY - list.topMargin,
                list.originY + list.contentHeight + list.bottomMargin - list.height);
            wheel.accepted = true;
        }
    }
}
