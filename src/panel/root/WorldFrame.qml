pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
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

    // Drawn only while open (closed, its colour is transparent); cached like the card's.
    DropShadow {
        visible: root.open && GraphicsInfo.api !== GraphicsInfo.Software
                 && GraphicsInfo.api !== GraphicsInfo.Unknown
        cached: true
        anchors.fill: parent
        source: shape
        transparentBorder: true
        radius: 30
        samples: 61
        verticalOffset: 14
        color: root.open ? Qt.rgba(AppPalette.shadow.r, AppPalette.shadow.g, AppPalette.shadow.b,
                                   AppPalette.shadow.a * 0.45)
                         : "transparent"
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
