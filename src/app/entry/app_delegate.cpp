/*
 * Builds the program's long-lived services and connects them by callbacks and signals. The
 * constructor makes the store, the settings and what they rest on; didFinishLaunching() then adds
 * the tray item, the hot key and the updater and starts the sync. The panel and the sync engine
 * are built by panel() and sync() on their first call, so the other methods reach them through
 * these accessors. Tray clicks, the hot key and reminder clicks all end at the same
 * PanelController, and lastClose_ carries the time of its last closing to the tray click rules.
 */
#include "app/entry/app_delegate.h"

#include "app/controls/dropdown.h"
#include "model/app_log.h"
#include "app/settings/app_settings.h"
#include "app/window/desktop_platform.h"
#include "app/entry/panel_check.h"
#include "app/window/panel_controller.h"
#include "app/settings/reminders.h"
#include "model/scheduler.h"
#include "app/window/staging.h"
#include "panel/root/panel_root.h"
#include "app/entry/status_click.h"
#include "calendar/calendarsync.h"
#include "cloud/icloud/icloud_rows.h"
#include "cloud/icloud/icloud_transport.h"
#include "cloud/sync.h"
#include "model/store.h"
#include "platform/cloud_database/sqlite_cloud_database.h"
#include "platform/defaults.h"
#include "platform/hotkey.h"
#include "platform/notifications.h"
#include "platform/secrets/keychain_secrets.h"
#include "platform/status_item.h"
#include "platform/updater.h"
#include "world/desk/desk_x11.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

