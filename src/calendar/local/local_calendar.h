#pragma once
// The local calendar store: the user's calendars as a folder of calendar folders of .ics
// files (the vdir layout that khal and vdirsyncer share), read and written with libical.
// It is the calendar bridge of the desktop's own calendars: it lists them as sources, reads
// the events of chosen calendars for import, reads back the events the program exported
// (own events) and writes an export plan into a calendar.

#include "calendar/local/local_calendars.h"
#include "calendar/local/local_event.h"
#include "calendar/local/vdir.h"
#include "model/calendar.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QFileSystemWatcher;
class QSettings;

namespace moxiwell {

class FileWorker;

// Where the calendars live and which addresses are the user's.
struct LocalCalendarConfig {
    QString root{};          // the folder holding one folder per calendar
    QStringList addresses{}; // the user's e-mail addresses, lower case

    // "calendarFolder" ("~/" is the home folder), by default $XDG_DATA_HOME/calendars
    // (~/.local/share/calendars without it), and "calendarAddresses".
    [[nodiscard]] static LocalCalendarConfig fromSettings(const QSettings& defaults);
};

// Every sub-folder of the root whose name does not begin with "." is a calendar: its id is
// the folder's name, its title the "displayname" file in it (else the name), its colour the
// "color" file. Every "*.ics" file in it is an event file; a file is left out (and logged)
// when it does not parse or is over 4 MiB, an event when its times cannot be read as they
// were meant.
//
// Calendar ids and event ids are matched against the names listed in the root and in the
// calendar, never joined into paths: "..", "a/b" or "" match nothing. Operations fail with
// LocalCalendarError; none answers "no data" for a read that failed.
//
// The files are read and written on a thread of the store's own, and every piece of libical
// work runs in the file reader's process (ReaderProcess): a file may take about a second of
// it, then the reader is stopped, the events it gave until then are kept and the rest of the
// file is left out, with one log line, while the file stays as it is. A reader that ends by
// itself is started again for the file. What a file gave is kept, by name, size,
// modification time and inode, for the next read.
//
// A file not read whole (stopped, interrupted, cut at maxEventsPerFile events, or too large)
// is no file without the events that were not read: the own-events read names each task
// asked about whose link its text holds as an event that could not be read ("unread"), once
// per calendar, and nothing in such a file is written.
//
// Own events are named "<file>#<task id>" (the id percent-encoded, "." and "#" too): an
// update or a removal changes that task's event in the file and nothing else. A file is
// written back only when it still is the one read (size, modification time, inode and
// bytes), never when libical could not read all of it or its mode forbids writing, and a
// link is written where it points; what is refused is logged once and not tried again
// while the file stays as it is.
class LocalCalendarStore final : public LocalCalendars {
    Q_OBJECT

public:
    using ConfigSource = std::function<LocalCalendarConfig()>;
    using Clock = std::function<qint64()>;

    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;
    // The events and occurrences one file may give; the rest is left out, and the file is
    // one not read whole. Of a file not read whole, at most this many tasks whose links it
    // holds are kept between reads.
    static constexpr qsizetype maxEventsPerFile = 10'000;
    // The events one import run takes, all calendars together; the rest waits.
    static constexpr qsizetype maxImportEvents = 10'000;
    // A file too large to read is still looked through for the task links it holds, up to
    // this size: the export must know which tasks' events it may hold.
    static constexpr qint64 maxScannedSize = 16 * 1024 * 1024;
    // Changes of the folders within this time make one `changed`.
    static constexpr int changeDelayMs = 200;
    // The calendar requestAccess() makes.
    static inline const QString firstCalendar = QStringLiteral("Moxiwell");

    // `config` is read at every operation; `calendar` is the user's time zone (floating
    // times, all-day dates, the zone written into events); `clock` stamps written events;
    // `reader` is the file reader program (ReaderProcess::defaultProgram() when empty).
    explicit LocalCalendarStore(ConfigSource config, Calendar calendar = Calendar(),
                                Clock clock = {}, QString reader = {}, QObject* parent = nullptr);
    ~LocalCalendarStore() override;

    // "full" when the root can be read, "notDetermined" when it does not exist, "denied"
    // otherwise.
    [[nodiscard]] QString accessStatus() const override;
    // Makes the root with one calendar, "Moxiwell", when it does not exist; true when the
    // root can then be read. Throws when it cannot be made.
    [[nodiscard]] QCoro::Task<bool> requestAccess() override;

    // The sources JSON: one object per calendar, by name. Throws when the root cannot be read.
    [[nodiscard]] QByteArray calendarsJSON() override;
    // The incoming-events JSON for the events of the listed calendars that overlap the
    // `days` local days from today, at most maxImportEvents of them (calendars and files in
    // name order); unknown ids are ignored. An event's "changed" is the
    // latest of its LAST-MODIFIED, its DTSTAMP and its file's modification time. A calendar
    // or file that cannot be read is logged and left out (the import never deletes). Fails
    // when the root cannot be read or the file reader cannot run.
    [[nodiscard]] QCoro::Task<QByteArray> incomingEventsJSON(QStringList calendars, int days,
                                                             qint64 now) override;
    // The own-events JSON for the events of the calendar `target` in [from, to), and the
    // unread events of its files not read whole: one per task of `tasks` whose link such a
    // file holds (the first file in name order names it), each with the highest version its
    // links there give; "[]" when there is no such calendar. Fails when the root, the
    // calendar or one of its files cannot be read (or a file too large to read cannot be
    // looked through), so that a failed read is never taken for "no events".
    [[nodiscard]] QCoro::Task<QByteArray> ownEventsJSON(QString target, qint64 from, qint64 to,
                                                        QSet<QString> tasks) override;
    // Writes a plan ({"create": [drafts], "update": [drafts], "remove": [event ids]}) into
    // the calendar `target`: every file is staged first, then all are made durable and
    // renamed into place; a staging failure changes nothing. Updates and removals name
    // events of the target only; those that do not exist are skipped. Gives the removals
    // that were not carried out, as the plan named them: their file was not read whole,
    // forbids writing, could not be written back whole or changed before it was written.
    // Fails when there is no such calendar, the text is no JSON or a file cannot be read or
    // written; a text that is no JSON object changes nothing.
    [[nodiscard]] QCoro::Task<QStringList> applyPlan(QString target, QByteArray json) override;

    // Watches the root and its calendars from now on. Changes within changeDelayMs make one
    // `changed`, and only when a folder then differs from what the watcher saw last or the
    // store itself left there: the store's own writes are no change from outside.
    void watch() override;

    // A folder's entries as the watcher compares them.
    using Listing = QList<std::tuple<QByteArray, bool, qint64, qint64, quint64>>;

private:
    struct Files;

    void noteOwnWrite(const QString& folder, const Listing& before, std::optional<Listing> after);
    void noteChange(const QString& folder);
    void settled();
    void rewatch();
    void seeAsItIs(const QString& folder);

    ConfigSource config_;
    Calendar calendar_;
    Clock clock_;
    std::shared_ptr<Files> files_; // the worker's: touched on its thread only
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer settle_;
    QHash<QString, Listing> seen_; // watched folder → its entries as last seen or written
    QSet<QString> touched_;        // folders reported since the last `changed`
    int writing_ = 0;              // plans being written: the watcher waits for them
    std::unique_ptr<FileWorker> worker_; // last: closed first
};

} // namespace moxiwell
