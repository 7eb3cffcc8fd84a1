// khal, a calendar program of the desktop that keeps the same folders, as the store's real
// peer: it lists the events the program exports at their times, the events it makes are
// imported with the right dues and ids, and its edits reach their tasks.
#include "calendar/local/local_calendar.h"

#include "calendar/calendar_import.h"
#include "calendar/export/helpers.h"
#include "calendar/records/calendar_event.h"
#include "model/store.h"
#include "khal.h"
#include "local_test_util.h"
#include "support/kyiv.h"
#include "support/run_task.h"
#include "support/print_qstring.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// khal and the store work on the same folder, root_/work, and meet only through the .ics files
// there: what one writes, the other has to read. Each test gets a fresh temporary folder, so the
// counts of events and tasks can be exact.
class KhalPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        root_ = tmp_.path() + "/calendars";
        // khal's home is the parent of root_, which keeps its configuration and database out of
        // the tree the store is given.
        QDir().mkpath(root_ + "/work");
        khal_ = std::make_unique<Khal>(tmp_.path(), root_ + "/work");
        // The configuration callback reads root_ through `this`, so it is valid only while the
        // fixture lives.
        store_ = std::make_unique<LocalCalendarStore>(
            [this] { return LocalCalendarConfig{root_, {}}; }, cal_, LocalCalendarStore::Clock{},
            MOXIWELL_CALENDAR_READER);
    }

    // Runs khal (in Kyiv time), answering its prompts with `input`; its standard output.
    QString khal(const QStringList& arguments, const QByteArray& input = {})
    {
        return khal_->run(arguments, QStringLiteral("Europe/Kyiv"), input);
    }

    // Members are destroyed in reverse order: the store goes first, while the root_ its callback
    // reads still exists, and the folder is removed last.
    QTemporaryDir tmp_;
    QString root_;
    std::unique_ptr<Khal> khal_;
    Calendar cal_ = kyiv();
    std::unique_ptr<LocalCalendarStore> store_;
};

} // namespace

TEST_F(KhalPeer, ListsTheExportedEventsAtTheirTimes)
{
    const auto draft = [](const char* id, const char* title, qint64 due) {
        return QJsonObject{{"taskId", id}, {"v", 1}, {"title", title}, {"due", due}};
    };
    // The three drafts cover different conversions: a timed due in winter, a due at the day's last
    // millisecond with a comma, semicolon and quotes in its title, and a due in summer, when the
    // same zone has another UTC offset.
    const QJsonArray create{
        draft("t1", "Дзвінок Ганні", local(cal_, 2030, 3, 4, 10)),
        draft("t2", "Оплатити, рахунок; \"світло\"", cal_.endOfDay(local(cal_, 2030, 3, 5))),
        draft("t3", "Summer", local(cal_, 2030, 7, 1, 18, 30)), // daylight-saving time
    };
    runTask(store_->applyPlan("work", QJsonDocument(QJsonObject{{"create", create}}).toJson()));
    const QString listed =
        khal({"list", "--format", "{start} {end} {title}", "--day-format", "", "2030-03-01", "2030-07-31"});
    // A timed due becomes the start of a half-hour event, 10:00 to 10:30. The end-of-day due comes
    // out as an all-day event, with dates and no times.
    EXPECT_EQ(listed.split('\n', Qt::SkipEmptyParts),
              (QStringList{"2030-03-04 10:00 2030-03-04 10:30 Дзвінок Ганні",
                           "2030-03-05 2030-03-05 Оплатити, рахунок; \"світло\"",
                           "2030-07-01 18:30 2030-07-01 19:00 Summer"}));
}

