pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Dictation
import Moxiwell.App.Theme
import Moxiwell.Panel.Capture

// Starts and stops dictation into the line; shows whether dictation runs or is refused.
// While listening the wave symbol pulses.
CaptureCircle {
    id: root

    required property Dictation dictation

    signal toggled()

    MicButtonLook {
        id: look
        dictation: root.dictation
    }

    symbol: look.symbol
    symbolSize: 12
    accent: look.accent
    symbolColor: look.accent ? AppPalette.onAccent : AppPalette.secondaryText
    fill: AppPalette.raised
    help: look.help
    onClicked: root.toggled()

    SequentialAnimation on symbolOpacity {
        running: look.listening
        loops: Animation.Infinite
        alwaysRunToEnd: true
        NumberAnimation { from: 1; to: 0.35; duration: 450; easing.type: Easing.InOutSine }
        NumberAnimation { from: 0.35; to: 1; duration: 450; easing.type: Easing.InOutSine }
    }
}
