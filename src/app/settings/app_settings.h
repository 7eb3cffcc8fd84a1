#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include "cloud/account/account.h"
#include "cloud/account/private_database.h"
#include "platform/autostart.h"

class QSettings;

namespace moxiwell {

class CalendarSync;
class NotificationService;
class Palette;
class Secrets;

// The user's application-level settings: hover opening, light or dark appearance, launch at
// login and whether notifications can be shown. Keeps the first two in the user defaults,
// drives the palette's appearance, and owns the account and the calendar controller.
// Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppSettings is created by the application")
    Q_PROPERTY(bool hoverOpens READ hoverOpens WRITE setHoverOpens NOTIFY hoverOpensChanged)
    Q_PROPERTY(bool lightTheme READ lightTheme WRITE setLightTheme NOTIFY lightThemeChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin
                   NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool notificationsKnown READ notificationsKnown NOTIFY notificationsChanged)
    Q_PROPERTY(bool notificationsAllowed READ notificationsAllowedOrFalse
                   NOTIFY notificationsChanged)

public:
    // What the settings work with; all of it must outlive the settings.
    struct Services {
        QSettings* defaults = nullptr;                 // the user defaults
        Autostart loginItem = Autostart::forThisProgram();
        NotificationService* notifications = nullptr;  // may be null: never allowed
        Palette* appearance = nullptr;                 // null: the process-wide palette
        QStringList arguments{};                       // the command line
        Secrets* secrets = nullptr;                    // the keychain; null: nothing is kept
        PrivateDatabaseStatus* privateDatabase = nullptr; // null: none is set up
    };

    explicit AppSettings(Services services, QObject* parent = nullptr);
    ~AppSettings() override;

    [[nodiscard]] bool hoverOpens() const { return hoverOpens_; }
    // Every assignment stores the value and calls onHoverChange, also when it is unchanged.
    void setHoverOpens(bool on);

    [[nodiscard]] bool lightTheme() const { return lightTheme_; }
    // Every assignment stores the value and applies the appearance.
    void setLightTheme(bool on);

    [[nodiscard]] bool launchAtLogin() const { return launchAtLogin_; }
    // Writes or removes the autostart entry; on failure beeps. Either way launchAtLogin
    // ends as the entry's real state (and its change signal fires so a switch re-reads it).
    void setLaunchAtLogin(bool on);

    [[nodiscard]] std::optional<bool> notificationsAllowed() const { return notifications_; }
    [[nodiscard]] bool notificationsKnown() const { return notifications_.has_value(); }
    [[nodiscard]] bool notificationsAllowedOrFalse() const { return notifications_.value_or(false); }

    // Re-reads launchAtLogin now and notificationsAllowed once the notification service
    // answers (never in the screenshot mode).
    Q_INVOKABLE void refreshPermissions();

    // Called with the new hoverOpens after each assignment; the application installs it.
    std::function<void(bool)> onHoverChange;
    // Played when the login item cannot be changed; the application installs its beep.
    std::function<void()> beep;

    [[nodiscard]] Account& account() { return *account_; }
    // What the profile asks before it switches to the private database.
    [[nodiscard]] PrivateDatabaseStatus& privateDatabase() { return *s_.privateDatabase; }
    [[nodiscard]] CalendarSync& calendar() { return *calendar_; }
    // The user defaults the settings were made over.
    [[nodiscard]] QSettings& defaults() { return *s_.defaults; }

signals:
    void hoverOpensChanged();
    void lightThemeChanged();
    void launchAtLoginChanged();
    void notificationsChanged();

private:
    void applyAppearance();

    Services s_;
    bool hoverOpens_ = true;
    bool lightTheme_ = false;
    bool launchAtLogin_ = false;
    std::optional<bool> notifications_;
    NoPrivateDatabase noPrivateDatabase_;
    Account* account_ = nullptr;
    CalendarSync* calendar_ = nullptr;
};

} // namespace moxiwell
