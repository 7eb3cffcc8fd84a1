#pragma once
// The settings sheet's rules and view-models: which tab a pill shows, what the general
// tab's rows say, and the desktop actions behind its buttons.

#include "app/window/staging.h"
#include "app/settings/app_settings.h"
#include "app/window/panel_state.h"
#include "platform/desktop_settings.h"
#include "platform/file_manager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace moxiwell {

// The sheet's tabs: 0 the general tab, 2 the profile tab; any other value shows the general
// tab. The picker's pills are, in order, "Загальні" (tab 0) and "Профіль" (tab 2).
namespace settings_tabs {
constexpr int general = 0;
constexpr int profile = 2;
[[nodiscard]] int tabForPill(int pill);
[[nodiscard]] int pillForTab(int tab);
} // namespace settings_tabs

// The notification row's subtitle: only a definite refusal says reminders will not come;
// an answer not yet known reads like an allowed one.
[[nodiscard]] QString notificationSubtitle(std::optional<bool> allowed);

// The settings sheet: its tab (starting from the staging's settingsStartTab when the sheet
// is built), the picker's options, and what happens when it appears and closes.
class SettingsSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::AppSettings* settings READ settings WRITE setSettings NOTIFY
                   settingsChanged)
    Q_PROPERTY(moxiwell::PanelState* panelState READ panelState WRITE setPanelState NOTIFY
                   panelStateChanged)
    Q_PROPERTY(moxiwell::Staging* staging READ staging WRITE setStaging NOTIFY stagingChanged)
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    Q_PROPERTY(int pill READ pill NOTIFY tabChanged)
    Q_PROPERTY(bool profile READ profile NOTIFY tabChanged)
    Q_PROPERTY(QVariantList options READ options CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] AppSettings* settings() const { return settings_; }
    void setSettings(AppSettings* settings);
    [[nodiscard]] PanelState* panelState() const { return state_; }
    void setPanelState(PanelState* state);
    [[nodiscard]] Staging* staging() const { return staging_; }
    // The first staging handed in gives the first tab.
    void setStaging(Staging* staging);

    [[nodiscard]] int tab() const { return tab_; }
    [[nodiscard]] int pill() const { return settings_tabs::pillForTab(tab_); }
    [[nodiscard]] bool profile() const { return tab_ == settings_tabs::profile; }
    [[nodiscard]] static QVariantList options();

    // A tap on the picker's pill.
    Q_INVOKABLE void pick(int pill);
    // Each time the sheet appears: the login item and the notification permission are read
    // again, and the next settings sheet starts on the general tab.
    Q_INVOKABLE void appear();
    // Closes the sheet.
    Q_INVOKABLE void close();

signals:
    void settingsChanged();
    void panelStateChanged();
    void stagingChanged();
    void tabChanged();

private:
    QPointer<AppSettings> settings_;
    QPointer<PanelState> state_;
    QPointer<Staging> staging_;
    int tab_ = settings_tabs::general;
    bool tabTaken_ = false;
};

// The general tab: the texts of its rows and its buttons' actions. The switches write
// AppSettings directly.
class GeneralTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moxiwell::AppSettings* settings READ settings WRITE setSettings NOTIFY
                   settingsChanged)
    Q_PROPERTY(QString notificationSubtitle READ notificationSubtitle NOTIFY
                   notificationsChanged)
    Q_PROPERTY(bool canOpenNotificationSettings READ canOpenNotificationSettings NOTIFY
                   desktopChanged)
    Q_PROPERTY(QString notificationSettingsTip READ notificationSettingsTip NOTIFY
                   desktopChanged)
    Q_PROPERTY(QString hotKeyText READ hotKeyText CONSTANT)
    Q_PROPERTY(QString footerText READ footerText CONSTANT)

public:
    explicit GeneralTabModel(QObject* parent = nullptr);

    [[nodiscard]] AppSettings* settings() const { return settings_; }
    void setSettings(AppSettings* settings);

    [[nodiscard]] QString notificationSubtitle() const;
    [[nodiscard]] bool canOpenNotificationSettings() const { return notify_.available(); }
    // Why the notification settings cannot be opened from here; empty when they can.
    [[nodiscard]] QString notificationSettingsTip() const { return notify_.whyNot; }
    [[nodiscard]] static QString hotKeyText();
    // "Moxiwell для Linux · " and the program's major and minor version.
    [[nodiscard]] static QString footerText();

    Q_INVOKABLE void openNotificationSettings();
    // Selects the database file (Store::defaultPath, so MOXIWELL_DB_PATH when set) in the
    // file manager.
    Q_INVOKABLE void showDataFile();
    // Ends the program; every change is stored already.
    Q_INVOKABLE void quit();

    // The desktop as the tab sees it (tests replace these; the defaults are this session's).
    void setNotificationSettings(NotificationSettings notify);
    void setFileManager(FileManager files) { files_ = std::move(files); }
    std::function<bool(const ProgramCall&)> start = startProgram;

signals:
    void settingsChanged();
    void notificationsChanged();
    void desktopChanged();

private:
    QPointer<AppSettings> settings_;
    NotificationSettings notify_;
    FileManager files_;
};

} // namespace moxiwell
