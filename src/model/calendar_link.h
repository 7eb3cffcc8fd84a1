#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace moxiwell {

// One incoming calendar event as the importer hands it to the store. An all-day event
// carries the last millisecond of its local day as its due.
struct CalendarEvent {
    QString id{};     // "cal" + a hash of the event; becomes the imported task's id
    QString title{};
    qint64 due = 0;
    qint64 changed = 0; // not read by the store

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// The importer's view of an existing task. Namespaces rather than classes, so that the
// calendar code can add its planner functions next to these records.
namespace CalendarImport {
struct TaskInfo {
    bool done = false;   // the task has a completion instant
    qint64 updatedAt = 0;

    friend bool operator==(const TaskInfo&, const TaskInfo&) = default;
};
} // namespace CalendarImport

// A task as the export planner sees it; updatedAt is the exported event's version.
namespace CalendarExport {
struct TaskInfo {
    QString id{};
    QString title{};
    std::optional<qint64> due{};
    bool done = false;
    qint64 updatedAt = 0;

    friend bool operator==(const TaskInfo&, const TaskInfo&) = default;
};
} // namespace CalendarExport

} // namespace moxiwell
