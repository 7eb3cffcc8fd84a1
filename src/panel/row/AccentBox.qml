import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// A rounded square filled with the accent gradient, from the top-left to the bottom-right
// corner (the done look of the selection box and the peek's subtask toggles), drawn
// antialiased into a small image (no layer).
GradientBox {
    radius: 4
    start: AppPalette.accentGradientStart
    end: AppPalette.accentGradientEnd
}
