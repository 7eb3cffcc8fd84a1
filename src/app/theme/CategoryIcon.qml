import QtQuick
import Moxiwell.App.Theme

// A category's icon: the emoji of an "emoji:" icon in the emoji font, any other name as its
// glyph of the icon font (semibold), at `size` points.
Text {
    id: root

    property string icon
    property real size: 12

    readonly property bool emoji: Icons.isEmoji(icon)

    text: Icons.glyph(icon)
    textFormat: Text.PlainText
    font.family: emoji ? AppPalette.emojiFamily : AppPalette.iconFamily
    font.pixelSize: size
    font.weight: emoji ? Font.Normal : Font.DemiBold
    color: AppPalette.text
}
