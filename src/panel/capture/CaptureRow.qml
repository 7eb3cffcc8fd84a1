pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Moxiwell.App.Theme
import Moxiwell.Panel.Capture

// The capture field's row: the plus mark, the line, the chips of what the line will become,
// the mic button and the composer button, on a rounded surface 50 high.
Rectangle {
    id: root

    required property CaptureModel model

    function focusLine() {
        line.forceActiveFocus();
    }

    objectName: "captureRow"
    height: 50
    radius: 18
    color: AppPalette.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10

        CaptureCircle {
            objectName: "plusMark"
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            symbol: "plus"
            symbolSize: 14
            accent: true
        }

        TextInput {
            id: line
            objectName: "line"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            clip: true
            text: root.model.text
            color: AppPalette.text
            selectionColor: AppPalette.accent
            selectedTextColor: AppPalette.onAccent
            font.family: AppPalette.fontFamily
            font.pixelSize: 15
            font.weight: Font.Medium
            selectByMouse: true
            onTextEdited: root.model.text = text
            onAccepted: root.model.submit()

            Text {
                objectName: "placeholder"
                anchors.fill: parent
                visible: line.text.length === 0
                text: "Нова задача…  завтра 10:00 #дім !"
                textFormat: Text.PlainText
                color: AppPalette.tertiaryText
                font: line.font
                elide: Text.ElideRight
            }
        }

        ParsedChips {
            objectName: "chips"
            visible: root.model.showChips
            chips: root.model.chips
        }

        MicButton {
            objectName: "micButton"
            dictation: root.model.dictation
            onToggled: root.model.toggleDictation()
        }

        CaptureCircle {
            objectName: "composeButton"
            symbol: root.model.composeSymbol
            symbolColor: root.model.composing ? AppPalette.background : AppPalette.secondaryText
            fill: root.model.composing ? AppPalette.text : AppPalette.raised
            help: "Налаштування задачі"
            onClicked: root.model.toggleCompose()
        }
    }
}
