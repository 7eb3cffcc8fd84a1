#pragma once
// What the local calendar store and its file reader (the program moxiwell-calendar-reader)
// say to each other over a socket: the store sends one request at a time, the reader answers
// it with a stream of replies that ends with a Done. Every message is a 32-bit length in
// network order followed by that many bytes of QDataStream data.
//
// The reader does every piece of libical work on the text of a file: reading its events,
// and writing an event into it or taking events out of it. It runs in a process of its own
// so that the store can stop it at any point, whatever libical is doing, and so that its
// memory and stack are bounded.

#include "calendar/local/bridge_rules.h"
#include "calendar/local/ics_writer.h"
#include "calendar/local/local_event.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace moxiwell::calendarReader {

// The largest message either side accepts: a file's text (at most 4 MiB) with room to spare.
inline constexpr quint32 maxMessage = 16 * 1024 * 1024;

struct Request {
    enum class Kind : quint8 {
        Read = 1,   // the events of `text`: Event replies, Note replies, then Done
        Update = 2, // `text` with `fields` written into the event of `taskId`
        Remove = 3, // `text` without the program's events (those of `taskId` when given)
        Create = 4, // a new file's text for `fields` with the UID `uid`
    };
    Kind kind = Kind::Read;
    QString zone{};    // the user's time zone (floating times, all-day dates, written events)
    QByteArray text{}; // Read, Update, Remove
    qint64 from = 0;   // Read: occurrences of series in [from, to)
    qint64 to = 0;
    QStringList addresses{};          // Read: the user's addresses, lower case
    std::optional<QString> taskId{};  // Update (always), Remove (only that task's events)
    bool exact = false;               // Update: that task's event only, no other
    CalendarExport::EventFields fields{}; // Update, Create
    qint64 now = 0;                   // Update, Create: DTSTAMP and LAST-MODIFIED
    QString uid{};                    // Create
};

struct Reply {
    enum class Kind : quint8 {
        Event = 1, // one event as read (`event`); `series`: an occurrence of a series
        Note = 2,  // what a read left out and why (`note`)
        Done = 3,  // the end of the answer
    };
    Kind kind = Kind::Done;
    LocalEvent event{};
    bool series = false;
    QString note{};
    // Done of a Read: the text was an iCalendar object, and whether it holds series.
    bool parsed = false;
    bool hasSeries = false;
    // Done of a write: the new text, or none with `problem`; for a Remove what is left.
    std::optional<QByteArray> text{};
    RemovedEvents::Kind removed = RemovedEvents::Kind::Keep;
    QString problem{};
};

// The bytes of one message, its length in front.
[[nodiscard]] QByteArray frame(const Request& request);
[[nodiscard]] QByteArray frame(const Reply& reply);
// A message's bytes (without the length) read back; none when they do not decode.
[[nodiscard]] std::optional<Request> requestFrom(const QByteArray& bytes);
[[nodiscard]] std::optional<Reply> replyFrom(const QByteArray& bytes);

} // namespace moxiwell::calendarReader
