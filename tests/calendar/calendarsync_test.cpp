// The controller: settings, the calendars on offer, the export calendar, the chain, Google's
// connection, and the triggers.
#include "calendar/sync_fixture.h"

#include "model/capture.h"
#include "support/gate.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace moxiwell::test {
namespace {

using Sources = QList<CalendarSource>;

// Settings are read when the controller is built, so enabled() holds before attach(). Running
// needs a store as well: sync() before attach() does nothing, and attach() with --snapshot among
// the arguments leaves store() null.
TEST_F(SyncTest, ReadsItsSettingsAndRunsNothingBeforeAttachOrInTheScreenshotMode)
{
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"A"});
    local.calendars = {localSource("A")};
    local.incoming["A"] = {CalendarEvent{"calE", "Подія", now() + 3'600'000, 1}};
    CalendarSync& c = make();
    EXPECT_TRUE(c.enabled());
    c.sync();
    // The zero pendingCount below also rules out a refresh timer: in this mode attach() schedules
    // nothing, rather than scheduling work that would later find no store.
    c.attach(*store, {"moxiwell", "--snapshot", "/tmp/x"});
    settle();
    EXPECT_EQ(c.store(), nullptr);
    EXPECT_TRUE(c.sources().isEmpty());
    EXPECT_EQ(local.incomingReads, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// An empty selection is filled when import is switched on, not at attach. The fill takes local and
// Google calendars alike, is written to the settings, and the import that follows already uses it,
// which is why calE arrives in the same step.
TEST_F(SyncTest, ImportOnWithAnEmptySelectionSelectsTheSuggestedCalendars)
{
    connectAccount();
    listGoogle({"work"});
    local.calendars = {localSource("A"), localSource("B", false)};
    local.incoming["A"] = {CalendarEvent{"calE", "Подія", now() + 3'600'000, 1}};
    CalendarSync& c = attached();
    EXPECT_EQ(local.incomingReads, 0) << "both switches off: nothing runs";
    // A, B and g:work: attach lists the calendars even with both switches off, and only the import
    // waits for a switch.
    ASSERT_EQ(c.sources().size(), 3);

    c.setEnabled(true);
    settle();
    // B is on offer but was made with false as its second argument, which keeps it out of the
    // suggested set.
    EXPECT_EQ(c.selected(), (QSet<QString>{"A", "g:work"}));
    EXPECT_EQ(defaults->value("calendarIds").toStringList(), (QStringList{"A", "g:work"}));
    EXPECT_TRUE(defaults->value("calendarImport").toBool());
    EXPECT_TRUE(store->task("calE").has_value());
    EXPECT_TRUE(c.lastRun().has_value());

    // A selection that holds something is left as it is.
    c.setSelected({"B"});
    // Import is already on here, so this also covers switching on twice: only an empty selection
    // is filled, and B stays although it was never suggested.
    c.setEnabled(true);
    settle();
    EXPECT_EQ(c.selected(), QSet<QString>{"B"});
}

// Switching import on while access is undecided asks once and goes on with the answer. Granted
// access lists the calendars and fills the selection in the same step; refused access leaves both
// empty.
TEST_F(SyncTest, ImportOnAsksForAccessFirst)
{
    for (const char* granted : {"full", "denied"}) {
        SCOPED_TRACE(granted);
        local.reset();
        local.status = "notDetermined";
        local.statusAfterRequest = granted;
        local.calendars = {localSource("A")};
        defaults->clear();
        CalendarSync& c = attached();
        EXPECT_EQ(c.status(), "notDetermined");
        c.setEnabled(true);
        settle();
        EXPECT_EQ(local.accessRequests, 1);
        EXPECT_EQ(c.status(), granted);
        const bool full = QString(granted) == "full";
        EXPECT_EQ(c.sources().size(), full ? 1 : 0);
        EXPECT_EQ(c.selected(), full ? QSet<QString>{"A"} : QSet<QString>{});
        settle();
        // The controller goes before the next pass resets the local calendars and clears the
        // settings, so the next attached() starts from the new state and not from this pass's
        // selection.
        sync.reset();
    }
}

// Switching export on checks the stored target against the calendars on offer. A writable target
// is kept; otherwise the default writable calendar is taken, or the first writable one when there
// is no default. The target is cleared only when calendars are listed and none can be written.
TEST_F(SyncTest, ExportOnChoosesAWritableTargetWhenTheSetOneIsNot)
{
    struct Case {
        const char* name;
        Sources calendars;
        const char* status;
        std::optional<QString> target;
        std::optional<QString> expected;
    };
    const QList<Case> cases{
        {"missing: the default", {localSource("A"), localSource("B", true, true, true)}, "full",
         QString("gone"), QString("B")},
        {"read-only: the first writable", {localSource("ro", true, false), localSource("A")},
         "full", QString("ro"), QString("A")},
        {"none set", {localSource("A")}, "full", std::nullopt, QString("A")},
        {"valid: kept", {localSource("A"), localSource("B", true, true, true)}, "full",
         QString("A"), QString("A")},
        {"nothing writable: none", {localSource("ro", true, false)}, "full", QString("ro"),
         std::nullopt},
        {"nothing on offer: kept", {localSource("A")}, "denied", QString("gone"), QString("gone")},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        local.reset();
        local.calendars = t.calendars;
        local.status = t.status;
        // A request for access gives the same answer as before, so the row's status holds for the
        // whole pass.
        local.statusAfterRequest = t.status;
        defaults->clear();
        if (t.target)
            defaults->setValue("calendarTarget", *t.target);
        CalendarSync& c = attached();
        c.setExporting(true);
        settle();
        EXPECT_EQ(c.target(), t.expected);
        // An absent target is an absent key, not an empty string: for the row with only a
        // read-only calendar the stored "ro" must be removed.
        EXPECT_EQ(defaults->contains("calendarTarget"), t.expected.has_value());
        sync.reset();
    }
}

// A listing of the local calendars that fails is not "no calendars": the user's local export
// calendar stays, even while Google offers calendars of its own.
TEST_F(SyncTest, AFailedListingLeavesALocalTargetAlone)
{
    connectAccount();
    const QString task = dueTask("Звіт");
    // With true, attach lists A and B and only the later listing fails; with false, the controller
    // never gets a local listing. The target must survive both, since neither tells whether A
    // still exists.
    for (const bool listedBefore : {true, false}) {
        SCOPED_TRACE(listedBefore);
        local.reset();
        local.calendars = {localSource("A"), localSource("B", true, true, true)};
        local.listFails = !listedBefore;
        defaults->clear();
        defaults->setValue("calendarTarget", "A");
        listGoogle({"work"});
        CalendarSync& c = attached();
        // From here both passes fail alike. Switching export on is the moment a target that is not
        // on offer would be replaced, and g:work is there to replace it.
        local.listFails = true;
        c.setExporting(true);
        settle();
        EXPECT_EQ(c.target(), QString("A"));
        EXPECT_EQ(defaults->value("calendarTarget").toString(), "A");
        // Three are A, B and g:work, the local two kept from the listing at attach. One is g:work
        // alone, as no local listing ever worked.
        EXPECT_EQ(c.sources().size(), listedBefore ? 3 : 1) << "the last listed calendars stay";
        EXPECT_EQ(local.ownTaskIds("A"), QStringList{task}) << "the export still goes there";
        EXPECT_EQ(googleExported("work"), 0);
        sync.reset();
    }
}

// Changing the target while export is on removes the events from the old calendar and writes them
// to the new one. Switching export off removes them too but keeps the choice, so the target and
// the switch are independent settings.
TEST_F(SyncTest, TheExportCalendarMovesThroughTheChain)
{
    local.calendars = {localSource("A"), localSource("B")};
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "A");
    const QString task = dueTask("Звіт");
    CalendarSync& c = attached();
    EXPECT_EQ(local.ownTaskIds("A"), QStringList{task});

    // Taken after attach, whose own export has already read the calendar, so the count below shows
    // only what setTarget causes.
    const int reads = local.ownReads;
    c.setTarget("A");
    settle();
    EXPECT_EQ(local.ownReads, reads) << "the same calendar enqueues nothing";

    c.setTarget("B");
    settle();
    EXPECT_TRUE(local.ownTaskIds("A").isEmpty());
    EXPECT_EQ(local.ownTaskIds("B"), QStringList{task});
    EXPECT_EQ(defaults->value("calendarTarget").toString(), "B");

    // Export off: the events leave the calendar, which stays chosen.
    c.setExporting(false);
    settle();
    EXPECT_TRUE(local.ownTaskIds("B").isEmpty());
    EXPECT_EQ(c.target(), QString("B"));
    EXPECT_FALSE(defaults->value("calendarExport").toBool());

    // Picked while export is off: stored, nothing exported.
    c.setTarget("A");
    settle();
    EXPECT_EQ(c.target(), QString("A"));
    EXPECT_TRUE(local.ownTaskIds("A").isEmpty());
}

