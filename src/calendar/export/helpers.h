#pragma once
// Date and identifier helpers shared by the export planner and the two calendar back ends.
// Every day boundary is the start of a local date reached by counting dates.

#include "model/calendar.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace moxiwell::CalendarExport {

// The export window: from the start of yesterday to the start of the date `days` dates
// after today; it holds from and excludes to.
struct Window {
    qint64 from = 0;
    qint64 to = 0;

    friend bool operator==(const Window&, const Window&) = default;
};
[[nodiscard]] Window window(qint64 now, int days, const Calendar& calendar);

// The last millisecond of the instant's local day: its date-only due.
[[nodiscard]] qint64 endOfDay(qint64 ms, const Calendar& calendar);
// The local date as "yyyy-mm-dd" (the 9th of March 2025 gives "2025-03-09").
[[nodiscard]] QString dayKey(qint64 ms, const Calendar& calendar);
// 64-bit FNV-1a over the text's UTF-8 bytes, in lowercase hexadecimal without leading zeros.
[[nodiscard]] QString hashId(const QString& text);
// False only for a date-only due (23:59:59.999 local).
[[nodiscard]] bool hasTime(qint64 ms, const Calendar& calendar);

// The task link, "moxiwell://task/<task id>?v=<version>", that every exported event carries.
// The id is percent-encoded (UTF-8, every byte outside A-Z, a-z, 0-9, "_" and "-"), so any
// id gives a link that is a valid URL and reads back as that id; ids of the id maker are
// written as they are.
struct TaskLink {
    QString taskId{};
    qint64 v = 0;

    friend bool operator==(const TaskLink&, const TaskLink&) = default;
};
[[nodiscard]] QString taskLinkText(const QString& taskId, qint64 v);
// The first task link anywhere in the text: the id runs from "moxiwell://task/" to the first
// "?" (no white space) and is percent-decoded, so links that wrote an id as it was are read
// too; the version is a signed decimal. None without a match, or when the version does not
// fit in 64 bits.
[[nodiscard]] std::optional<TaskLink> findTaskLink(const QString& text);
// Hands `each` every task link in the bytes, by the same rule, in their order, as often as
// the bytes hold it, until it answers false. Nothing is gathered: a text of many links costs
// no memory for them.
void forEachTaskLink(QByteArrayView bytes, const std::function<bool(TaskLink&&)>& each);

// An event's title as calendar files keep it: valid Unicode, without control characters
// other than tabs and line breaks, without white space at either end. The writer writes
// this form, and the planner compares titles in it, so that a title the files cannot hold
// as it is does not count as changed at every run.
[[nodiscard]] QString eventTitle(const QString& title);

} // namespace moxiwell::CalendarExport
