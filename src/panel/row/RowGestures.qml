import QtQuick
import Moxiwell

// The row line's own input, beneath its controls: a left click is the row's tap, a right
// click asks for the context menu, and a left drag of 6 points or more is the row's drag,
// reported in `dragSpace` coordinates (ended true once at the end). Controls on top (check,
// subtask toggles, selection box, link handle) take their own presses first.
MouseArea {
    id: root

    required property TaskRowModel row
    required property Item dragSpace
    // a right click at that point (in this area's coordinates)
    signal menu(real x, real y)

    property point start
    property point last
    property bool dragging: false

    function report(at: point, ended: bool) {
        last = at;
        row.drag(start, at, Qt.point(at.x - start.x, at.y - start.y), ended);
    }

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    preventStealing: dragging
    onPressed: mouse => {
        if (mouse.button === Qt.RightButton) {
            root.menu(mouse.x, mouse.y);
            return;
        }
        start = mapToItem(dragSpace, mouse.x, mouse.y);
        dragging = false;
    }
    onPositionChanged: mouse => {
        if (!(pressedButtons & Qt.LeftButton))
            return;
        const at = mapToItem(dragSpace, mouse.x, mouse.y);
        if (!dragging && Math.hypot(at.x - start.x, at.y - start.y) >= 6)
            dragging = true;
        if (dragging)
            report(at, false);
    }
    onReleased: mouse => {
        if (mouse.button !== Qt.LeftButton)
            return;
        if (dragging)
            report(mapToItem(dragSpace, mouse.x, mouse.y), true);
        else
            row.tap();
        dragging = false;
    }
    onCanceled: {
        if (dragging)
            report(last, true);
        dragging = false;
    }
}
