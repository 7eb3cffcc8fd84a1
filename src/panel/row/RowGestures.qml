import QtQuick
import Moxiwell.Panel.Row

// The row line's own input, beneath its controls: a left click is the row's tap, a right
// click asks for the context menu, and a left drag is the row's drag, reported in
// `dragSpace` coordinates (ended true once at the end); DragGesture decides which.
// Controls on top (check, subtask toggles, selection box, link handle) take their own
// presses first.
MouseArea {
    id: root

    required property TaskRowModel row
    required property Item dragSpace
    // a right click at that point (in this area's coordinates)
    signal menu(real x, real y)

    DragGesture {
        id: gesture
        kind: DragGesture.Row
        onTapped: root.row.tap()
        onDragged: (start, location, translation, ended) => root.row.drag(start, location,
                                                                           translation, ended)
    }

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    preventStealing: gesture.dragging
    onPressed: mouse => {
        if (mouse.button === Qt.RightButton) {
            root.menu(mouse.x, mouse.y);
            return;
        }
        gesture.press(mapToItem(dragSpace, mouse.x, mouse.y));
    }
    onPositionChanged: mouse => {
        if (pressedButtons & Qt.LeftButton)
            gesture.move(mapToItem(dragSpace, mouse.x, mouse.y));
    }
    onReleased: mouse => {
        if (mouse.button === Qt.LeftButton)
            gesture.release(mapToItem(dragSpace, mouse.x, mouse.y));
    }
    onCanceled: gesture.cancel()
}
