import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// The profile's account card: the avatar (the name's first letter on the accent gradient
// when signed in, a person on the raised colour for a guest), the name and the line below.
Rectangle {
    id: root

    required property ProfileTabModel model

    objectName: "accountCard"
    height: card.implicitHeight + 28
    radius: 18
    color: AppPalette.surface

    Row {
        id: card
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 28
        spacing: 14

        Rectangle {
            objectName: "avatar"
            width: 52
            height: 52
            radius: 26
            color: AppPalette.raised
            gradient: root.model.signedIn ? accent : null

            Gradient {
                id: accent
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: AppPalette.accentGradientStart }
                GradientStop { position: 1; color: AppPalette.accentGradientEnd }
            }

            Text {
                objectName: "avatarLetter"
                anchors.centerIn: parent
                visible: root.model.signedIn
                text: root.model.avatarLetter
                textFormat: Text.PlainText
                font.family: AppPalette.fontFamily
                font.pixelSize: 22
                font.weight: Font.Bold
                color: AppPalette.onAccent
            }
            CategoryIcon {
                anchors.centerIn: parent
                visible: !root.model.signedIn
                icon: "person.fill"
                size: 20
                color: AppPalette.secondaryText
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 52 - 14
            spacing: 3

            Text {
                objectName: "accountName"
                width: parent.width
                text: root.model.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: AppPalette.fontFamily
                font.pixelSize: 17
                font.weight: Font.Bold
                color: AppPalette.text
            }
            Text {
                objectName: "accountLine"
                width: parent.width
                text: root.model.accountLine
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppPalette.monoFont
                color: AppPalette.secondaryText
            }
        }
    }
}
