import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Theme

// A sheet's header: the title (18, bold) with the subtitle 2 points under it when there is
// one, and the close button at the trailing end, all centred on one line.
Item {
    id: root

    required property string title
    property string subtitle: ""

    signal closeRequested

    implicitHeight: Math.max(titles.implicitHeight, close.implicitHeight)
    height: implicitHeight

    Column {
        id: titles
        anchors.left: parent.left
        anchors.right: close.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "sheetTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: AppPalette.fontFamily
            font.pixelSize: 18
            font.weight: Font.Bold
            color: AppPalette.text
        }
        Text {
            objectName: "sheetSubtitle"
            visible: root.subtitle !== ""
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: AppPalette.monoFont
            color: AppPalette.secondaryText
        }
    }

    PillButtonStyle {
        id: close
        objectName: "sheetClose"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        contentItem: Text {
            text: Icons.glyph("xmark")
            textFormat: Text.PlainText
            font.family: AppPalette.iconFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: close.labelColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        onClicked: root.closeRequested()
    }
}
