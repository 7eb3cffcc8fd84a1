pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// The shared capsule button: 28 high, 12 of padding left and right, its label in 12 semibold.
// `on` gives the highlighted look (text-coloured capsule, label in the background colour);
// otherwise a surface capsule with the label in secondary text. The whole button is drawn at
// opacity 0.7 while held down, and only the capsule takes clicks.
//
//   PillButtonStyle { text: "Без дати"; on: draft.dueAt === null; onClicked: ... }
//
// A label other than one line of text replaces contentItem and colours itself with
// `labelColor` and `labelFont`.
T.AbstractButton {
    id: root

    property bool on: false
    readonly property color labelColor: on ? AppPalette.background : AppPalette.secondaryText
    readonly property font labelFont: Qt.font({
        family: AppPalette.fontFamily,
        pixelSize: 12,
        weight: Font.DemiBold
    })

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 28
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    opacity: down ? 0.7 : 1
    focusPolicy: Qt.NoFocus
    containmentMask: CapsuleMask {
        width: root.width
        height: root.height
    }

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.labelFont
        color: root.labelColor
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        objectName: "pillButtonCapsule"
        radius: height / 2
        color: root.on ? AppPalette.text : AppPalette.surface
    }
}
