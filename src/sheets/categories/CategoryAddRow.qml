import QtQuick
import Moxiwell.App.Theme

// The row at the top of the list that opens the editor for a new category: a plus on the
// accent gradient and "Нова категорія". The whole row takes the click.
Rectangle {
    id: root

    signal clicked

    implicitHeight: 50
    radius: 18
    color: AppPalette.surface

    Rectangle {
        id: badge
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        radius: 15
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: AppPalette.accentGradientStart }
            GradientStop { position: 1; color: AppPalette.accentGradientEnd }
        }
        Text {
            anchors.centerIn: parent
            text: Icons.glyph("plus")
            font.family: AppPalette.iconFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppPalette.onAccent
        }
    }

    Text {
        anchors.left: badge.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "Нова категорія"
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: AppPalette.text
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
