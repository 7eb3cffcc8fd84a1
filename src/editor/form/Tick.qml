pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Moxiwell.App.Theme
import Moxiwell.Editor.Form

// The check mark: two strokes with round caps and joins across the item's rectangle.
Shape {
    id: root

    property real lineWidth: 2
    property color color: AppPalette.background

    antialiasing: true
    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeColor: root.color
        strokeWidth: root.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        miterLimit: 10

        PathPolyline {
            path: FormLook.tick(root.width, root.height)
        }
    }
}
