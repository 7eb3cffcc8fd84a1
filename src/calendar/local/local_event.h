#pragma once
// What the local calendar store reads of a calendar folder and of an event, as plain values:
// the rules that turn them into sources, incoming events and own events work on these, and
// only the store touches folders and files.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace moxiwell {

// One calendar: a folder under the calendar root.
struct LocalCalendarInfo {
    QString id{};                  // the folder's name
    QString title{};               // its "displayname" file, else the name
    std::optional<QString> color{}; // its "color" file as written, absent without one
    bool writable = false;         // the folder is writable

    friend bool operator==(const LocalCalendarInfo&, const LocalCalendarInfo&) = default;
};

// One attendee as far as the import cares.
struct LocalAttendee {
    bool currentUser = false; // the address is one of the user's ("calendarAddresses")
    bool declined = false;    // PARTSTAT=DECLINED

    friend bool operator==(const LocalAttendee&, const LocalAttendee&) = default;
};

// One event, or one occurrence of a recurring event. Times are ms since 1970 UTC; an
// all-day event starts at the local midnight of its first day and ends at that of the day
// after its last.
struct LocalEvent {
    QString eventId{};    // the file's name; updates and removals name it
    QString itemId{};     // "folder/file": the identity of an event without a UID
    QString externalId{}; // the UID, empty without one
    std::optional<QString> title{};
    std::optional<QString> url{};
    std::optional<QString> notes{}; // DESCRIPTION
    bool cancelled = false;         // STATUS:CANCELLED
    QList<LocalAttendee> attendees{};
    bool allDay = false;
    qint64 start = 0;
    qint64 end = 0;
    bool hasRecurrenceRules = false;      // RRULE or RDATE
    bool detached = false;                // an override of one occurrence (RECURRENCE-ID)
    std::optional<qint64> occurrenceDate{}; // where the series puts this occurrence
    // The latest of LAST-MODIFIED, DTSTAMP and the modification time of its file.
    std::optional<qint64> lastModified{};

    friend bool operator==(const LocalEvent&, const LocalEvent&) = default;
};

} // namespace moxiwell
