/*
 * Loads the stored preferences, applies the appearance, and keeps the stored values, the palette
 * and the login entry in step with later changes. The constructor first replaces missing services
 * with fallbacks, because the code after it uses them without checking. Setters update the field
 * and the store before they notify anyone, so a listener that reads back sees the new value. The
 * login state is not stored here but read from the autostart entry each time.
 */
#include "app/settings/app_settings.h"

#include "app/theme/palette.h"
#include "calendar/calendarsync.h"
#include "platform/defaults.h"
#include "platform/notifications.h"

#include <QLoggingCategory>
#include <QSettings>

namespace moxiwell {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "moxiwell.settings")

const QString kHoverOpens = QStringLiteral("hoverOpens");
const QString kLightTheme = QStringLiteral("lightTheme");

} // namespace

AppSettings::AppSettings(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
    Q_ASSERT(s_.defaults);
    if (!s_.appearance)
        s_.appearance = Palette::instance();
    beep = [] { qCWarning(lcSettings) << "the login item could not be changed"; };

    launchAtLogin_ = s_.loginItem.isEnabled();
    if (!s_.privateDatabase)
        s_.privateDatabase = &noPrivateDatabase_;
    account_ = new Account(Account::Services{.defaults = s_.defaults, .secrets = s_.secrets}, this);
    calendar_ = new CalendarSync(
        CalendarSync::Services{.defaults = s_.defaults, .secrets = s_.secrets}, this);
    // The fields are filled directly, not through the setters, so loading writes nothing back and
    // emits no signal. A missing key gives hover opening on and the dark appearance.
    hoverOpens_ = storedBool(*s_.defaults, kHoverOpens).value_or(true);
    lightTheme_ = storedBool(*s_.defaults, kLightTheme).value_or(false);
    applyAppearance();
}

AppSettings::~AppSettings() = default;

void AppSettings::setHoverOpens(bool on)
{
    const bool changed = hoverOpens_ != on;
    hoverOpens_ = on;
    s_.defaults->setValue(kHoverOpens, on);
    if (changed)
        emit hoverOpensChanged();
    if (onHoverChange)
        onHoverChange(on);
}

void AppSettings::setLightTheme(bool on)
{
    const bool changed = lightTheme_ != on;
    lightTheme_ = on;
    s_.defaults->setValue(kLightTheme, on);
    // The palette switches before the signal, so handlers of lightThemeChanged already find the
    // new colours.
    applyAppearance();
    if (changed)
        emit lightThemeChanged();
}

void AppSettings::setLaunchAtLogin(bool on)
{
    const bool ok = on ? s_.loginItem.enable() : s_.loginItem.disable();
    if (!ok && beep)
        beep();
    launchAtLogin_ = s_.loginItem.isEnabled();
    emit launchAtLoginChanged();
}

void AppSettings::refreshPermissions()
{
    const bool enabled = s_.loginItem.isEnabled();
    if (enabled != launchAtLogin_) {
        launchAtLogin_ = enabled;
        emit launchAtLoginChanged();
    }
    // Returning here leaves notifications_ empty, so notificationsKnown stays as it was; the
    // missing service below is different, as it counts as a known "not allowed".
    if (s_.arguments.contains(QStringLiteral("--snapshot")))
        return;
    if (!s_.notifications) {
        notifications_ = false;
        emit notificationsChanged();
        return;
    }
    // The answer may come after this object is destroyed; the QPointer is then null and the reply
    // is dropped.
    QPointer<AppSettings> self(this);
    s_.notifications->checkAvailable([self](bool allowed) {
        if (!self)
            return;
        self->notifications_ = allowed;
        emit self->notificationsChanged();
    });
}

void AppSettings::applyAppearance()
{
    s_.appearance->setLight(lightTheme_);
}

} // namespace moxiwell