// The second pick is queued too, because the first has not run yet. Whether there is anything to
// move must therefore be decided when the operation runs, not when it is queued.
TEST_F(SyncTest, TwoPicksOfOneCalendarWhileTheChainIsBusyMoveTheExportOnce)
{
    local.calendars = {localSource("A"), localSource("B")};
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "A");
    const QString task = dueTask("Звіт");
    CalendarSync& c = attached();
    ASSERT_EQ(local.ownTaskIds("A"), QStringList{task});

    // The chain waits on an earlier operation while the user picks B twice.
    Gate gate;
    // Holds the chain until gate.open(). The operation refers to the local gate, so the chain has
    // to be settled before the test returns.
    c.enqueue([&gate]() -> QCoro::Task<> { co_await gate.wait(); });
    c.setTarget("B");
    c.setTarget("B");
    // The waiting operation and the two picks.
    EXPECT_EQ(c.chainLength(), 3);
    // Read while the gate is shut, so the writes made at attach are left out. The first pick then
    // adds two, one for each calendar; a second pick that moved the export again would add more.
    const int applies = local.applies;
    gate.open();
    settle();
    EXPECT_TRUE(local.ownTaskIds("A").isEmpty());
    EXPECT_EQ(local.ownTaskIds("B"), QStringList{task});
    EXPECT_EQ(local.applies - applies, 2) << "A cleared and B written, B not rewritten";
}

