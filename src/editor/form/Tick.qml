pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Editor.Form

// The check mark: two strokes with round caps and joins across the item's rectangle, drawn
// antialiased into a small image (no layer).
StrokeLine {
    id: root

    points: FormLook.tick(root.width, root.height)
    lineWidth: 2
    color: AppPalette.background
}
