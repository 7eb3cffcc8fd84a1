import QtQuick
import Moxiwell

// The "plus" handle that groups two tasks: dragging it (2 points or more) onto another row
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
        shown: hover.hovered && !area.dragging
    }

    MouseArea {
        id: area

        property point start
        property point last
        property bool dragging: false

        function report(at: point, ended: bool) {
            last = at;
            root.drag(start, at, Qt.point(at.x - start.x, at.y - start.y), ended);
        }

        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => {
            start = mapToItem(root.dragSpace, mouse.x, mouse.y);
            dragging = false;
        }
        onPositionChanged: mouse => {
            const at = mapToItem(root.dragSpace, mouse.x, mouse.y);
            if (!dragging && Math.hypot(at.x - start.x, at.y - start.y) >= 2)
                dragging = true;
            if (dragging)
                report(at, false);
        }
        onReleased: mouse => {
            if (dragging)
                report(mapToItem(root.dragSpace, mouse.x, mouse.y), true);
            dragging = false;
        }
        onCanceled: {
            if (dragging)
                report(last, true);
            dragging = false;
        }
    }
}
