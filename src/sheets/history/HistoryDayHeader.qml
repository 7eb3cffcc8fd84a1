import QtQuick
import Moxiwell.App.Theme

// A day's header in the history list: its title in capitals with the day's count, in the
// mono font, spaced out.
Text {
    topPadding: 10
    leftPadding: 6
    textFormat: Text.PlainText
    font.family: AppPalette.monoFont.family
    font.pixelSize: AppPalette.monoFont.pixelSize
    font.weight: AppPalette.monoFont.weight
    font.letterSpacing: 1
    color: AppPalette.tertiaryText
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
