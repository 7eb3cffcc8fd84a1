pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Dictation
import Moxiwell.App.Window
import Moxiwell.Editor.Form
import Moxiwell.Panel.Capture

// The quick-add field at the top of the card: the row with the line, and below it, while the
// composer is open, the composer. The line's text and the composer live as long as the field
// (closing the panel keeps them); the line takes the keyboard focus on every opening, and
// again when the world's page goes off.
Column {
    id: root

    required property Store store
    required property PanelState state
    required property Staging staging
    // The dictation into the line; without one handed in, the field makes its own.
    property Dictation dictation: null
    readonly property CaptureModel model: captureModel

    spacing: 8

    CaptureModel {
        id: captureModel
        objectName: "captureModel"
        store: root.store
        state: root.state
        staging: root.staging
        dictation: root.dictation
        onFocusRequested: row.focusLine()
    }

    CaptureRow {
        id: row
        width: root.width
        model: captureModel
    }

    // The composer: the task form in compose mode on the model's draft. It enters with a
    // slight growth from its top edge and a fade, and leaves with a fade; the form is made
    // afresh each time it opens.
    Item {
        id: composer
        objectName: "composer"
        property Item form: null
        width: root.width
        height: composer.form ? composer.form.implicitHeight : 0
        visible: opacity > 0
        opacity: 0
        scale: 0.98
        transformOrigin: Item.Top

        states: State {
            name: "open"
            when: captureModel.composing
            PropertyChanges {
                composer.opacity: 1
                composer.scale: 1
            }
        }
        transitions: [
            Transition {
                to: "open"
                NumberAnimation { properties: "opacity,scale"; duration: 220; easing.type: Easing.OutCubic }
            },
            Transition {
                from: "open"
                NumberAnimation { property: "opacity"; duration: 180; easing.type: Easing.OutCubic }
            }
        ]

        // One form while the composer is open or fading out.
        Repeater {
            model: captureModel.composing || composer.visible ? 1 : 0
            onItemAdded: (index, item) => composer.form = item
            onItemRemoved: composer.form = null

            TaskFields {
                objectName: "composerForm"
                width: composer.width
                store: root.store
                draft: captureModel.draft
                staging: root.staging
            }
        }
    }

    Connections {
        target: root.state
        function onOpenCountChanged() {
            row.focusLine();
        }
        // The world's page had the keyboard while it showed; the line takes it back.
        function onWorldPageChanged() {
            if (!root.state.worldPage)
                row.focusLine();
        }
    }

    Component.onCompleted: row.focusLine()
}
