import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Theme

// A control's help text, shown after the pointer rests on it. Declare it inside the control:
//   HelpTip { text: "Вибрати"; shown: hover.hovered }
T.ToolTip {
    id: root

    property bool shown: false

    visible: shown && text !== ""
    delay: 700
    x: (parent ? parent.width - width : 0) / 2
    y: -implicitHeight - 6
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding
    padding: 6
    leftPadding: 8
    rightPadding: 8

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 11
        color: AppPalette.text
    }
    background: Rectangle {
        radius: 6
        color: AppPalette.raised
        border.color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.1)
    }
}
