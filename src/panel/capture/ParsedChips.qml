pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme

// What the typed line will become: a capsule each for the day or time, the category and the
// high priority ({icon, text, color} from the capture model). Kept at its natural width; the
// line beside it gives way.
Row {
    id: root

    property var chips: []

    spacing: 5

    Repeater {
        model: root.chips

        Rectangle {
            id: chip
            required property var modelData
            required property int index

            objectName: "chip" + index
            width: content.implicitWidth + 16
            height: 24
            radius: 12
            color: AppPalette.raised

            Row {
                id: content
                anchors.centerIn: parent
                spacing: 4

                CategoryIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: chip.modelData.icon
                    size: 9
                    color: chip.modelData.color
                }
                Text {
                    objectName: "chipText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.text
                    textFormat: Text.PlainText
                    color: chip.modelData.color
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
