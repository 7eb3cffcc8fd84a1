pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// What an account brings, for a guest: two lines, each with its accent symbol.
Rectangle {
    objectName: "featureCard"
    height: features.implicitHeight + 28
    radius: 18
    color: AppPalette.surface

    Column {
        id: features
        x: 14
        y: 14
        spacing: 8

        Repeater {
            model: [
                { icon: "arrow.triangle.2.circlepath", text: "Синхронізація з Moxiwell на телефоні" },
                { icon: "person.2.fill", text: "Той самий акаунт, що й у Moxiwell на телефоні" }
            ]

            Row {
                id: feature
                required property var modelData
                spacing: 10

                Item {
                    width: 18
                    height: 18
                    anchors.verticalCenter: parent.verticalCenter
                    CategoryIcon {
                        anchors.centerIn: parent
                        icon: feature.modelData.icon
                        size: 12
                        color: AppPalette.accent
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: feature.modelData.text
                    textFormat: Text.PlainText
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: AppPalette.text
                }
            }
        }
    }
}
