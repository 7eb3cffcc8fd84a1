/*
 * Stands in for the desktop's calendars in tests that run an import or export. A test fills the
 * public fields, runs the code and then looks at the counters and at the own events. applyPlan()
 * changes the same lists that ownEventsJSON() reads, so a second export sees what the first one
 * wrote. A call is counted before its failure switch is looked at, so failed calls count too.
 */
#pragma once
// The desktop's calendars in memory: calendars with their events to import, and the events
// the export wrote, kept per calendar as a real calendar keeps them. Each operation can be
// made to fail, and the texts it answers can be replaced.

#include "calendar/export/records.h"
#include "calendar/local/local_calendars.h"
#include "calendar/records/calendar_source.h"
#include "model/calendar_link.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace moxiwell::test {

class FakeLocalCalendars final : public LocalCalendars {
public:
    // "full" is the one value that requestAccess() reports as granted; another text plays a
    // refusal.
    QString status = QStringLiteral("full");
    QString statusAfterRequest = QStringLiteral("full"); // what requestAccess() grants
    QList<CalendarSource> calendars;
    QHash<QString, QList<CalendarEvent>> incoming; // calendar id → its events
    QHash<QString, QList<CalendarExport::OwnEvent>> own; // calendar id → exported events
    bool listFails = false;
    bool incomingFails = false;
    bool ownFails = false;
    bool applyFails = false;
    // Sent as it is, without the window filter, so a test can answer with text that is not valid
    // JSON.
    std::optional<QByteArray> ownText; // answered instead of the own events
    // Called before ownFails, ownText and the events are looked at, so a change it makes to them
    // shows in the same read.
    std::function<void()> duringOwnRead; // what happens while the own events are read
    int accessRequests = 0;
    int listings = 0;
    int incomingReads = 0;
    int ownReads = 0;
    int applies = 0;
    int watches = 0;

    // Back to a fresh fake: full access, no calendars, no counts.
    void reset()
    {
        status = statusAfterRequest = QStringLiteral("full");
        calendars.clear();
        incoming.clear();
        own.clear();
        listFails = incomingFails = ownFails = applyFails = false;
        ownText.reset();
        accessRequests = listings = incomingReads = ownReads = applies = watches = 0;
    }

    QString accessStatus() const override { return status; }

    QCoro::Task<bool> requestAccess() override
    {
        ++accessRequests;
        status = statusAfterRequest;
        co_return status == QLatin1String("full");
    }

    QByteArray calendarsJSON() override
    {
        ++listings;
        // This is no coroutine, so the exception leaves the call itself; in the methods that
        // return a Task it is stored and thrown again when the task is awaited.
        if (listFails)
            throw std::runtime_error("the calendar folder cannot be read");
        return sourcesToJson(calendars);
    }

    // The number and the time are ignored: events are not filtered here, and they come out in the
    // order of the ids.
    QCoro::Task<QByteArray> incomingEventsJSON(QStringList ids, int, qint64) override
    {
        ++incomingReads;
        if (incomingFails)
            throw std::runtime_error("the calendar files cannot be read");
        QJsonArray out;
        for (const QString& id : ids) {
            // value() gives an empty list for an unknown calendar and, unlike [], adds no entry
            // for it.
            for (const CalendarEvent& e : incoming.value(id)) {
                out.append(QJsonObject{{"id", e.id}, {"title", e.title}, {"due", e.due},
                                       {"changed", e.changed}});
            }
        }
        co_return QJsonDocument(out).toJson(QJsonDocument::Compact);
    }

    QCoro::Task<QByteArray> ownEventsJSON(QString target, qint64 from, qint64 to,
                                          QSet<QString>) override
    {
        ++ownReads;
        if (duringOwnRead)
            duringOwnRead();
        if (ownFails)
            throw std::runtime_error("the calendar files cannot be read");
        if (ownText)
            co_return *ownText;
        QJsonArray out;
        for (const CalendarExport::OwnEvent& e : own.value(target)) {
            // The window includes from and excludes to, as the planner's does. Events outside it
            // stay in the calendar and are only left out of the answer.
            if (e.due < from || e.due >= to)
                continue;
            out.append(QJsonObject{{"eventId", e.eventId}, {"uid", e.uid}, {"taskId", e.taskId},
                                   {"v", e.v}, {"title", e.title}, {"due", e.due}});
        }
        co_return QJsonDocument(out).toJson(QJsonDocument::Compact);
    }

    QCoro::Task<QStringList> applyPlan(QString target, QByteArray json) override
    {
        ++applies;
        // Thrown before anything is changed, so a failed plan leaves the events as they were and
        // is never half applied.
        if (applyFails)
            throw std::runtime_error("the calendar cannot be written");
        const QJsonObject plan = QJsonDocument::fromJson(json).object();
        // [] adds an empty list for a calendar that has none yet, so the first export needs no
        // setup.
        QList<CalendarExport::OwnEvent>& events = own[target];
        for (const QJsonValue& v : plan.value("create").toArray()) {
            const QJsonObject d = v.toObject();
            const QString id = QStringLiteral("ev%1").arg(++serial_);
            // The new id is also the uid. toInteger() keeps 64 bits, which times in milliseconds
            // such as 1758000000000 need; toInt() would give 0 for them.
            events.append({id, id, d.value("taskId").toString(), d.value("v").toInteger(),
                           d.value("title").toString(), d.value("due").toInteger()});
        }
        for (const QJsonValue& v : plan.value("update").toArray()) {
            const QJsonObject d = v.toObject();
            // An update for an event id that is not in the calendar changes nothing and raises no
            // error.
            for (CalendarExport::OwnEvent& e : events) {
                if (e.eventId == d.value("eventId").toString()) {
                    e.v = d.value("v").toInteger();
                    e.title = d.value("title").toString();
                    e.due = d.value("due").toInteger();
                }
            }
        }
        for (const QJsonValue& v : plan.value("remove").toArray()) {
            events.removeIf([&v](const CalendarExport::OwnEvent& e) {
                return e.eventId == v.toString();
            });
        }
        co_return QStringList();
    }

    void watch() override { ++watches; }

    // Sorted, so a test need not know the order of creation; a task with two events is listed
    // twice, which makes duplicates visible.
    [[nodiscard]] QStringList ownTaskIds(const QString& target) const
    {
        QStringList ids;
        for (const CalendarExport::OwnEvent& e : own.value(target))
            ids.append(e.taskId);
        ids.sort();
        return ids;
    }

private:
    // It only grows, so the id of a removed event is not given to a later one.
    int serial_ = 0;
};

inline CalendarSource localSource(const QString& id, bool suggested = true, bool writable = true,
                                  bool isDefault = false)
{
    return CalendarSource{id, id, QStringLiteral("Local"), QStringLiteral("#3B82F6"), suggested,
                          writable, isDefault};
}

} // namespace moxiwell::test
