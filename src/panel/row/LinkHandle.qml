import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Panel.Row

// The "plus" handle that groups two tasks: dragging it (DragGesture.Link) onto another row
// reports every step to `drag` in `dragSpace` coordinates, with ended true once at the end.
// It takes its own presses, so the row's drag does not start from it.
Item {
    id: root

    property Item dragSpace: parent
    signal drag(point start, point location, point translation, bool ended)

    implicitWidth: 24
    implicitHeight: 24

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppPalette.raised
    }
    CategoryIcon {
        anchors.centerIn: parent
        icon: "plus"
        size: 11
        color: AppPalette.accent
    }

    HoverHandler { id: hover }
    HelpTip {
        text: "Потягни на іншу задачу, щоб згрупувати"
        shown: hover.hovered && !gesture.dragging
    }

    DragGesture {
        id: gesture
        kind: DragGesture.Link
        onDragged: (start, location, translation, ended) => root.drag(start, location,
                                                                      translation, ended)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => gesture.press(mapToItem(root.dragSpace, mouse.x, mouse.y))
        onPositionChanged: mouse => gesture.move(mapToItem(root.dragSpace, mouse.x, mouse.y))
        onReleased: mouse => gesture.release(mapToItem(root.dragSpace, mouse.x, mouse.y))
        onCanceled: gesture.cancel()
    }
}
