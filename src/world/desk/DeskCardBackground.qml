pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// The desk card's background: a radius-24 card in the background colour with a border in
// the card's colour fading out downwards, over a coloured glow and a dark shadow (drawn
// without shader effects, which the software renderer lacks).
Item {
    id: root

    property color tint: AppPalette.accent

    SoftShadow {
        y: 10
        width: root.width
        height: root.height
        radius: 24
        blur: 32
        color: AppPalette.shadow
        strength: 0.45
    }
    SoftShadow {
        y: 6
        width: root.width
        height: root.height
        radius: 24
        blur: 44
        color: root.tint
        strength: 0.22
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: AppPalette.background
    }
    Canvas {
        id: border
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const g = ctx.createLinearGradient(0, 0, 0, height)
            const c = root.tint
            g.addColorStop(0, Qt.rgba(c.r, c.g, c.b, 0.85))
            g.addColorStop(0.5, Qt.rgba(c.r, c.g, c.b, 0.25))
            g.addColorStop(0.9, Qt.rgba(c.r, c.g, c.b, 0))
            g.addColorStop(1, Qt.rgba(c.r, c.g, c.b, 0))
            ctx.strokeStyle = g
            ctx.lineWidth = 1.5
            ctx.beginPath()
            ctx.roundedRect(0.75, 0.75, width - 1.5, height - 1.5, 23.25, 23.25)
            ctx.stroke()
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: root
            function onTintChanged() { border.requestPaint() }
        }
    }
}
