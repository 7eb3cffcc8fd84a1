/*
 * Turns a picked pill, the objects handed in and the permission answer into what the settings
 * sheet shows. The sheet's model keeps one tab number, set by the first staging or by a pick, and
 * the pill is derived from it. The general tab's model builds its texts when asked and emits a
 * change signal when QML must read them again. Objects held through QPointer may disappear, so
 * they are checked for null before use.
 */
#include "sheets/settings/settings_sheet.h"

#include "app/controls/rebind.h"
#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/window/panel_state.h"
#include "model/store.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <QVersionNumber>

namespace moxiwell {

// Pill and tab numbers differ: pill 1 gives tab 2, while pill 0 or an out-of-range 5 gives tab 0.
int settings_tabs::tabForPill(int pill)
{
    return pill == 1 ? profile : general;
}

int settings_tabs::pillForTab(int tab)
{
    return tab == profile ? 1 : 0;
}

QString notificationSubtitle(std::optional<bool> allowed)
{
    // An empty optional does not equal false, so an unknown answer falls through to the ordinary
    // text. Testing !allowed instead would report it as a refusal.
    if (allowed == false)
        return QStringLiteral("вимкнені: нагадування не прийдуть");
    return QStringLiteral("нагадування про задачі з часом");
}

// SettingsSheetModel

void SettingsSheetModel::setSettings(AppSettings* settings)
{
    if (settings_ == settings)
        return;
    settings_ = settings;
    emit settingsChanged();
}

void SettingsSheetModel::setPanelState(PanelState* state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit panelStateChanged();
}

void SettingsSheetModel::setStaging(Staging* staging)
{
    if (staging_ == staging)
        return;
    staging_ = staging;
    // The start tab is read once. After that, or after a pick made before any staging arrived, a
    // new staging leaves the shown tab alone.
    if (staging_ && !tabTaken_) {
        tabTaken_ = true;
        if (tab_ != staging_->settingsStartTab()) {
            tab_ = staging_->settingsStartTab();
            emit tabChanged();
        }
    }
    emit stagingChanged();
}

QVariantList SettingsSheetModel::options()
{
    return {QVariantMap{{QStringLiteral("title"), QStringLiteral("Загальні")}},
            QVariantMap{{QStringLiteral("title"), QStringLiteral("Профіль")}}};
}

void SettingsSheetModel::pick(int pill)
{
    const int tab = settings_tabs::tabForPill(pill);
    // Set even when the tab stays the same, so that a staging handed in later cannot override the
    // user's pick.
    tabTaken_ = true;
    if (tab == tab_)
        return;
    tab_ = tab;
    emit tabChanged();
}

void SettingsSheetModel::appear()
{
    if (settings_)
        settings_->refreshPermissions();
    if (staging_)
        staging_->setSettingsStartTab(settings_tabs::general);
}

void SettingsSheetModel::close()
{
    if (state_)
        state_->setSheet(std::nullopt);
}

// GeneralTabModel

GeneralTabModel::GeneralTabModel(QObject* parent)
    : QObject(parent), notify_(NotificationSettings::forThisSession())
{
}

void GeneralTabModel::setSettings(AppSettings* settings)
{
    if (!rebind(settings_, settings, this))
        return;
    if (settings_)
        connect(settings_, &AppSettings::notificationsChanged, this,
                &GeneralTabModel::notificationsChanged);
    // The subtitle is derived from the settings, so new settings must announce both.
    emit settingsChanged();
    emit notificationsChanged();
}

QString GeneralTabModel::notificationSubtitle() const
{
    return moxiwell::notificationSubtitle(settings_ ? settings_->notificationsAllowed()
                                                    : std::nullopt);
}

QString GeneralTabModel::hotKeyText()
{
    return QStringLiteral("Ctrl+Alt+T");
}

QString GeneralTabModel::footerText()
{
    // A version of 1.4.2 is shown as 1.4; text that does not parse as a version gives 0.0.
    const QVersionNumber v = QVersionNumber::fromString(QStringLiteral(MOXIWELL_VERSION));
    return QStringLiteral("Moxiwell для Linux · %1.%2").arg(v.majorVersion()).arg(v.minorVersion());
}

void GeneralTabModel::openNotificationSettings()
{
    if (notify_.available() && start)
        start(notify_.call);
}

void GeneralTabModel::showDataFile()
{
    files_.showItem(Store::defaultPath());
}

void GeneralTabModel::quit()
{
    QCoreApplication::quit();
}

void GeneralTabModel::setNotificationSettings(NotificationSettings notify)
{
    notify_ = std::move(notify);
    // One signal covers both the button's enabled state and its tip, which are read from notify_.
    emit desktopChanged();
}

} // namespace moxiwell
