pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame

// The frame of every side sheet. Fill the space the sheet covers with it; it lays the
// backdrop over all of it and hangs a 600-point card 56 points below its top, with the
// title, an optional subtitle, a close button and the sheet's own items. Those items are
// stacked 14 points apart in a column as wide as the card's inside (564 points; give them
// `width: parent.width` to take it all). The column is shown as it is while it fits the
// space, and scrolls inside the card, with the scroll pill, when it does not.
//
//   SheetCard {
//       anchors.fill: parent
//       title: "Категорії"
//       subtitle: "3 · …"
//       onCloseRequested: …      // the backdrop and the close button
//       Text { … }               // the sheet's items
//   }
Item {
    id: root

    required property string title
    property string subtitle: ""
    default property alias content: body.data
    readonly property alias scrolls: layout.scrolls

    signal closeRequested

    SheetCardLayout {
        id: layout
        offered: root.height
        header: header.height
        content: body.implicitHeight
    }

    ModalBackdrop {
        objectName: "sheetBackdrop"
        anchors.fill: parent
        onCloseRequested: root.closeRequested()
    }

    Item {
        id: card
        objectName: "sheetCard"
        x: Math.round((root.width - width) / 2)
        y: 56
        width: 600
        height: 18 + header.height + 14 + layout.bodyHeight + 18

        SheetCardBackground {
            anchors.fill: parent
        }
        // Clicks on the card stay on it (they must not reach the backdrop).
        MouseArea {
            anchors.fill: parent
        }

        SheetHeader {
            id: header
            x: 18
            y: 18
            width: parent.width - 36
            title: root.title
            subtitle: root.subtitle
            onCloseRequested: root.closeRequested()
        }

        Flickable {
            id: scroller
            objectName: "sheetScroll"
            x: 18
            y: header.y + header.height + 14
            width: parent.width - 36
            height: layout.bodyHeight
            contentWidth: width
            contentHeight: body.implicitHeight
            interactive: layout.scrolls
            clip: layout.scrolls
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                objectName: "sheetBody"
                width: scroller.width
                spacing: 14
            }
        }

        ScrollPill {
            objectName: "sheetScrollPill"
            anchors.fill: scroller
            visible: layout.scrolls
            offset: scroller.contentY
            content: scroller.contentHeight
            color: AppPalette.text
        }
    }
}
