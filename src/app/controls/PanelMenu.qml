import QtQuick
import QtQuick.Templates as T
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// A menu in the panel's look: a raised card in the palette's colours with its lines in Inter
// (PanelMenuItem). It stays inside the part of its window that takes the pointer (the panel's
// card). Open it at the pointer with popup(x, y) in its parent's coordinates (it moves up or
// left to stay inside), or under its parent with drop(), which opens above the parent where
// there is no room below. A chosen line closes it.
T.Menu {
    id: root

    // Opened by drop(): placed against its parent once its lines are laid out (they are laid
    // out only as it opens), and again whenever its height changes while it is open.
    property bool dropped: false

    function drop() {
        root.dropped = true;
        root.popup(0, area.dropY(root.parent, root.implicitHeight));
    }

    function place() {
        if (root.dropped)
            root.y = area.dropY(root.parent, root.implicitHeight);
    }

    onImplicitHeightChanged: root.place()
    onClosed: root.dropped = false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    // As wide as its widest shown line.
    contentWidth: {
        let widest = 0;
        for (let i = 0; i < root.count; ++i) {
            const line = root.itemAt(i);
            if (line && line.visible)
                widest = Math.max(widest, line.implicitWidth);
        }
        return widest;
    }
    padding: 4
    leftMargin: area.left
    topMargin: area.top
    rightMargin: area.right
    bottomMargin: area.bottom
    modal: false
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onAboutToShow: area.refresh()

    PopupArea {
        id: area
        item: root.parent
    }

    delegate: PanelMenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: root.contentModel
        interactive: false
        clip: true
        currentIndex: root.currentIndex
    }

    background: Rectangle {
        radius: 10
        color: AppPalette.raised
        border.color: Qt.rgba(AppPalette.text.r, AppPalette.text.g, AppPalette.text.b, 0.08)
    }
}
