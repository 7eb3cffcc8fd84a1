pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// The world's card: the background colour, square top and rounded bottom corners (32) with
// a shadow while open, all corners 24 otherwise; "Світ росте…" until the page is ready.
Item {
    id: root

    required property bool open
    required property bool ready

    CardShape {
        id: shape
        anchors.fill: parent
        radius: root.open ? 32 : 24
        squareTop: root.open
        color: AppPalette.background
    }

    // Drawn only while open, from a small nine-patch texture like the card's.
    ShadowBox {
        visible: root.open && GraphicsInfo.api !== GraphicsInfo.Software
                 && GraphicsInfo.api !== GraphicsInfo.Unknown
        z: -1 // under the shape
        x: 0
        y: 14
        width: root.width
        height: root.height
        radius: 32
        squareTop: true
        blur: 30
        color: AppPalette.shadow
        opacity: 0.45
    }

    Text {
        objectName: "worldLoading"
        anchors.centerIn: parent
        visible: root.open && !root.ready
        text: "Світ росте…"
        textFormat: Text.PlainText
        font: AppPalette.monoFont
        color: AppPalette.secondaryText
    }
}