// Operations run one after another, and an exception ends only its own. It is logged with its
// text, and the next one still runs.
TEST_F(SyncTest, AnOperationThatThrowsDoesNotStopTheChain)
{
    CalendarSync& c = attached();
    LogCapture log;
    int ran = 0;
    // The unreachable co_return makes the lambda a coroutine. Without it the exception would leave
    // the plain call itself instead of being carried by the returned task to whoever awaits it.
    c.enqueue([]() -> QCoro::Task<> { throw std::runtime_error("boom"); co_return; });
    c.enqueue([&ran]() -> QCoro::Task<> { ++ran; co_return; });
    settle();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log.count("calendar operation failed: boom"), 1);
}

// A run that fails on the computer's calendars says so in its message until a run of its kind
// works, and a sync whose import failed does not move lastRun.
TEST_F(SyncTest, AFailedRunOnTheComputersCalendarsIsPublishedUntilOneWorks)
{
    local.calendars = {localSource("A")};
    local.incoming["A"] = {CalendarEvent{"calE", "Подія", now() + 3'600'000, 1}};
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"A"});
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "A");
    dueTask("Звіт");
    CalendarSync& c = attached();
    ASSERT_EQ(c.lastRun(), now());
    ASSERT_EQ(c.importMessage(), std::nullopt);
    ASSERT_EQ(c.exportMessage(), std::nullopt);

    // Held as optionals so that a row can state "no message" as {} and be compared directly with
    // what the controller returns.
    const std::optional<QString> unread = CalendarSync::localReadFailedMessage;
    const std::optional<QString> unwritten = CalendarSync::localWriteFailedMessage;
    struct Case {
        const char* name;
        bool incomingFails, ownFails, applyFails;
        std::optional<QString> importMessage, exportMessage;
    };
    // The rows run in order on one controller, so each also checks that the row before is cleared.
    // The second row must drop the import message of the first while it sets the export message,
    // and the last must drop both.
    for (const Case& t : {Case{"the events unreadable", true, false, false, unread, {}},
                          Case{"the export calendar unreadable", false, true, false, {}, unread},
                          Case{"the export calendar unwritable", false, false, true, {}, unwritten},
                          Case{"nothing readable", true, true, false, unread, unread},
                          Case{"all of it working", false, false, false, {}, {}}}) {
        SCOPED_TRACE(t.name);
        local.incomingFails = t.incomingFails;
        local.ownFails = t.ownFails;
        local.applyFails = t.applyFails;
        dueTask(t.name); // the export has something to write
        // Moves the clock so that an updated lastRun differs from the old one. 1000 ms is below
        // the 2000 ms wait after an edit, which the next row's task starts again, so the export
        // comes from sync() alone.
        scheduler.advance(1000);
        const std::optional<qint64> before = c.lastRun();
        c.sync();
        settle();
        EXPECT_EQ(c.importMessage(), t.importMessage);
        EXPECT_EQ(c.exportMessage(), t.exportMessage);
        // Only the import decides: in the rows where just the export fails, lastRun still moves to
        // now().
        EXPECT_EQ(c.lastRun(), t.importMessage ? before : now());
    }
}

