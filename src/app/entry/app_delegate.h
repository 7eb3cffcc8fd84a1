#pragma once

#include "app/entry/launch.h"

#include <QObject>
#include <QSettings>

#include <memory>
#include <optional>

class QQmlEngine;

namespace moxiwell {

class AppSettings;
class DeskPlatform;
class DesktopPanelPlatform;
class FreedesktopNotifications;
class HotKey;
class ICloudRows;
class ICloudTransport;
class KeychainSecrets;
class PanelController;
class QtScheduler;
class Reminders;
class SqliteCloudDatabase;
class Staging;
class StatusItem;
class Store;
class Sync;
class Updater;

// Creates and wires every long-lived service of the interactive program: the store, the
// reminders, the settings (with the account and the calendar controller), the tray item,
// the hot key, the panel controller, the update hook and the sync engine. Lives until the
// process ends; nothing is torn down.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Opens the store (a database that cannot be opened stops the program here).
    AppDelegate(LaunchPlan plan, QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch-time request to open the panel, unless a "--" argument or a login launch
    // says otherwise.
    void willFinishLaunching();
    // Everything that needs the event loop, in its fixed order; last the panel self-check.
    void didFinishLaunching();
    // The program was started again (a second start, or the launcher): open the panel.
    void reopen();

    // A left click toggles the panel; a right click leaves it as it was (the tray shows the
    // menu itself).
    void statusClicked(bool rightClick = false);
    void openPanel();
    void checkUpdates();
    void toggleHover();
    void toggleLogin();
    void hotKeyPressed();

    [[nodiscard]] Store& store() { return *store_; }
    [[nodiscard]] AppSettings& settings() { return *settings_; }
    [[nodiscard]] Staging& staging() { return *staging_; }
    // Created on first use.
    PanelController& panel();
    Sync& sync();

private:
    LaunchPlan plan_;
    QStringList arguments_;
    QSettings defaults_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<FreedesktopNotifications> notifications_;
    std::unique_ptr<Reminders> reminders_;
    std::unique_ptr<KeychainSecrets> secrets_; // the desktop's keychain
    // The private cloud database in the file the user's setting names, and its rows.
    std::unique_ptr<SqliteCloudDatabase> cloudDatabase_;
    std::unique_ptr<ICloudRows> icloudRows_;
    std::unique_ptr<ICloudTransport> icloudTransport_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<Staging> staging_; // the staged-scene values every view is handed
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QtScheduler> scheduler_;
    std::unique_ptr<DesktopPanelPlatform> platform_;
    std::unique_ptr<DeskPlatform> desk_; // the desk widgets' windows (outlives the panel)
    std::unique_ptr<PanelController> panel_;
    std::unique_ptr<Sync> sync_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<HotKey> hotKey_;
    std::unique_ptr<Updater> updater_;
    std::optional<qint64> lastClose_; // when the panel last closed
};

} // namespace moxiwell
