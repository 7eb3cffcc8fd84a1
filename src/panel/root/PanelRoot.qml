pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Settings
import Moxiwell.App.Window
import Moxiwell.Panel.Root

// The panel window's view: the card that grows out of the top of the screen when the panel
// opens (with its content and the open sheet), the widget column beside it, and the world
// laid over everything while it is open. Every number comes from PanelLayout.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property AppSettings settings
    required property Staging staging
    required property WorldModel world

    // Pinning a task to the desktop, for every view below that offers it (the task form's
    // pin button): the panel controller's pin action, or null where there is none (the
    // snapshot mode), so that no view offers it.
    readonly property var pinToDesk: root.state.canPinTask()
                                     ? function(taskId) { root.state.requestPinTask(taskId); }
                                     : null

    // The forest tile's frame in the root's coordinates, as the column last reported it.
    readonly property rect tileRect: Qt.rect(column.x + column.forestRect.x,
        column.y + column.forestRect.y, column.forestRect.width, column.forestRect.height)
    readonly property panelLayout layout: PanelLayouts.layout(root.state.geometry,
        root.state.isOpen, root.state.worldOpen, root.width, root.height)
    readonly property rect worldRect: PanelLayouts.worldFrame(root.width, root.height,
        root.state.worldOpen, root.tileRect)

    anchors.fill: parent

    PanelMotion {
        id: motion
        state: root.state
    }

    PanelCard {
        id: card
        objectName: "card"
        store: root.store
        state: root.state
        settings: root.settings
        staging: root.staging
        layout: root.layout
        motion: motion
        pinToDesk: root.pinToDesk
        y: 0
        x: (root.width - width) / 2 + shift
        width: root.layout.cardWidth
        height: root.layout.cardHeight
        property real shift: root.layout.cardShift

        Behavior on shift { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }
        Behavior on width { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }
        Behavior on height { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }

        // The size the card is laid out at (the springs only animate towards it), for the
        // controller's check that the panel did not freeze at the top of the screen. Reporting
        // the animated size instead would make a slow frame rate look like a freeze.
        readonly property size laidOut: Qt.size(root.layout.cardWidth, root.layout.cardHeight)
        onLaidOutChanged: root.state.cardDrawn = laidOut
        Component.onCompleted: root.state.cardDrawn = laidOut
    }

    WidgetColumn {
        id: column
        objectName: "column"
        store: root.store
        state: root.state
        x: root.width / 2 + offset
        y: root.layout.columnY
        width: root.layout.columnWidth
        opacity: root.layout.columnOpacity
        property real offset: root.layout.columnOffset

        Behavior on offset {
            SequentialAnimation {
                PauseAnimation { duration: motion.column.delay }
                SpringAnimation { spring: motion.column.spring; damping: motion.column.damping; epsilon: 0.25 }
            }
        }
        Behavior on opacity {
            SequentialAnimation {
                PauseAnimation { duration: motion.column.delay }
                SpringAnimation { spring: motion.column.spring; damping: motion.column.damping; epsilon: 0.005 }
            }
        }
    }

    WorldFrame {
        id: worldFrame
        objectName: "worldFrame"
        open: root.state.worldOpen
        ready: root.world.ready
        x: root.worldRect.x
        y: root.worldRect.y
        width: root.worldRect.width
        height: root.worldRect.height
        opacity: root.layout.worldOpacity
        visible: opacity > 0

        Behavior on x { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }
        Behavior on y { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }
        Behavior on width { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }
        Behavior on height { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.25 } }
        Behavior on opacity { SpringAnimation { spring: motion.card.spring; damping: motion.card.damping; epsilon: 0.005 } }
    }

    // The world page's web view (the world model's own, made when the world first opens):
    // shown while the world page is on, fading in and out. Off, it is transparent, takes no
    // keyboard and no pointer event of any kind, but is never hidden: the web engine dies when
    // the renderer of a hidden view ends. Disabled keeps presses, the wheel and the keyboard
    // from it; hover and moves are still handed to a disabled item's children unless it clips
    // and its shape does not hold the pointer, so it clips and its shape is empty while off.
    Item {
        id: worldPage
        objectName: "worldWebView"
        readonly property bool on: root.state.worldPage && root.world.web !== null
        // A shape that holds no point (no size).
        readonly property Item noShape: Item {}
        x: root.layout.worldFull.x
        y: root.layout.worldFull.y
        width: root.layout.worldFull.width
        height: root.layout.worldFull.height
        opacity: on ? 1 : 0
        enabled: on
        clip: true
        containmentMask: on ? null : noShape

        Behavior on opacity { NumberAnimation { duration: 200 } }
        Component.onCompleted: root.world.host = worldPage
    }
}
