/*
 * Tests two decisions by table: how the arguments and two flags choose the launch mode, and how a
 * tray click acts on a panel that may have just closed. Each row holds inputs and expected
 * results, and its arguments or name go into the failure trace. The functions get what they need
 * as parameters, including the current time, so the rows can use fixed numbers.
 */
#include "app/entry/launch.h"
#include "app/entry/status_click.h"

#include <gtest/gtest.h>

using moxiwell::LaunchPlan;
using Mode = LaunchPlan::Mode;

TEST(LaunchPlan, ArgumentRules)
{
    struct Case {
        QStringList args; // after the program path
        bool dbPath;
        bool login;
        Mode mode;
        QString path;
        bool single;
        bool open;
        // Unset when --panel-check is absent; otherwise true only if the next argument is exactly
        // "world", so a missing value or "World" gives false.
        std::optional<bool> panelCheck;
    };
    // The word after --snapshot or --world-check is taken as its path even if it looks like a
    // flag; without one the launch stays interactive. An argument with two leading dashes keeps
    // the panel closed even when it is unknown, but -v does not. A given database path turns
    // single-instance off.
    const Case cases[] = {
        {{}, false, false, Mode::Interactive, {}, true, true, std::nullopt},
        {{}, true, false, Mode::Interactive, {}, false, true, std::nullopt},
        {{}, false, true, Mode::Interactive, {}, true, false, std::nullopt},
        {{"--snapshot", "/tmp/shots"}, false, false, Mode::Snapshot, "/tmp/shots", true, false, {}},
        {{"x", "--snapshot", "--world-check", "a.png"}, false, false, Mode::Snapshot,
         "--world-check", true, false, {}},
        {{"--snapshot"}, false, false, Mode::Interactive, {}, true, false, std::nullopt},
        {{"--world-check", "w.png"}, true, false, Mode::WorldCheck, "w.png", false, false, {}},
        {{"--world-check"}, false, false, Mode::Interactive, {}, true, false, std::nullopt},
        {{"--snapshot", "--edit-check"}, false, false, Mode::Snapshot, "--edit-check", true,
         false, {}},
        {{"--world-check", "--edit-check"}, false, false, Mode::WorldCheck, "--edit-check", true,
         false, {}},
        {{"--edit-check"}, false, false, Mode::EditCheck, {}, true, false, std::nullopt},
        {{"--panel-check"}, false, false, Mode::Interactive, {}, true, false, false},
        {{"--panel-check", "world"}, false, false, Mode::Interactive, {}, true, false, true},
        {{"--panel-check", "World"}, false, false, Mode::Interactive, {}, true, false, false},
        {{"--verbose"}, false, false, Mode::Interactive, {}, true, false, std::nullopt},
        {{"-v"}, false, false, Mode::Interactive, {}, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const LaunchPlan plan =
            LaunchPlan::decide(QStringList{"/usr/bin/moxiwell"} + c.args, c.dbPath, c.login);
        EXPECT_EQ(plan.mode, c.mode);
        // The path is compared only in the two modes that take one.
        if (c.mode == Mode::Snapshot || c.mode == Mode::WorldCheck) {
            EXPECT_EQ(plan.path, c.path);
        }
        EXPECT_EQ(plan.singleInstance, c.single);
        EXPECT_EQ(plan.openAtLaunch, c.open);
        if (c.mode == Mode::Interactive) {
            EXPECT_EQ(plan.panelCheck, c.panelCheck);
        }
    }
}

TEST(StatusClick, AClickRightAfterAnOutsideCloseLeavesThePanelAsItWas)
{
    using moxiwell::trayClickOpens;
    using moxiwell::trayRightClickReopens;
    struct Case {
        const char* name;
        bool open;
        std::optional<qint64> closedAt;
        qint64 now;
        bool leftOpens;
        bool rightReopens;
    };
    // The limit is 500 ms, inclusive: closed at 9500 with now at 10000 still counts as this click,
    // while 9499 gives 501 and a left click opens. A close time in the future, 10000 - 20000 =
    // -10000, counts as no recent close.
    const Case cases[] = {
        {"open: a left click closes, a right click leaves it", true, std::nullopt, 10'000, false,
         false},
        {"never closed", false, std::nullopt, 10'000, true, false},
        {"closed by this very click", false, 9'800, 10'000, false, true},
        {"closed exactly 0.5 s ago", false, 9'500, 10'000, false, true},
        {"closed a while ago", false, 9'499, 10'000, true, false},
        {"clock went back", false, 20'000, 10'000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trayClickOpens(c.open, c.closedAt, c.now), c.leftOpens);
        EXPECT_EQ(trayRightClickReopens(c.open, c.closedAt, c.now), c.rightReopens);
    }
}
