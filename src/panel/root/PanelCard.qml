pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.Root
import Moxiwell.Sheets.Overlay

// The card: the card shape in the background colour with its shadow, the content laid out
// at the open size and revealed by the card's frame and clip, and the open sheet over the
// content. The root sizes and places it.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property AppSettings settings
    required property Staging staging
    required property panelLayout layout
    required property PanelMotion motion
    required property var pinToDesk

    // Shadows, the rounded clip and the blur need shaders; the software renderer draws the
    // card without them (a plain fill and a rectangular clip).
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software
                                    && GraphicsInfo.api !== GraphicsInfo.Unknown

    opacity: root.layout.cardOpacity
    scale: root.layout.cardScale
    transformOrigin: Item.Top

    Behavior on opacity { SpringAnimation { spring: root.motion.card.spring; damping: root.motion.card.damping; epsilon: 0.005 } }
    Behavior on scale { SpringAnimation { spring: root.motion.card.spring; damping: root.motion.card.damping; epsilon: 0.001 } }

    CardShape {
        id: shape
        anchors.fill: parent
        radius: root.layout.cardRadius
        color: AppPalette.background

        Behavior on radius { SpringAnimation { spring: root.motion.card.spring; damping: root.motion.card.damping; epsilon: 0.1 } }
    }

    // The shadow, from a small nine-patch texture: no render target whatever the card's size.
    // Its corner follows the card's resting radius, not each step of the spring.
    ShadowBox {
        id: shadow
        objectName: "cardShadow"
        visible: root.effects && opacity > 0.002
        z: -1 // under the shape
        x: 0
        y: 14
        width: root.width
        height: root.height
        radius: root.layout.cardRadius
        squareTop: true
        blur: 30
        color: AppPalette.shadow
        opacity: root.layout.shadowOpacity
        Behavior on opacity { SpringAnimation { spring: root.motion.card.spring; damping: root.motion.card.damping; epsilon: 0.005 } }
    }

    // Content and sheet, clipped to the card shape; they share its opacity and blur.
    Item {
        id: clip
        anchors.fill: parent
        clip: true
        layer.enabled: root.effects
        layer.effect: OpacityMask { maskSource: shape }

        Item {
            id: inner
            objectName: "cardContent"
            width: root.layout.openWidth
            height: root.layout.openHeight
            anchors.horizontalCenter: parent.horizontalCenter
            property real blur: root.layout.contentBlur
            // Only faded, never hidden: the capture line keeps the keyboard focus it takes
            // at the start of every opening, while the content is still transparent.
            opacity: root.layout.contentOpacity

            Behavior on blur { SpringAnimation { spring: root.motion.card.spring; damping: root.motion.card.damping; epsilon: 0.05 } }
            Behavior on opacity { SpringAnimation { spring: root.motion.card.spring; damping: root.motion.card.damping; epsilon: 0.005 } }

            // Blurred only while the card opens or closes: at rest the content is either sharp
            // or fully transparent, and no render target is held.
            layer.enabled: root.effects && blur > 0.05 && opacity > 0.01
            layer.effect: FastBlur { radius: inner.blur }

            PanelContent {
                id: content
                objectName: "content"
                anchors.fill: parent
                store: root.store
                state: root.state
                staging: root.staging
                pinToDesk: root.pinToDesk
            }

            // The open sheet (categories, settings or history) lies over the content.
            SheetOverlay {
                id: sheetOverlay
                objectName: "sheetOverlay"
                anchors.fill: parent
                store: root.store
                state: root.state
                settings: root.settings
                staging: root.staging
                behind: content
            }
        }
    }
}