// Cancelling is the user's choice and gives no message; a failed token exchange gives one and a
// log line. Neither touches the selection.
TEST_F(SyncTest, ACancelledOrFailedConnectionChangesNothingButTheMessage)
{
    local.calendars = {localSource("A")};
    defaults->setValue("calendarIds", QStringList{"A"});
    CalendarSync& c = attached();

    browse = false; // the user never finishes in the browser
    c.connectGoogle();
    // The sign-in must have reached the browser before it is cancelled, or the cancel would not
    // meet a connection under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    signIn.cancel();
    settle();
    EXPECT_EQ(c.message(), std::nullopt);
    EXPECT_EQ(c.selected(), QSet<QString>{"A"});

    browse = true;
    fake.failNext("/token", FakeGoogle::Reply{500, R"({"error":"server_error"})"});
    LogCapture log;
    c.connectGoogle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.message().has_value(); }, 5000));
    EXPECT_EQ(c.message(), CalendarSync::connectFailedMessage);
    EXPECT_EQ(log.lines().filter("google calendar connect failed: ").size(), 1);
    EXPECT_EQ(c.selected(), QSet<QString>{"A"});

    // A connection that works clears the message and selects Google's suggested calendars.
    listGoogle({"work"});
    c.connectGoogle();
    // Nothing is waited for between the two calls, so the message must be gone when
    // connectGoogle() returns, not only once the connection has succeeded.
    EXPECT_EQ(c.message(), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.selected().size() == 2; }, 5000));
    EXPECT_EQ(c.selected(), (QSet<QString>{"A", "g:work"}));
    EXPECT_EQ(c.googleSources().size(), 1);
}

// Disconnecting drops Google's calendars from the selection, the published list and the stored
// list. The target is cleared only if it was Google's, after its events are removed; a local
// target keeps its events. The export switch stays on in both cases.
TEST_F(SyncTest, DisconnectingGoogle)
{
    for (const char* target : {"A", "g:work"}) {
        SCOPED_TRACE(target);
        // Connected anew in each pass, since the pass before ended disconnected.
        connectAccount();
        listGoogle({"work"});
        local.reset();
        local.calendars = {localSource("A")};
        defaults->clear();
        defaults->setValue("calendarExport", true);
        defaults->setValue("calendarTarget", target);
        defaults->setValue("calendarIds", QStringList{"A", "g:work"});
        dueTask("Звіт");
        CalendarSync& c = attached();
        const bool google = QString(target) == "g:work";
        // Proves the export is in the target calendar and only there. Without this the later check
        // for zero Google events could pass with nothing ever written.
        ASSERT_EQ(googleExported("work") > 0, google);
        ASSERT_EQ(!local.ownTaskIds("A").isEmpty(), !google);

        c.disconnectGoogle();
        settle();
        EXPECT_EQ(c.google().state(), GoogleCalendar::State::Disconnected);
        EXPECT_EQ(c.selected(), QSet<QString>{"A"});
        EXPECT_TRUE(c.googleSources().isEmpty());
        EXPECT_EQ(sourcesFromJson(defaults->value("googleCalendars").toByteArray()), Sources{});
        EXPECT_TRUE(c.exporting());
        if (google) {
            EXPECT_EQ(googleExported("work"), 0) << "its events are removed";
            EXPECT_EQ(c.target(), std::nullopt);
            EXPECT_FALSE(defaults->contains("calendarTarget"));
        } else {
            EXPECT_EQ(c.target(), QString("A"));
            EXPECT_FALSE(local.ownTaskIds("A").isEmpty());
        }
        sync.reset();
    }
}

