// The export planner and the Google client together: what a plan pushed writes, the client
// reads back as own events, and planning again asks for nothing more.
#include "calendar/export/export_fixture.h"
#include "calendar/export/helpers.h"
#include "calendar/export/planner.h"

#include "google_fixture.h"
#include "support/kyiv.h"

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

class GoogleExportTest : public GoogleTest {
protected:
    // Reads the own events back, plans against them and pushes the plan; returns the plan.
    CalendarExport::Plan exportOnce(const ExportStore& store, const CalendarExport::Window& w,
                                    const QSet<QString>& tombstones = {})
    {
        const auto own = await(client->ownEvents(QStringLiteral("g:out"), w.from, w.to));
        EXPECT_FALSE(own.error) << failureOf(own).toStdString();
        const QList<CalendarExport::TaskInfo> tasks = store.store().exportTasks(w.from, w.to);
        CalendarExport::Plan plan = CalendarExport::plan(tasks, own.value.value_or(QList<CalendarExport::OwnEvent>()),
                                                         w.from, w.to, tombstones, store.store());
        if (!plan.isEmpty()) {
            const auto pushed = await(client->push(QStringLiteral("g:out"), plan.create, plan.update, plan.remove));
            EXPECT_FALSE(pushed.error) << failureOf(pushed).toStdString();
        }
        return plan;
    }
};

} // namespace

TEST_F(GoogleExportTest, APushedPlanReadsBackAsNothingLeftToDo)
{
    connectAccount();
    for (const char* zone : {"Europe/Kyiv", "America/Havana"}) {
        SCOPED_TRACE(zone);
        const Calendar cal{QString::fromLatin1(zone)};
        client->setCalendar(cal);
        fake.addCalendar("out");
        ExportStore store(cal);
        // The day before Havana's skipped midnight; dues on either side of it.
        const qint64 now = local(cal, 2025, 3, 8, 12);
        const CalendarExport::Window w = CalendarExport::window(now, 60, cal);
        store.add({"timed", "Зустріч", local(cal, 2025, 3, 8, 10, 15, 30) + 750, false, 100});
        store.add({"date-only", "Свято", local(cal, 2025, 3, 9, 23, 59, 59) + 999, false, 100});
        store.add({"yesterday", "Учора", local(cal, 2025, 3, 7, 9), false, 100});
        store.add({"next-day", "Після опівночі", local(cal, 2025, 3, 9, 1, 30), false, 100});
        store.add({"done", "Зроблено", local(cal, 2025, 3, 10, 9), true, 100});
        store.add({"calabc", "Імпортована", local(cal, 2025, 3, 10, 9), false, 100});

        const CalendarExport::Plan first = exportOnce(store, w);
        EXPECT_EQ(first.create.size(), 4);
        ASSERT_EQ(fake.events("out").size(), 4u);
        EXPECT_EQ(fake.events("out")[0]["start"].toObject()["timeZone"].toString(), QString::fromLatin1(zone));
        EXPECT_TRUE(exportOnce(store, w).isEmpty());

        // A new title is one update; a deleted task one removal; then nothing again.
        store.store().run("UPDATE tasks SET title = ?, updated_at = ? WHERE id = ?",
                          {QStringLiteral("Зустріч о 10:15"), qint64(200), QStringLiteral("timed")});
        store.store().run("DELETE FROM tasks WHERE id = ?", {QStringLiteral("next-day")});
        const CalendarExport::Plan changed = exportOnce(store, w, {QStringLiteral("next-day")});
        EXPECT_EQ(changed.update.size(), 1);
        EXPECT_EQ(changed.remove.size(), 1);
        EXPECT_TRUE(changed.create.isEmpty());
        EXPECT_EQ(fake.events("out").size(), 3u);
        EXPECT_TRUE(exportOnce(store, w).isEmpty()) << "the applied export cleared the tombstone";
        // The next zone starts with an empty calendar.
        for (const QJsonObject& e : fake.events("out"))
            ASSERT_FALSE(await(client->push(QStringLiteral("g:out"), {}, {}, {e["id"].toString()})).error);
    }

    // A host zone ICU cannot name is written as UTC: Google refuses an unknown zone.
    client->setCalendar(Calendar(QStringLiteral("No/Such_Zone")));
    const CalendarExport::Draft draft{std::nullopt, "t1", 1, "Без зони", 1'750'000'000'000};
    ASSERT_FALSE(await(client->push(QStringLiteral("g:out"), {draft}, {}, {})).error);
    EXPECT_EQ(fake.events("out").back()["start"].toObject()["timeZone"].toString(), QStringLiteral("UTC"));
}