namespace moxiwell {

namespace {
constexpr int openAtLaunchDelayMs = 600;
}

// The members are initialised in the order the header declares them, whatever the order written
// here. Reminders needs the notifications, and the cloud rows need the cloud database, so moving
// those declarations would hand out references to objects not yet made.
AppDelegate::AppDelegate(LaunchPlan plan, QStringList arguments, QObject* parent)
    : QObject(parent)
    , plan_(std::move(plan))
    , arguments_(std::move(arguments))
    , store_(std::make_unique<Store>(Store::defaultPath()))
    , notifications_(std::make_unique<FreedesktopNotifications>())
    , reminders_(std::make_unique<Reminders>(*notifications_))
    , secrets_(std::make_unique<KeychainSecrets>())
    , cloudDatabase_(std::make_unique<SqliteCloudDatabase>([this] {
        // Read when the database asks for it, not while this constructor runs.
        return storedString(defaults_, SqliteCloudDatabase::settingKey).value_or(QString());
    }))
    , icloudRows_(std::make_unique<ICloudRows>(*cloudDatabase_))
{
    // AppSettings gets plain pointers to objects owned here. They are declared before settings_ in
    // the header, so they are destroyed after it.
    AppSettings::Services services;
    services.defaults = &defaults_;
    services.notifications = notifications_.get();
    services.secrets = secrets_.get();
    services.privateDatabase = icloudRows_.get();
    services.arguments = arguments_;
    settings_ = std::make_unique<AppSettings>(std::move(services));
    settings_->beep = [] { QApplication::beep(); };
    staging_ = std::make_unique<Staging>();
}

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
AppDelegate::~AppDelegate() = default;

void AppDelegate::willFinishLaunching()
{
    if (!plan_.openAtLaunch)
        return;
    // The panel is first asked for inside the callback, so this delay also puts off building it
    // unless something else needs it sooner. With `this` as context, the timer does nothing once
    // the delegate is gone.
    QTimer::singleShot(openAtLaunchDelayMs, this, [this] { panel().openRequested(); });
}

void AppDelegate::reopen()
{
    panel().openRequested();
}

void AppDelegate::didFinishLaunching()
{
    // 1. The tray item; the menu is read afresh each time it opens.
    QPointer<AppDelegate> self(this);
    // Each action that uses the delegate checks the guarded pointer first, so a late click does
    // nothing. The state functions ask the settings each time instead of keeping a copy.
    QList<StatusMenuEntry> entries{
        {QStringLiteral("Відкрити Moxiwell   Ctrl+Alt+T"), [self] { if (self) self->openPanel(); }, {}},
        {},
        {QStringLiteral("Відкривати наведенням на центр верхнього краю екрана"), [self] { if (self) self->toggleHover(); },
         [self] { return self && self->settings_->hoverOpens(); }},
        {QStringLiteral("Запускати при вході"), [self] { if (self) self->toggleLogin(); },
         [self] { return self && self->settings_->launchAtLogin(); }},
        {QStringLiteral("Перевірити оновлення…"), [self] { if (self) self->checkUpdates(); }, {}},
        {},
        {QStringLiteral("Вийти"), [] { QApplication::quit(); }, {}},
    };
    statusItem_ = std::make_unique<StatusItem>(QIcon(QStringLiteral(":/moxiwell/moxiwell.svg")),
                                               QStringLiteral("Moxiwell"), std::move(entries));
    connect(statusItem_.get(), &StatusItem::clicked, this, &AppDelegate::statusClicked);

    // 2–7. Reminders follow every store change; a click on one opens the panel.
    Reminders* reminders = reminders_.get();
    store_->onChange = [reminders](const QList<TaskItem>& tasks) { reminders->reschedule(tasks); };
    reminders_->onOpen = [self] {
        if (self)
            self->panel().show();
    };
    // onChange reports later changes only, so the tasks already in the store are scheduled once by
    // hand.
    const QList<TaskItem> tasks = store_->tasks();
    reminders_->requestPermission();
    reminders_->reschedule(tasks);

    // 8. Control+Alt+T: the physical T key, whatever the layout.
    hotKey_ = std::make_unique<HotKey>(HotKey::defaultKeyName, HotKey::defaultModifiers, [self] {
        if (self)
            self->hotKeyPressed();
    });
    // Status 0 means the key was registered. The same function reports the first attempt and each
    // later regrab.
    const auto reportGrab = [](int status) {
        if (status == 0)
            qCInfo(appLog).noquote() << QStringLiteral("hotkey registered");
        else
            qCWarning(appLog).noquote() << QStringLiteral("hotkey not registered: %1").arg(status);
    };
    reportGrab(hotKey_->registerKey());
    connect(hotKey_.get(), &HotKey::regrabbed, this, reportGrab);

    // 9–10. Hover opening follows the setting.
    settings_->onHoverChange = [self](bool on) {
        if (self)
            self->panel().setHoverEnabled(on);
    };
    // Applies the stored setting once, as the callback above covers only changes. This call to
    // panel() also guarantees that platform_ exists: the connect below reads it directly and would
    // get null if it came first.
    panel().setHoverEnabled(settings_->hoverOpens());
    // Reminders that fell due while the machine slept are shown once it wakes.
    connect(platform_.get(), &PanelPlatform::woke, reminders_.get(), &Reminders::wake);

    // 11. Pinned desk widgets come back.
    panel().desk().restore();

    // 12. The update hook.
    updater_ = std::make_unique<Updater>();
    updater_->start();

    // 13–14. Sync and the calendar.
    sync().start();
    settings_->calendar().attach(*store_, arguments_);

    // 15. The panel self-check, last.
    if (plan_.panelCheck) {
        // scheduler_ is filled by panel(), which has already run above, so dereferencing it here
        // does not depend on the order in which the arguments are evaluated.
        runPanelCheck(panel(), *scheduler_, *plan_.panelCheck,
                      [](int status) { QApplication::exit(status); });
    }
}

PanelController& AppDelegate::panel()
{
    // The engine, the scheduler and the platform come first because the controller takes
    // references to them. The desk and world are attached after that, through the finished
    // controller. Later calls return the same object.
    if (!panel_) {
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml")); // Qt 6.4 does not add it
        scheduler_ = std::make_unique<QtScheduler>();
        platform_ = std::make_unique<DesktopPanelPlatform>(
            *engine_, PanelViews{.root = panelRootUrl(),
                                 .store = store_.get(),
                                 .settings = settings_.get(),
                                 .staging = staging_.get()});
        // Presses on the desktop and in other programs close an open dropdown too.
        Dropdown::shared().setDesktop(platform_.get());
        Store* store = store_.get();
        panel_ = std::make_unique<PanelController>(
            *platform_, *scheduler_, [store] { store->reload(nowMs()); }, store);
        // Desk widgets as windows on the desktop, their pins in the user defaults.
        desk_ = std::make_unique<X11Desk>(*engine_, store);
        panel_->desk().attach(desk_.get(), &defaults_);
        // The world's page in the web engine's plugin, loaded when the world first opens; its
        // settings in the user defaults.
        panel_->world().setWebFactory(worldWebPlugin());
        panel_->world().setDefaults(&defaults_);
        PanelState* state = &panel_->state();
        // The signal comes for opening and closing alike; only a closing sets the time. Until the
        // first one lastClose_ stays empty.
        connect(state, &PanelState::isOpenChanged, this, [this, state] {
            if (!state->isOpen())
                lastClose_ = nowMs();
        });
    }
    return *panel_;
}

Sync& AppDelegate::sync()
{
    if (!sync_) {
        // The transport must exist before the options take its plain pointer. It is a member,
        // declared before sync_, so it outlives the engine that uses it.
        icloudTransport_ = std::make_unique<ICloudTransport>(*store_, *icloudRows_);
        Sync::Options options;
        options.icloud = icloudTransport_.get();
        sync_ = std::make_unique<Sync>(*store_, settings_->account(), options);
    }
    return *sync_;
}

void AppDelegate::statusClicked(bool rightClick)
{
    qCInfo(appLog).noquote() << QStringLiteral("leaf clicked");
    PanelController& p = panel();
    if (rightClick) {
        // The menu opens; the panel stays as it was before the press.
        if (trayRightClickReopens(p.state().isOpen(), lastClose_, nowMs()))
            p.show();
        return;
    }
    // The decision takes the time of the last closing as well as the current state, unlike the hot
    // key, which looks at the state alone.
    if (trayClickOpens(p.state().isOpen(), lastClose_, nowMs()))
        p.show();
    else
        p.hide();
}

void AppDelegate::openPanel()
{
    panel().show();
}

void AppDelegate::checkUpdates()
{
    // A check asked for before launching has finished makes and starts the updater itself.
    if (!updater_) {
        updater_ = std::make_unique<Updater>();
        updater_->start();
    }
    updater_->checkForUpdates();
}

void AppDelegate::toggleHover()
{
    // Only the setting is written here; the panel is switched by the onHoverChange callback.
    settings_->setHoverOpens(!settings_->hoverOpens());
}

void AppDelegate::toggleLogin()
{
    settings_->setLaunchAtLogin(!settings_->launchAtLogin());
}

void AppDelegate::hotKeyPressed()
{
    qCInfo(appLog).noquote() << QStringLiteral("hotkey");
    PanelController& p = panel();
    if (p.state().isOpen())
        p.hide();
    else
        p.show();
}

} // namespace moxiwell
