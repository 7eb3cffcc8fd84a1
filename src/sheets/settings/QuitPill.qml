import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// The quit button: its label in the danger colour on a faint danger capsule, 28 high.
T.AbstractButton {
    id: root

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.NoFocus
    opacity: down ? 0.7 : 1
    containmentMask: CapsuleMask {
        width: root.width
        height: root.height
    }

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: AppPalette.danger
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: height / 2
        color: Qt.alpha(AppPalette.danger, 0.14)
    }
}
