// No bound components here: a Loader of Qt 6.4 refuses to create them.
import QtQuick
import QtQuick.Shapes
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.App.Window
import Moxiwell.Panel.List
import Moxiwell.Panel.Row

// Drawn over the list's content, in its coordinates: the lifted copy of the dragged row,
// which follows the pointer vertically, and the link being drawn from a row's handle, with
// the row under the pointer highlighted. Takes no input.
Item {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    required property DragController controller

    enabled: false

    Loader {
        active: root.controller.previewShown
        x: root.controller.previewRect.x
        y: root.controller.previewRect.y
        width: root.controller.previewRect.width
        sourceComponent: Item {
            width: root.controller.previewRect.width
            height: copy.height
            scale: 1.02
            SoftShadow {
                y: 10
                width: copy.width
                height: copy.height
                radius: 18
                blur: 18
                color: AppPalette.shadow
                strength: 0.55
            }
            TaskRow {
                id: copy
                objectName: "dragPreview"
                width: parent.width
                enabled: false
                store: root.store
                state: root.state
                staging: root.staging
                taskId: root.controller.dragId
            }
        }
    }

    Rectangle {
        objectName: "linkTargetHighlight"
        visible: root.controller.linking && root.controller.linkTargetShown
        x: root.controller.linkTargetRect.x
        y: root.controller.linkTargetRect.y
        width: root.controller.linkTargetRect.width
        height: root.controller.linkTargetRect.height
        radius: 18
        color: Qt.rgba(AppPalette.accent.r, AppPalette.accent.g, AppPalette.accent.b, 0.16)
    }

    Shape {
        objectName: "linkLine"
        visible: root.controller.linking
        ShapePath {
            strokeColor: AppPalette.accent
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            startX: root.controller.linkStart.x
            startY: root.controller.linkStart.y
            PathLine {
                x: root.controller.linkAt.x
                y: root.controller.linkAt.y
            }
        }
    }

    Rectangle {
        objectName: "linkDot"
        visible: root.controller.linking
        x: root.controller.linkAt.x - 5
        y: root.controller.linkAt.y - 5
        width: 10
        height: 10
        radius: 5
        color: AppPalette.accent
    }
}