// Each edit restarts the 2000 ms wait. The edits fall at 0, 1999, 3998, 5997 and 7996 ms, so the
// loop ends at 9995 ms, one short of 7996 + 2000.
TEST_F(SyncTest, ABurstOfEditsGivesOneExport)
{
    local.calendars = {localSource("A")};
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "A");
    attached();
    local.ownReads = 0;
    for (int i = 0; i < 5; ++i) {
        dueTask(QString("t%1").arg(i));
        scheduler.advance(1999);
    }
    // Lets an export that started too early finish, so that it would show in the count.
    settle();
    EXPECT_EQ(local.ownReads, 0) << "2 s after the last edit, not before";
    scheduler.advance(1);
    settle();
    EXPECT_EQ(local.ownReads, 1);
    EXPECT_EQ(local.ownTaskIds("A").size(), 5);
}

// A running export may have read the tasks before an edit came, so the edit needs another run. One
// queued run is enough for any number of edits, because it reads the tasks when it starts.
TEST_F(SyncTest, AnEditDuringARunGivesExactlyOneMore)
{
    connectAccount();
    listGoogle({"work"});
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarTarget", "g:work");
    CalendarSync& c = attached();
    const int before = googleReads("work");

    // The run waits for Google while the edits arrive (no event is processed in between).
    dueTask("a");
    scheduler.advance(2000);
    EXPECT_EQ(c.chainLength(), 1);
    // The run has begun, so it no longer counts as queued. If it did, the edits below would be
    // taken as covered by it and lost.
    EXPECT_FALSE(c.exportQueued());
    // Each pass goes the full 2000 ms, so the wait ends three times; the second and third find an
    // export already queued and add none.
    for (const char* title : {"b", "c", "d"}) {
        dueTask(title);
        scheduler.advance(2000);
    }
    EXPECT_TRUE(c.exportQueued());
    // The run waiting for Google and the one queued behind it.
    EXPECT_EQ(c.chainLength(), 2);
    settle();
    EXPECT_EQ(googleReads("work") - before, 2);
    EXPECT_EQ(googleExported("work"), 4);
}

// Triggers that come during an import are folded into one repeat: eleven calls to sync() give two
// reads of the calendar.
TEST_F(SyncTest, TenImportTriggersDuringARunGiveOneRepeat)
{
    connectAccount();
    listGoogle({"work"});
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"g:work"});
    CalendarSync& c = attached();
    const int before = googleReads("work");
    c.sync();
    // True as soon as sync() returns, before any event is processed, so the ten calls below are
    // sure to meet a run under way.
    ASSERT_TRUE(c.importing());
    for (int i = 0; i < 10; ++i)
        c.sync();
    settle();
    EXPECT_EQ(googleReads("work") - before, 2);
}

