pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell

// A plain task row for the list until the full task row joins it: the check circle, the
// title, the link handle on hover and the row's drag. The drag reports to the panel (a drag
// out of the card onto the desktop) and to the list, in that order while it moves and the
// other way round when it ends; done tasks do not drag.
Rectangle {
    id: root

    required property PanelState state
    required property string taskId
    required property string title
    required property bool done
    property Item space: null
    property bool canReorder: false
    property bool canLink: false
    property bool linking: false

    // Positions in the list's content coordinates.
    signal reorder(point location, point translation, bool ended)
    signal link(point start, point location, bool ended)

    implicitHeight: 62
    height: implicitHeight
    radius: 18
    color: AppPalette.surface

    function inSpace(scenePoint: point): point {
        return root.space ? root.space.mapFromItem(null, scenePoint) : scenePoint;
    }

    Rectangle {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        color: root.done ? AppPalette.success : "transparent"
        border.width: 2
        border.color: root.done ? AppPalette.success : AppPalette.accent
    }

    Text {
        x: 14 + 22 + 12
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - x - 14 - 36
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: AppPalette.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        font.strikeout: root.done
        color: root.done ? AppPalette.tertiaryText : AppPalette.text
    }

    HoverHandler { id: hover }

    DragHandler {
        id: rowDrag
        target: null
        dragThreshold: 6
        enabled: !root.done
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        // The last position seen: the point is gone once the handler lets go.
        property point at
        property point moved
        function send(ended: bool) {
            if (!ended) {
                rowDrag.at = root.inSpace(rowDrag.centroid.scenePosition);
                rowDrag.moved = Qt.point(rowDrag.activeTranslation.x, rowDrag.activeTranslation.y);
            }
            const at = rowDrag.at;
            const t = rowDrag.moved;
            if (!ended)
                root.state.requestDragTask(root.taskId, false);
            if (root.canReorder)
                root.reorder(at, Qt.point(t.x, t.y), ended);
            if (ended)
                root.state.requestDragTask(root.taskId, true);
        }
        onTranslationChanged: if (active) send(false)
        onActiveChanged: if (!active) send(true)
    }

    Rectangle {
        objectName: "linkHandle"
        visible: root.canLink && !root.done && (hover.hovered || root.linking)
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        radius: 12
        color: AppPalette.raised
        CategoryIcon {
            anchors.centerIn: parent
            icon: "plus"
            size: 11
            font.weight: Font.Bold
            color: AppPalette.accent
        }
        DragHandler {
            id: linkDrag
            target: null
            dragThreshold: 2
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            property point start
            property point at
            function send(ended: bool) {
                if (!ended) {
                    linkDrag.start = root.inSpace(linkDrag.centroid.scenePressPosition);
                    linkDrag.at = root.inSpace(linkDrag.centroid.scenePosition);
                }
                root.link(linkDrag.start, linkDrag.at, ended);
            }
            onTranslationChanged: if (active) send(false)
            onActiveChanged: if (!active) send(true)
        }
    }
}
