import QtQuick
import Moxiwell.App.Theme

// A setting's title (14, semibold) over its subtitle (the mono font, secondary colour),
// 2 points apart; the subtitle wraps onto further lines instead of being cut. The profile
// tab uses it on its own too.
Column {
    id: root

    required property string title
    required property string subtitle

    spacing: 2

    Text {
        width: parent.width
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: AppPalette.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: AppPalette.text
    }
    Text {
        objectName: "settingSubtitle"
        width: parent.width
        text: root.subtitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppPalette.monoFont
        color: AppPalette.secondaryText
    }
}