// Each trigger syncs once, on one listing of the local calendars: a trigger that refreshed
// the sources itself (a changed Google list, a change of the local calendars, a switch
// turned on) does not list them again for its sync.
TEST_F(SyncTest, TheTriggersSyncOnOneListing)
{
    connectAccount();
    listGoogle({"work"});
    local.calendars = {localSource("A")};
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"A"});
    CalendarSync& c = attached();
    listGoogle({"work", "home"});
    // One millisecond short of the refresh, so the new Google list is not seen yet. The first case
    // then advances the last millisecond.
    scheduler.advance(CalendarSync::refreshIntervalMs - 1);
    settle();
    EXPECT_EQ(c.googleSources().size(), 1);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> trigger;
    };
    // The cases share one controller and build on each other: the Google list found by the first
    // is the unchanged list of the second, and B stays for the later ones.
    const Case cases[] = {
        {"the timer, Google's list changed", [] {}, [&] { scheduler.advance(1); }},
        {"the timer again, the list unchanged", [] {},
         [&] { scheduler.advance(CalendarSync::refreshIntervalMs); }},
        {"the local calendars changed", [&] { local.calendars.append(localSource("B")); },
         [&] { emit local.changed(); }},
        {"import switched on", [] {}, [&] { c.setEnabled(true); }},
        {"import switched on with nothing selected", [&] { c.setSelected({}); },
         [&] { c.setEnabled(true); }},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        t.arrange();
        settle();
        // Counted after arrange() has settled, so work caused by the preparation, such as emptying
        // the selection, is not charged to the trigger.
        const int reads = local.incomingReads;
        const int listings = local.listings;
        t.trigger();
        settle();
        EXPECT_EQ(local.incomingReads - reads, 1) << "one sync";
        EXPECT_EQ(local.listings - listings, 1) << "one listing";
    }
    EXPECT_EQ(c.googleSources().size(), 2);
    EXPECT_EQ(c.sources().size(), 4);
    // The last case emptied the selection, so switching import on chose the suggested calendars
    // again, now with B and g:home, which appeared during the test.
    EXPECT_EQ(c.selected(), (QSet<QString>{"A", "B", "g:work", "g:home"}));
}

// While the keychain has not told whether Google is connected, nothing is decided about it.
TEST_F(SyncTest, AnUnknownGoogleStateKeepsTheTargetAndSkipsGoogle)
{
    connectAccount();
    listGoogle({"work"});
    fake.putEvent("work", QJsonObject{{"id", "e1"}, {"summary", "Google"},
                                      {"start", QJsonObject{{"date", "2030-01-01"}}},
                                      {"end", QJsonObject{{"date", "2030-01-02"}}}});
    local.calendars = {localSource("A")};
    local.incoming["A"] = {CalendarEvent{"calL", "Local", now() + 3'600'000, 1}};
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarExport", true);
    defaults->setValue("calendarIds", QStringList{"A", "g:work"});
    defaults->setValue("calendarTarget", "g:work");
    // The Google list as an earlier run would have stored it, with g:work writable.
    defaults->setValue("googleCalendars", sourcesToJson({CalendarSource{
                                              "g:work", "work", "", "#4285F4", true, true, true}}));
    dueTask("Звіт");
    // Connecting has already made requests, so the later check compares with this number and not
    // with zero.
    const std::size_t requests = fake.requests().size();

    secrets.readsFail = true; // a locked keyring
    // A new client has to ask the keychain for the account. The failed read gives Unknown, which
    // is not Disconnected: treating it so would drop g:work from the selection and the target.
    client = makeClient();
    CalendarSync& c = attached();
    EXPECT_EQ(c.google().state(), GoogleCalendar::State::Unknown);
    EXPECT_TRUE(store->task("calL").has_value()) << "the local calendars are imported";
    EXPECT_EQ(c.target(), QString("g:work"));
    EXPECT_EQ(defaults->value("calendarTarget").toString(), "g:work");
    EXPECT_EQ(c.selected(), (QSet<QString>{"A", "g:work"}));
    // Switching export on normally replaces a target that is not on offer, and A is writable here;
    // the unknown state must prevent that.
    c.setExporting(true);
    settle();
    EXPECT_EQ(c.target(), QString("g:work"));
    EXPECT_EQ(fake.requests().size(), requests) << "Google is neither read nor written";

    // Unlocked: the next refresh asks the keychain again, and the export follows.
    secrets.readsFail = false;
    scheduler.advance(CalendarSync::refreshIntervalMs);
    settle();
    EXPECT_EQ(c.google().state(), GoogleCalendar::State::Connected);
    EXPECT_EQ(googleExported("work"), 1);
}

