pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell

// The settings sheet's profile tab, as it stands while nobody can sign in yet: the account
// card of a guest and what an account brings. The sync row, the sign-in button and the
// signed-in layout join this column (10 points apart) with the account's sign-in.
Column {
    id: root

    spacing: 10

    // The account card.
    Rectangle {
        objectName: "accountCard"
        width: parent.width
        height: card.implicitHeight + 28
        radius: 18
        color: AppPalette.surface

        Row {
            id: card
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14

            Rectangle {
                objectName: "avatar"
                width: 52
                height: 52
                radius: 26
                color: AppPalette.raised

                CategoryIcon {
                    anchors.centerIn: parent
                    icon: "person.fill"
                    size: 22
                    color: AppPalette.secondaryText
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3

                Text {
                    objectName: "accountName"
                    text: "Гість"
                    textFormat: Text.PlainText
                    font.family: AppPalette.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: AppPalette.text
                }
                Text {
                    objectName: "accountLine"
                    text: "без акаунта · задачі лише на цьому комп'ютері"
                    textFormat: Text.PlainText
                    font: AppPalette.monoFont
                    color: AppPalette.secondaryText
                }
            }
        }
    }

    // What an account brings.
    Rectangle {
        objectName: "featureCard"
        width: parent.width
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
                    { icon: "person.2.fill", text: "Той самий акаунт, що й у Moxiwell на iPhone" }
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
                            size: 14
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
}
