#pragma once
// What passes between the store, the export planner and the two calendar back ends. The
// task's side (CalendarExport::TaskInfo) is the store's, model/calendar_link.h.

#include "model/calendar_link.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace moxiwell::CalendarExport {

// An event of the export calendar that carries a task link: one this program wrote.
struct OwnEvent {
    QString eventId{}; // the calendar service's id, to update or remove it
    QString uid{};     // the event's identity across devices; only orders own events
    QString taskId{};  // from the task link
    qint64 v = 0;      // from the task link: the task's updatedAt when the event was written
    QString title{};
    qint64 due = 0; // the start as a due: an all-day event's is the end of its local day
    // The calendar holds this task's link where it could not read the event (a file it
    // could not read whole): the title and due are unknown, and the event can be neither
    // updated nor relied on to be gone.
    bool unread = false;

    friend bool operator==(const OwnEvent&, const OwnEvent&) = default;
};

// Reads one own event: the six members required, "eventId", "uid", "taskId" and "title"
// strings, "v" and "due" whole numbers within 64 bits; "unread", a boolean, may be given
// (false without it); other members are ignored.
[[nodiscard]] std::optional<OwnEvent> ownEventFromJson(const QJsonObject& object);
// Reads a JSON array of own events as a whole: one unreadable element makes it unreadable.
[[nodiscard]] std::optional<QList<OwnEvent>> ownEventsFromJson(const QByteArray& json);

// One event to create (no eventId) or to update (the own event's eventId).
struct Draft {
    std::optional<QString> eventId{};
    QString taskId{};
    qint64 v = 0; // the task's updatedAt
    QString title{};
    qint64 due = 0;

    friend bool operator==(const Draft&, const Draft&) = default;
};

// "taskId", "v", "title", "due", and "eventId" only when the draft has one.
[[nodiscard]] QJsonObject toJson(const Draft& draft);

// What became of the task behind an own event.
struct Known {
    enum class Kind {
        Task,    // the store has it: `task`
        Deleted, // its id is a tombstone
        Unknown, // neither (for example a task of another device not synced yet)
    };
    Kind kind = Kind::Unknown;
    TaskInfo task{}; // Kind::Task only

    friend bool operator==(const Known&, const Known&) = default;
};

// The planner's result: events to create, to update, and event ids to remove.
struct Plan {
    QList<Draft> create{};
    QList<Draft> update{};
    QList<QString> remove{};

    [[nodiscard]] bool isEmpty() const
    {
        return create.isEmpty() && update.isEmpty() && remove.isEmpty();
    }
    friend bool operator==(const Plan&, const Plan&) = default;
};

} // namespace moxiwell::CalendarExport
