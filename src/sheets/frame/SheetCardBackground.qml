import QtQuick
import Qt5Compat.GraphicalEffects
import Moxiwell.App.Theme

// The card behind every sheet (the calendar tab draws it behind its cards too): a rounded
// card in the background colour with a warm border that is bright at the top and fades out
// before the bottom, a warm glow and a dark shadow below it. Fill the card with it.
Item {
    id: root

    readonly property real radius: 24

    // The dark shadow, 12 down; then the warm glow, 8 down.
    RectangularGlow {
        x: 0
        y: 12
        width: root.width
        height: root.height
        glowRadius: 22
        spread: 0.05
        cornerRadius: root.radius + glowRadius
        color: Qt.rgba(AppPalette.shadow.r, AppPalette.shadow.g, AppPalette.shadow.b,
                       AppPalette.shadow.a * 0.55)
    }
    RectangularGlow {
        x: 0
        y: 8
        width: root.width
        height: root.height
        glowRadius: 34
        spread: 0.05
        cornerRadius: root.radius + glowRadius
        color: Qt.rgba(AppPalette.accentSoft.r, AppPalette.accentSoft.g, AppPalette.accentSoft.b,
                       0.16)
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: AppPalette.background
    }
    // The border: the gradient fills the whole card, and the card's colour covers all but a
    // 1.5-point rim of it.
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        gradient: Gradient {
            GradientStop {
                position: 0
                color: Qt.rgba(AppPalette.accentSoft.r, AppPalette.accentSoft.g,
                               AppPalette.accentSoft.b, 0.85)
            }
            GradientStop {
                position: 0.45
                color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.3)
            }
            GradientStop {
                position: 0.85
                color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0)
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 1.5
        radius: root.radius - 1.5
        color: AppPalette.background
    }
}
