/*
 * Checks which events the planner creates, updates and removes for given tasks, calendar events
 * and tombstones, and the JSON on both sides of it. Task rows are written to a store in memory and
 * read back as TaskInfo; plan() gets them with the calendar's events and the store, and its three
 * lists are compared exactly, order included. The other tests take known(), which sorts a task id
 * into live, deleted or unknown, planJSON(), which writes the drafts, and ownEventsFromJson(),
 * which reads events or refuses the whole text. No plan is applied to a calendar here.
 */
#include "calendar/export/helpers.h"
#include "calendar/export/planner.h"

#include "export_fixture.h"
#include "support/kyiv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;
using CalendarExport::Draft;
using CalendarExport::OwnEvent;
using CalendarExport::Plan;

TEST(ExportPlanner, PlansCreatesUpdatesAndRemovals)
{
    const Calendar cal = kyiv();
    // With 17 September as today the window runs from 16 September up to 16 November, both at
    // 00:00 in Kyiv, so the times built from ten below fall inside it.
    const CalendarExport::Window w =
        CalendarExport::window(local(cal, 2025, 9, 17, 12), 60, cal);
    // A whole second, which the cases on due times rely on: ten + 400 is still in the same second
    // and asks for no update, while ten - 1 is in the second before and does.
    const qint64 ten = local(cal, 2025, 9, 20, 10);
    const qint64 hour = 3'600'000;
    // The two spellings are canonically equal but differ as QStrings, so a plain == on titles
    // would plan an update that changes nothing visible.
    const QString nfcShortI = QString::fromUtf8("й");           // U+0439
    const QString nfdShortI = QString::fromUtf8("и\xCC\x86");  // U+0438 U+0306
    // This pair tells code point order from UTF-16 order. The emoji starts with the surrogate
    // U+D83D, which is below U+FF5E, so comparing QStrings directly would put it first; by code
    // point U+1F600 comes after U+FF5E and the event with the tilde is the one kept.
    const QString emojiUid = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    const QString tildeUid = QString::fromUtf8("\xEF\xBD\x9E");     // U+FF5E
    // This pair tells NFC order from raw order. Undone, "e" sorts before "é" and this uid would
    // come first; in NFC both start with "é", and "a" before "x" puts the other one first.
    const QString nfdUid = QString::fromUtf8("e\xCC\x81x");         // "éx" decomposed
    // The literal is split because a hex escape takes in the hex digits that follow it: "\xA9a"
    // would be read as a single escape.
    const QString nfcUid = QString::fromUtf8("\xC3\xA9" "a");       // "éa"

    struct Case {
        const char* name;
        // Their order matters: creates are expected in the order of these rows.
        QList<ExportTask> stored;
        // Rows with the same event id are occurrences of one event. A last member of true marks an
        // event that could not be read; its uid is empty and would sort first, yet read events of
        // the same task go before it.
        QList<OwnEvent> own;
        QSet<QString> tombstones;
        Plan expected;
    };
    // Members are given by position: a task as id, title, due, done, version; an event as event
    // id, uid, task id, version, title, due; a draft as event id, task id, version, title, due,
    // with {} for the event id of a create. An event whose version is above its task's is left
    // alone: in the case of two events, e-a has version 9 against 5 and keeps its old title, while
    // the duplicate e-b is still removed.
    const Case cases[] = {
        {"nothing", {}, {}, {}, {}},
        {"an open dated task is created; done, undated and imported ones are not",
         {{"a", "A", ten, false, 5}, {"d", "D", ten, true, 5}, {"u", "U", {}, false, 5},
          {"cal1f", "C", ten, false, 5}},
         {},
         {},
         {{{{}, "a", 5, "A", ten}}, {}, {}}},
        {"the window holds from and excludes to",
         {{"before", "B", w.from - 1, false, 1}, {"from", "F", w.from, false, 1},
          {"last", "L", w.to - 1, false, 1}, {"to", "T", w.to, false, 1}},
         {},
         {},
         {{{{}, "from", 1, "F", w.from}, {{}, "last", 1, "L", w.to - 1}}, {}, {}}},
        {"of two events of a task the smaller uid is handled, the other removed even when the "
         "first is left alone",
         {{"a", "A", ten, false, 5}},
         {{"e-b", "b", "a", 5, "A", ten}, {"e-a", "a", "a", 9, "Old", ten - hour}},
         {},
         {{}, {}, {"e-b"}}},
        {"a newer version on a done task: neither removed nor created",
         {{"a", "A", ten, true, 999}},
         {{"e1", "u", "a", 1000, "A", ten}},
         {},
         {}},
        {"a newer version on a task moved out of the window is left alone too",
         {{"a", "A", w.to + hour, false, 999}},
         {{"e1", "u", "a", 1000, "A", ten}},
         {},
         {}},
        {"the same second is no change",
         {{"a", "A", ten, false, 2000}},
         {{"e1", "u", "a", 1000, "A", ten + 400}},
         {},
         {}},
        {"another second is an update with the task's version",
         {{"a", "A", ten, false, 2000}},
         {{"e1", "u", "a", 1000, "A", ten - 1}},
         {},
         {{}, {{"e1", "a", 2000, "A", ten}}, {}}},
        {"a new title at the same version is an update; a canonically equal one is not",
         {{"a", "New", ten, false, 7}, {"b", nfcShortI, ten, false, 7}},
         {{"e1", "u1", "a", 7, "Old", ten}, {"e2", "u2", "b", 7, nfdShortI, ten}},
         {},
         {{}, {{"e1", "a", 7, "New", ten}}, {}}},
        {"a tombstone wins over a live task, which is not created again in this run",
         {{"a", "A", ten, false, 5}},
         {{"e1", "u", "a", 5, "A", ten}},
         {"a"},
         {{}, {}, {"e1"}}},
        {"an unknown task's event is left alone",
         {},
         {{"e1", "u", "elsewhere", 5, "A", ten}},
         {},
         {}},
        {"events of done, undated, moved-away and imported tasks are removed",
         {{"d", "D", ten, true, 5},
          {"u", "U", {}, false, 5},
          {"m", "M", w.to, false, 5},
          {"cal9", "C", ten, false, 5}},
         {{"e1", "u1", "d", 5, "D", ten},
          {"e2", "u2", "u", 5, "U", ten},
          {"e3", "u3", "m", 5, "M", ten},
          {"e4", "u4", "cal9", 5, "C", ten}},
         {},
         {{}, {}, {"e1", "e2", "e3", "e4"}}},
        {"uids compare in NFC by code point; updates and removals follow that order, creates "
         "the tasks' order",
         {{"z", "Z", ten, false, 5},
          {"a", "A2", ten, false, 5},
          {"b", "B2", ten, false, 5},
          {"c", "C", ten, false, 5}},
         {{"x1", emojiUid, "a", 5, "A", ten},
          {"x2", tildeUid, "a", 5, "A", ten},
          {"y1", nfdUid, "b", 5, "B", ten},
          {"y2", nfcUid, "b", 5, "B", ten}},
         {},
         {{{{}, "z", 5, "Z", ten}, {{}, "c", 5, "C", ten}},
          {{"y2", "b", 5, "B2", ten}, {"x2", "a", 5, "A2", ten}},
          {"y1", "x1"}}},
        {"the occurrences of one event are one own event: kept whole, moved whole",
         {{"a", "A", ten, false, 5}, {"b", "B", ten + hour, false, 5}},
         {{"e1", "u", "a", 5, "A", ten},
          {"e1", "u", "a", 5, "A", ten + 7 * 24 * hour},
          {"e1", "u", "a", 5, "A", ten + 14 * 24 * hour},
          {"e2", "w", "b", 5, "B", ten},
          {"e2", "w", "b", 5, "B", ten + 7 * 24 * hour}},
         {},
         {{}, {{"e2", "b", 5, "B", ten + hour}}, {}}},
        {"the occurrences of a done task's event are removed once",
         {{"a", "A", ten, true, 5}},
         {{"e1", "u", "a", 5, "A", ten}, {"e1", "u", "a", 5, "A", ten + 7 * 24 * hour}},
         {},
         {{}, {}, {"e1"}}},
        {"an event that could not be read is never updated, its task never created again, and "
         "removed with its task; read ones of its task come first",
         {{"a", "A", ten, false, 5}, {"d", "D", ten, true, 5}, {"b", "B", ten, false, 5}},
         {{"e-a", "", "a", 5, "", 0, true},
          {"e-d", "", "d", 5, "", 0, true},
          {"e-b2", "", "b", 5, "", 0, true},
          {"e-b1", "z", "b", 5, "Old", ten}},
         {},
         {{}, {{"e-b1", "b", 5, "B", ten}}, {"e-d", "e-b2"}}},
        {"titles compare as the files keep them",
         {{"a", "Купити молоко ", ten, false, 5},
          {"b", "\ta\r\nb\x01" "c ", ten, false, 5},
          {"c", "Нове ", ten, false, 5}},
         {{"e1", "u1", "a", 5, "Купити молоко", ten},
          {"e2", "u2", "b", 5, "a\nbc", ten},
          {"e3", "u3", "c", 5, "Старе", ten}},
         {},
         {{}, {{"e3", "c", 5, "Нове ", ten}}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps earlier tasks out of it; the event of an unknown task is
        // left alone only because the store has no row for that task.
        ExportStore db(cal);
        QList<CalendarExport::TaskInfo> tasks;
        for (const ExportTask& t : c.stored) {
            db.add(t);
            // Done, undated and out-of-window tasks are handed over too, so it is plan() that has
            // to leave them out of the creates.
            tasks.append(*db.store().exportTask(t.id));
        }
        // The store is passed beside the tasks because an event may belong to a task that is not
        // in the list; the store and the tombstones decide whether such an event is removed or
        // left.
        const Plan got = CalendarExport::plan(tasks, c.own, w.from, w.to, c.tombstones, db.store());
        EXPECT_EQ(got.create, c.expected.create);
        // A draft carries the title as the task has it: "Нове " keeps its trailing space, although
        // titles are compared without it.
        EXPECT_EQ(got.update, c.expected.update);
        EXPECT_EQ(got.remove, c.expected.remove);
    }
}

TEST(ExportPlanner, KnownLooksAtTombstonesFirstAndIgnoresTheWindow)
{
    const Calendar cal = kyiv();
    ExportStore db(cal);
    // Done and without a due date, this task would not be exported, yet it must count as a known
    // one; that is how its leftover event can be removed.
    db.add({"a", "A", std::nullopt, true, 3});
    using Kind = CalendarExport::Known::Kind;
    const CalendarExport::Known task = CalendarExport::known("a", {}, db.store());
    EXPECT_EQ(task.kind, Kind::Task);
    EXPECT_EQ(task.task, (CalendarExport::TaskInfo{"a", "A", std::nullopt, true, 3}));
    // The row is still in the store, so this result shows that the tombstone is looked at first;
    // with the store first it would be Kind::Task.
    EXPECT_EQ(CalendarExport::known("a", {"a"}, db.store()).kind, Kind::Deleted);
    EXPECT_EQ(CalendarExport::known("b", {}, db.store()).kind, Kind::Unknown);
}

TEST(ExportPlanner, PlanJsonWritesDraftsWithEventIdsOnlyOnUpdates)
{
    // The version is 2^53 + 1, which a double would round to 9007199254740992, and the title has
    // quotation marks that must be escaped.
    const QList<Draft> create{{{}, "a", 9'007'199'254'740'993, "Привіт\"x\"", -5}};
    const QList<Draft> update{{"ev/1", "b", 2, "B", 1'758'000'000'000}};
    const QByteArray text = CalendarExport::planJSON(create, update, {"r1", "r2"});
    // This works because no title or id above contains a space; adding one to the data would break
    // the check, not the format.
    EXPECT_FALSE(text.contains(' ')) << "compact";
    EXPECT_FALSE(text.contains('\n'));
    const QJsonObject plan = QJsonDocument::fromJson(text).object();
    // QJsonObject returns its keys sorted, so these lists check which members exist and not the
    // order they were written in.
    EXPECT_EQ(plan.keys(), (QStringList{"create", "remove", "update"}));
    const QJsonObject created = plan["create"].toArray().first().toObject();
    EXPECT_EQ(created.keys(), (QStringList{"due", "taskId", "title", "v"}));
    EXPECT_EQ(created["v"].toInteger(), 9'007'199'254'740'993) << "exact beyond 2^53";
    EXPECT_EQ(created["title"].toString(), create[0].title);
    EXPECT_EQ(created["due"].toInteger(), -5);
    const QJsonObject updated = plan["update"].toArray().first().toObject();
    EXPECT_EQ(updated.keys(), (QStringList{"due", "eventId", "taskId", "title", "v"}));
    EXPECT_EQ(updated["eventId"].toString(), "ev/1");
    EXPECT_EQ(plan["remove"].toArray(), QJsonArray({"r1", "r2"}));

    // An empty plan still has its three members, as empty arrays.
    EXPECT_EQ(QJsonDocument::fromJson(CalendarExport::planJSON({}, {}, {})).object(),
              (QJsonObject{{"create", QJsonArray()},
                           {"update", QJsonArray()},
                           {"remove", QJsonArray()}}));
}

// One bad event makes the whole text unreadable. If it were skipped instead, its task would look
// as if it had no event, and the planner would create a second one.
TEST(ExportPlanner, OwnEventsAreReadStrictlyAndAsAWhole)
{
    // chopped(1) below takes off the closing brace, so a case can append a member and close the
    // object again.
    const QByteArray good =
        R"({"eventId":"E","uid":"U","taskId":"t","v":1758000000000,"title":"T","due":-1})";
    struct Case {
        const char* name;
        QByteArray json;
        // An empty list would give 0, so -1 keeps a refused text apart from a text without events.
        qsizetype count; // -1: unreadable
    };
    const Case cases[] = {
        {"one event, other members ignored", "[" + good.chopped(1) + R"(,"x":[]})" + "]", 1},
        {"v with a fraction", "[" + good + R"(,{"eventId":"E","uid":"U","taskId":"t","v":1.5,"title":"T","due":1}])", -1},
        {"due beyond 64 bits", R"([{"eventId":"E","uid":"U","taskId":"t","v":1,"title":"T","due":1e20}])", -1},
        {"due as a string", R"([{"eventId":"E","uid":"U","taskId":"t","v":1,"title":"T","due":"1"}])", -1},
        {"uid missing", R"([{"eventId":"E","taskId":"t","v":1,"title":"T","due":1}])", -1},
        {"title as null", R"([{"eventId":"E","uid":"U","taskId":"t","v":1,"title":null,"due":1}])", -1},
        {"an object, not an array", good, -1},
        {"unread as a boolean", "[" + good.chopped(1) + R"(,"unread":true})" + "]", 1},
        {"unread as a number", "[" + good.chopped(1) + R"(,"unread":1})" + "]", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = CalendarExport::ownEventsFromJson(c.json);
        EXPECT_EQ(events ? events->size() : -1, c.count);
    }
    EXPECT_EQ(CalendarExport::ownEventsFromJson("[" + good + "]"),
              std::optional(QList<OwnEvent>{{"E", "U", "t", 1758000000000, "T", -1}}));
}
