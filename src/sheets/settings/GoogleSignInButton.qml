import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// "Увійти з Google": a globe and the label on a raised capsule 42 high, as wide as it is
// given.
T.AbstractButton {
    id: root

    objectName: "googleSignIn"
    implicitHeight: 42
    focusPolicy: Qt.NoFocus
    opacity: down ? 0.7 : 1
    Accessible.name: "Увійти з Google"

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 8
            CategoryIcon {
                anchors.verticalCenter: parent.verticalCenter
                icon: "globe"
                size: 13
                color: AppPalette.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Увійти з Google"
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: AppPalette.text
            }
        }
    }
    background: Rectangle {
        radius: root.height / 2
        color: AppPalette.raised
    }
}
