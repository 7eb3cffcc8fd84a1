pragma ComponentBehavior: Bound
import QtQuick
import Moxiwell.App.Controls
import Moxiwell.App.Settings
import Moxiwell.App.Theme
import Moxiwell.Sheets.Frame
import Moxiwell.Sheets.Settings

// The settings sheet's profile tab: the account card, the sync row, and, signed in, the
// provider rows, the account row and the delete button; signed out, what an account brings
// and the Google sign-in button. The account's message closes the column. Everything it
// shows and does goes through ProfileTabModel.
Column {
    id: root

    required property AppSettings settings

    spacing: 10

    ProfileTabModel {
        id: profile
        settings: root.settings
    }

    ProfileAccountCard {
        width: parent.width
        model: profile
    }

    SettingRow {
        objectName: "syncRow"
        width: parent.width
        icon: "arrow.triangle.2.circlepath"
        title: "Синхронізація"
        subtitle: profile.syncSubtitle

        Row {
            spacing: 4
            Repeater {
                model: profile.modes
                PillButtonStyle {
                    required property var modelData
                    objectName: "mode_" + modelData.mode
                    text: modelData.title
                    on: modelData.mode === profile.syncMode
                    onClicked: profile.choose(modelData.mode)
                }
            }
        }
    }

    // Signed in.
    Repeater {
        model: profile.signedIn ? profile.providers : []
        ProviderRow {
            width: root.width
            onLink: provider => profile.link(provider)
        }
    }
    SettingRow {
        objectName: "accountRow"
        visible: profile.signedIn
        width: parent.width
        icon: "person.crop.circle"
        title: "Акаунт"
        subtitle: "задачі залишаться на цьому комп'ютері після виходу"
        PillButtonStyle {
            objectName: "signOutButton"
            text: "Вийти"
            onClicked: profile.signOut()
        }
    }
    Text {
        objectName: "deleteAccountButton"
        visible: profile.signedIn
        text: "Видалити акаунт і дані"
        textFormat: Text.PlainText
        font.family: AppPalette.fontFamily
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: AppPalette.danger
        TapHandler {
            onTapped: profile.askDelete()
        }
    }

    // Signed out.
    ProfileFeatureCard {
        visible: !profile.signedIn
        width: parent.width
    }
    GoogleSignInButton {
        visible: !profile.signedIn
        width: parent.width
        onClicked: profile.signInWithGoogle()
    }

    Text {
        objectName: "profileMessage"
        visible: text !== ""
        width: parent.width
        text: profile.message
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: AppPalette.monoFont
        color: AppPalette.secondaryText
    }

    DeleteAccountDialog {
        model: profile
    }
}
