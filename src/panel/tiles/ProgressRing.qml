pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Theme

// A ring of line width 7: the raised track, the accent-gradient arc from the top clockwise
// over the share done, and the label in the middle.
Item {
    id: root

    required property real progress
    required property string label

    Canvas {
        id: canvas
        anchors.fill: parent
        antialiasing: true
        property real progress: root.progress
        property color track: AppPalette.raised
        onProgressChanged: requestPaint()
        onTrackChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            const line = 7;
            const r = (Math.min(width, height) - line) / 2;
            const cx = width / 2;
            const cy = height / 2;
            ctx.lineWidth = line;
            ctx.lineCap = "butt";
            ctx.strokeStyle = canvas.track;
            ctx.beginPath();
            ctx.arc(cx, cy, r, 0, 2 * Math.PI);
            ctx.stroke();
            if (canvas.progress <= 0)
                return;
            const gradient = ctx.createLinearGradient(0, 0, width, height);
            gradient.addColorStop(0, AppPalette.accentGradientStart);
            gradient.addColorStop(1, AppPalette.accentGradientEnd);
            ctx.strokeStyle = gradient;
            ctx.lineCap = "round";
            ctx.beginPath();
            ctx.arc(cx, cy, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.min(1, canvas.progress));
            ctx.stroke();
        }
    }

    Text {
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 11
        font.weight: Font.Bold
        color: AppPalette.text
    }
}