// The first run after attach waits for the keychain's answer, so that one import covers both the
// local and the Google calendars instead of a local run followed by a second one.
TEST_F(SyncTest, TheFirstRunWaitsForTheKeychain)
{
    connectAccount();
    listGoogle({"work"});
    // An all-day event two days ahead in Kyiv time. Google's end date is exclusive, so the
    // following day as the end makes it last one day.
    const qint64 day = kyiv().startOfDayAfter(now(), 2);
    const QString date = QString::fromStdString(text(kyiv(), day)).left(10);
    const QString next = QString::fromStdString(text(kyiv(), kyiv().startOfDayAfter(day, 1))).left(10);
    fake.putEvent("work", QJsonObject{{"id", "e1"}, {"summary", "Google"},
                                      {"start", QJsonObject{{"date", date}}},
                                      {"end", QJsonObject{{"date", next}}}});
    local.calendars = {localSource("A")};
    defaults->setValue("calendarImport", true);
    defaults->setValue("calendarIds", QStringList{"A", "g:work"});

    secrets.hold();
    client = makeClient();
    make();
    sync->attach(*store, {"moxiwell"});
    // Processes events while the keychain read is held, giving a run that did not wait the time to
    // show itself.
    QTest::qWait(50);
    EXPECT_EQ(local.incomingReads, 0) << "no run before the keychain answers";
    secrets.release();
    settle();
    EXPECT_EQ(local.incomingReads, 1);
    EXPECT_EQ(googleReads("work"), 1);
    // A has no events, so the one task comes from Google's e1.
    EXPECT_EQ(store->tasks().size(), 1);
}

} // namespace
} // namespace moxiwell::test

namespace moxiwell::test {
namespace {

// What the settings sheet binds to: the published properties and the invokables, from QML.
TEST_F(SyncTest, QmlReadsAndDrivesTheController)
{
    // Uses the controller only through QML, so a property that is not exposed, does not convert or
    // does not notify shows up here. The bindings are read before and after pick(), and the second
    // reading depends on the change signals.
    connectAccount();
    listGoogle({"work"});
    local.calendars = {localSource("A"), localSource("B")};
    defaults->setValue("calendarTarget", "A");
    CalendarSync& c = attached();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Moxiwell.Calendar
        QtObject {
            required property CalendarSync calendar
            property string email: calendar.google.email
            property var ids: calendar.sources.map(s => s.id + (s.writable ? "+" : "-"))
            property string target: calendar.target
            property bool importing: calendar.enabled
            property var selected: calendar.selected
            property var lastRun: calendar.lastRun
            function pick() { calendar.selected = ["B"]; calendar.enabled = true; calendar.setTarget("B") }
        })",
                      QUrl("qrc:/test/CalendarRows.qml"));
    // The calendar property is required, so it must be set at creation or the component fails to
    // build. The root is declared after the engine and is therefore destroyed before it.
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{"calendar", QVariant::fromValue(&c)}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    EXPECT_EQ(root->property("email").toString(), "tester@example.com");
    // The suffix is the writable flag. The local calendars come first, then Google's.
    EXPECT_EQ(root->property("ids").toStringList(), (QStringList{"A+", "B+", "g:work+"}));
    EXPECT_EQ(root->property("target").toString(), "A");
    // Both switches are off at attach, so nothing has run, and the empty optional reaches QML as
    // null.
    EXPECT_TRUE(root->property("lastRun").isNull());
    // pick() sets the selection before it switches import on. In the other order the switch would
    // find the selection empty and choose the suggested calendars.
    QMetaObject::invokeMethod(root.get(), "pick");
    settle();
    EXPECT_TRUE(c.enabled());
    EXPECT_TRUE(root->property("importing").toBool());
    EXPECT_EQ(root->property("selected").toStringList(), QStringList{"B"});
    EXPECT_EQ(root->property("target").toString(), "B");
    EXPECT_FALSE(root->property("lastRun").isNull());
}

} // namespace
} // namespace moxiwell::test
