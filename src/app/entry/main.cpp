// The program's entry: picks the mode from the command line, keeps one interactive
// instance per user, and starts the application delegate.
#include "app/entry/app_delegate.h"
#include "app/window/desktop_platform.h"
#include "app/entry/edit_menu.h"
#include "app/entry/launch.h"
#include "model/app_log.h"
#include "model/memory.h"
#include "platform/autostart.h"
#include "platform/crash_handler.h"
#include "platform/quit_signals.h"
#include "platform/render_loop.h"
#include "platform/single_instance.h"
#include "app/snapshot/snapshot.h"
#include "app/world_check/world_check.h"
#include "world/world_web.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace moxiwell;

namespace {

QStringList commandLine(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    // A crash, in any thread, writes its signal and backtrace to the log before the end.
    installCrashHandler();
    keepFreedMemoryForReuse();
    const QStringList args = commandLine(argc, argv);
    const LaunchPlan plan = LaunchPlan::decide(args, qEnvironmentVariableIsSet("MOXIWELL_DB_PATH"),
                                               Autostart::isLoginLaunch(args));

    if (plan.mode == LaunchPlan::Mode::Snapshot) {
        // Offscreen, and nothing of the user's is read or written: the store lives in memory,
        // the settings in a throwaway file, and every per-user folder (configuration, caches,
        // data) points into a temporary folder for the length of the run.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            std::fprintf(stderr, "--snapshot: no temporary folder\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QML_DISABLE_DISK_CACHE", "1");
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME"})
            qputenv(name, scratch.filePath(QString::fromLatin1(name)).toLocal8Bit());
        // No session bus either: an address where none listens. Without one, D-Bus would
        // start a bus of its own on the X display and note it in the home folder.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                ("unix:path=" + scratch.filePath(QStringLiteral("no-bus"))).toLocal8Bit());
        QGuiApplication app(argc, argv);
        return snapshot::run(plan.path);
    }
    if (plan.mode == LaunchPlan::Mode::WorldCheck) {
        // On the display, in a window of its own; every per-user folder points into a
        // temporary folder for the length of the run, so nothing of the user's is read or
        // written.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            std::fprintf(stderr, "--world-check: no temporary folder\n");
            return 1;
        }
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                 "XDG_STATE_HOME"})
            qputenv(name, scratch.filePath(QString::fromLatin1(name)).toLocal8Bit());
        prepareDesktopPlatform(false);
        QApplication app(argc, argv);
        chooseRenderLoop();
        prepareWorldWebEngine();
        QApplication::setQuitOnLastWindowClosed(false);
        return world_check::run({.output = plan.path});
    }

    // One interactive instance per user. With MOXIWELL_DB_PATH set the rule is lifted: this
    // process starts either way, and listens for later starts only if no other instance does.
    SingleInstance instance(SingleInstance::defaultDir());
    const bool first = instance.tryLock();
    if (!first && plan.singleInstance) {
        const bool selfCheck = plan.mode == LaunchPlan::Mode::EditCheck || plan.panelCheck;
        if (selfCheck) {
            // A check that did not run must not pass.
            std::puts(plan.panelCheck ? "panel check: not run, another instance of Moxiwell is running"
                                      : "edit check: not run, another instance of Moxiwell is running");
            return 1;
        }
        QCoreApplication app(argc, argv);
        (void)instance.notifyRunning();
        return 0;
    }

    if (plan.mode == LaunchPlan::Mode::EditCheck) {
        // A clipboard of its own: the offscreen platform's lives in this process, so the
        // session's clipboard is never touched.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return editCheck() ? 0 : 1;
    }

    prepareDesktopPlatform(true);
    QApplication app(argc, argv);
    // The user defaults live in ~/.config/Moxiwell/Moxiwell.conf.
    QApplication::setOrganizationName(QStringLiteral("Moxiwell"));
    QApplication::setApplicationName(QStringLiteral("Moxiwell"));
    QApplication::setQuitOnLastWindowClosed(false);
    installEditMenu();
    // A logout (SIGTERM), Control+C (SIGINT) or a closed terminal (SIGHUP) quits the event
    // loop like the tray menu's quit: timers still pending are dropped, and the process ends
    // with status 0.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, [](int signal) {
        qCInfo(appLog).noquote() << QStringLiteral("quit on signal %1").arg(signal);
        QApplication::quit();
    });

    AppDelegate delegate(plan, args);
    if (first) {
        instance.listen();
        QObject::connect(&instance, &SingleInstance::openRequested, &delegate, &AppDelegate::reopen);
    }
    delegate.willFinishLaunching();
    // Windows render in threads of their own only where the OpenGL driver takes it. Chosen,
    // and the web engine's share context made, after launching began: loading the driver
    // (some 80 ms without a graphics card) then runs within the panel's 0.6 s wait instead
    // of before it; the first Qt Quick window is made only in didFinishLaunching.
    chooseRenderLoop();
    prepareWorldWebEngine();
    QTimer::singleShot(0, &delegate, &AppDelegate::didFinishLaunching);
    return app.exec();
}