TEST_F(KhalPeer, ItsEventsImportWithTheirDuesAndIds)
{
    khal({"new", "-a", "work", "2030-03-04", "10:00", "11:00", "Timed"});
    khal({"new", "-a", "work", "2030-03-05", "All day"});
    // The weekly rule has no end, so the import's window alone limits how many occurrences come
    // back.
    khal({"new", "-a", "work", "-r", "weekly", "2030-03-06", "09:00", "10:00", "Weekly"});

    // khal names each file after its event's UID.
    std::map<QString, QString> uids; // title → UID
    // The lazy group and the optional \r keep a CRLF line's carriage return out of the UID, which
    // would otherwise change the hash computed from it.
    const QRegularExpression uid("^UID:(.+?)\r?$", QRegularExpression::MultilineOption);
    const QRegularExpression summary("^SUMMARY:(.+?)\r?$", QRegularExpression::MultilineOption);
    for (const QString& name : QDir(root_ + "/work").entryList({"*.ics"}, QDir::Files)) {
        const QString text = QString::fromUtf8(readFile(root_ + "/work/" + name));
        uids[summary.match(text).captured(1)] = uid.match(text).captured(1);
    }
    ASSERT_EQ(uids.size(), 3u);

    // Thirty days from noon on 1 March reach 31 March, which takes in the Wednesdays 6, 13, 20 and
    // 27 and leaves out 3 April.
    const qint64 now = local(cal_, 2030, 3, 1, 12);
    const std::optional<QList<CalendarEvent>> events =
        eventsFromJson(runTask(store_->incomingEventsJSON({"work"}, 30, now)));
    ASSERT_TRUE(events);
    std::map<QString, std::string> got; // id → title and due
    for (const CalendarEvent& e : *events) {
        EXPECT_GT(e.changed, 0);
        // Events sharing an id would overwrite each other here and leave the map short of the six
        // expected entries.
        got[e.id] = e.title.toStdString() + " " + text(cal_, e.due);
    }
    // A single event is identified by its UID alone, an occurrence of a series by UID, a bar and
    // its date, so each week has its own id.
    const auto id = [](const QString& identity) { return "cal" + CalendarExport::hashId(identity); };
    const QString weekly = uids["Weekly"];
    const std::map<QString, std::string> expected{
        {id(uids["Timed"]), "Timed 2030-03-04 10:00:00.000"},
        {id(uids["All day"]), "All day 2030-03-05 23:59:59.999"},
        {id(weekly + "|2030-03-06"), "Weekly 2030-03-06 09:00:00.000"},
        {id(weekly + "|2030-03-13"), "Weekly 2030-03-13 09:00:00.000"},
        {id(weekly + "|2030-03-20"), "Weekly 2030-03-20 09:00:00.000"},
        {id(weekly + "|2030-03-27"), "Weekly 2030-03-27 09:00:00.000"},
    };
    EXPECT_EQ(got, expected);
}

TEST_F(KhalPeer, AnEventEditedInKhalUpdatesItsTask)
{
    khal({"new", "-a", "work", "2030-03-04", "10:00", "11:00", "Нарада"});
    Store store(":memory:", cal_);
    // The import run's steps: the calendar's events, compared with those seen before.
    const qint64 now = local(cal_, 2030, 3, 1, 12);
    // Each call reads the folder afresh and passes on what the previous call stored as seen, so
    // the second call can tell an edited event from a new one. Unreadable JSON becomes an empty
    // list and fails the size check.
    const auto import = [&] {
        const QList<CalendarEvent> events =
            eventsFromJson(runTask(store_->incomingEventsJSON({"work"}, 30, now))).value_or(QList<CalendarEvent>{});
        EXPECT_EQ(events.size(), 1);
        const CalendarImport::Reconciled r =
            CalendarImport::reconcile(events, store.calendarSeen(), now, store);
        store.importCalendar(r.inserts, r.updates, r.seen);
        return events.value(0);
    };
    // Expecting exactly one task also shows that the second import changed the existing task
    // instead of adding another.
    const auto task = [&] {
        EXPECT_EQ(store.tasks().size(), 1);
        const TaskItem t = store.tasks().value(0);
        return t.title.toStdString() + " " + text(cal_, t.dueAt.value_or(0));
    };
    const CalendarEvent made = import();
    EXPECT_EQ(task(), "Нарада 2030-03-04 10:00:00.000");
    ASSERT_LT(made.changed, store.importState(made.id)->updatedAt) << "the task is the newer";

    const QString file = root_ + "/work/" + QDir(root_ + "/work").entryList({"*.ics"}).value(0);
    const QRegularExpression dtstamp("^DTSTAMP.*$", QRegularExpression::MultilineOption);
    const QString stamp = dtstamp.match(QString::fromUtf8(readFile(file))).captured();
    // The answers follow khal's prompts: s and the new summary, t and the new time range, then n
    // to finish with the event.
    khal({"edit", "Нарада"}, "s\nНарада (перенесено)\nt\n2030-03-04 14:00 2030-03-04 15:00\nn\n");
    const QString edited = QString::fromUtf8(readFile(file));
    ASSERT_TRUE(edited.contains("SUMMARY:Нарада (перенесено)")) << edited.toStdString();
    // khal raised SEQUENCE and kept the stamps: only the file's time tells of the edit.
    EXPECT_TRUE(edited.contains("SEQUENCE:1"));
    EXPECT_EQ(dtstamp.match(edited).captured(), stamp);
    EXPECT_FALSE(edited.contains("LAST-MODIFIED"));

    import();
    EXPECT_EQ(task(), "Нарада (перенесено) 2030-03-04 14:00:00.000");
}
