pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Editor.Date

// The date-and-time dropdown: a month grid on the left, hour and minute columns on the
// right, the current choice with "Без дати" and "Готово" below. It shows the state of
// `model` (the date row's, started afresh each time the dropdown opens) and forwards the
// clicks to it; "Без дати" and "Готово" ask to close.
Item {
    id: root

    required property DatePopModel model

    signal closeRequested

    implicitWidth: content.implicitWidth + 32
    implicitHeight: content.implicitHeight + 32

    Connections {
        target: root.model
        function onCloseRequested() {
            root.closeRequested()
        }
    }

    // Background: the dropdown card with a gradient edge.
    Rectangle {
        anchors.fill: parent
        radius: 24
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(AppPalette.accentSoft, 0.85) }
            GradientStop { position: 0.45; color: Qt.alpha(AppPalette.accent, 0.3) }
            GradientStop { position: 0.85; color: Qt.alpha(AppPalette.accent, 0) }
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1.5
            radius: 22.5
            color: AppPalette.background
        }
        // The card's own fill where the edge gradient has faded out.
        z: -1
    }

    Column {
        id: content
        x: 16
        y: 16
        spacing: 14

        Row {
            spacing: 18
            DatePopMonth {
                objectName: "datePopMonth"
                model: root.model
            }
            DatePopTime {
                objectName: "datePopTime"
                model: root.model
            }
        }

        Item {
            objectName: "datePopFooter"
            width: 236 + 18 + 148
            height: 28
            PillButtonStyle {
                objectName: "datePopClearDate"
                anchors.verticalCenter: parent.verticalCenter
                text: "Без дати"
                on: false
                onClicked: root.model.clearDate()
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    objectName: "datePopFooterText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.footerText
                    textFormat: Text.PlainText
                    font: AppPalette.monoFont
                    color: AppPalette.secondaryText
                }
                Rectangle {
                    objectName: "datePopDone"
                    width: doneLabel.implicitWidth + 32
                    height: 28
                    radius: 14
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: AppPalette.accentGradientStart }
                        GradientStop { position: 1; color: AppPalette.accentGradientEnd }
                    }
                    Text {
                        id: doneLabel
                        anchors.centerIn: parent
                        text: "Готово"
                        textFormat: Text.PlainText
                        font.family: AppPalette.fontFamily
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: AppPalette.onAccent
                    }
                    TapHandler { onTapped: root.model.done() }
                }
            }
        }
    }
}
