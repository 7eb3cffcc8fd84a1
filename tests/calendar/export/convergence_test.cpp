// The planner converges: a plan applied to a calendar, planned again, asks for nothing more,
// and every task that should be exported then has exactly one event in the window.
#include "calendar/export/helpers.h"
#include "calendar/export/planner.h"

#include "export_fixture.h"
#include "support/kyiv.h"

#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace moxiwell::test;
using CalendarExport::Draft;
using CalendarExport::OwnEvent;
using CalendarExport::Plan;

namespace {

// An export calendar in memory: events by id, read back like the calendar services do (the
// events starting in the window), written the way a plan is applied.
class MemoryCalendar {
public:
    QList<OwnEvent> read(qint64 from, qint64 to) const
    {
        QList<OwnEvent> out;
        for (const OwnEvent& e : events_) {
            if (e.due >= from && e.due < to)
                out.append(e);
        }
        return out;
    }

    void add(OwnEvent e) { events_.insert(e.eventId, std::move(e)); }

    void apply(const Plan& plan, QRandomGenerator& rng)
    {
        for (const Draft& d : plan.create) {
            const QString id = QStringLiteral("new%1").arg(++created_);
            add({id, QString::number(rng.generate(), 36), d.taskId, d.v, d.title, d.due});
        }
        for (const Draft& d : plan.update) {
            ASSERT_TRUE(d.eventId && events_.contains(*d.eventId));
            OwnEvent& e = events_[*d.eventId];
            e.v = d.v;
            e.title = d.title;
            e.due = d.due;
        }
        for (const QString& id : plan.remove) {
            ASSERT_TRUE(events_.remove(id)) << id.toStdString();
        }
    }

private:
    QMap<QString, OwnEvent> events_;
    int created_ = 0;
};

} // namespace

TEST(ExportPlanner, ARandomPlanAppliedLeavesNothingToDo)
{
    const char* zones[] = {"Europe/Kyiv", "America/Havana", "Asia/Tehran"};
    QRandomGenerator rng(2025);
    for (int round = 0; round < 60; ++round) {
        const Calendar cal{QString::fromLatin1(zones[round % 3])};
        // Around the days whose midnight is skipped, so the window's ends fall on them.
        const qint64 now = round % 3 == 1 ? local(cal, 2025, 3, 10, 12)
                         : round % 3 == 2 ? local(cal, 2021, 3, 23, 12)
                                          : local(cal, 2025, 3, 31, 12);
        const CalendarExport::Window w = CalendarExport::window(now, 60, cal);
        SCOPED_TRACE(testing::Message() << "round " << round << " in " << zones[round % 3]);

        const auto pick = [&](int n) { return int(rng.bounded(n)); };
        const auto someDue = [&]() -> qint64 {
            switch (pick(7)) {
            case 0: return w.from;
            case 1: return w.from - 1;
            case 2: return w.to - 1;
            case 3: return w.to;
            case 4: return cal.endOfDay(cal.startOfDayAfter(w.from, pick(60)));
            default: return w.from + qint64(rng.bounded(61 * 86'400)) * 1000 + pick(1000);
            }
        };
        const QString titles[] = {"Звіт", "Звіт ", QString::fromUtf8("й"),
                                  QString::fromUtf8("и\xCC\x86"), "Call"};
        const auto someTitle = [&] { return titles[pick(5)]; };

        ExportStore db(cal);
        QList<QString> ids; // stored tasks, then deleted ones, then ones never seen here
        QSet<QString> tombstones;
        const int stored = 5 + pick(25);
        for (int i = 0; i < stored; ++i) {
            const QString id = (pick(6) == 0 ? QStringLiteral("cal") : QStringLiteral("t"))
                + QString::number(i);
            ExportTask t{id, someTitle(), pick(8) == 0 ? std::nullopt : std::optional(someDue()),
                         pick(5) == 0, 1000 + pick(20)};
            db.add(t);
            ids.append(id);
        }
        for (int i = 0; i < 3; ++i) {
            ids.append(QStringLiteral("gone%1").arg(i));
            tombstones.insert(ids.back());
        }
        ids.append(QStringLiteral("elsewhere"));

        MemoryCalendar calendar;
        const int events = pick(40);
        for (int i = 0; i < events; ++i) {
            const QString task = ids[pick(int(ids.size()))];
            calendar.add({QStringLiteral("ev%1").arg(i), QString::number(pick(50)), task,
                          1000 + pick(25), someTitle(), someDue()});
        }

        const QList<CalendarExport::TaskInfo> tasks = db.store().exportTasks(w.from, w.to);
        const Plan first = CalendarExport::plan(tasks, calendar.read(w.from, w.to), w.from, w.to,
                                                tombstones, db.store());
        calendar.apply(first, rng);
        // A successful run clears the tombstones it used.
        const Plan second = CalendarExport::plan(tasks, calendar.read(w.from, w.to), w.from, w.to,
                                                 {}, db.store());
        EXPECT_TRUE(second.isEmpty()) << second.create.size() << " creates, "
                                      << second.update.size() << " updates, "
                                      << second.remove.size() << " removals";

        const QList<OwnEvent> after = calendar.read(w.from, w.to);
        for (const CalendarExport::TaskInfo& t : tasks) {
            const bool exportable = !t.done && !t.id.startsWith(QLatin1String("cal"));
            const auto count = std::count_if(after.begin(), after.end(),
                                             [&](const OwnEvent& e) { return e.taskId == t.id; });
            // Others keep at most an event written from a newer version than this store's.
            if (exportable) {
                EXPECT_EQ(count, 1) << t.id.toStdString();
            } else {
                EXPECT_LE(count, 1) << t.id.toStdString();
            }
        }
        for (const OwnEvent& e : after)
            EXPECT_FALSE(tombstones.contains(e.taskId)) << e.taskId.toStdString();
    }
}
