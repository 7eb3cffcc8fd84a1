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

class IcsFile;
struct IcsZones;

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
// "color" file. Every "*.ics" file in it is an event whose event id is the file's name; a
// file is left out (and logged) when it does not parse or is over 4 MiB, an event when its
// times cannot be read as they were meant.
//
// Calendar ids and event ids are matched against the names listed in the root and in the
// calendar, never joined into paths: "..", "a/b" or "" match nothing. Operations throw
// LocalCalendarError on a failure; none answers "no data" for a read that failed.
//
// Parsed files are kept, by name, size, modification time and inode, for the next read.
class LocalCalendarStore final : public LocalCalendars {
    Q_OBJECT

public:
    using ConfigSource = std::function<LocalCalendarConfig()>;
    using Clock = std::function<qint64()>;

    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;
    // Changes of the folders within this time make one `changed`.
    static constexpr int changeDelayMs = 200;
    // The calendar requestAccess() makes.
    static inline const QString firstCalendar = QStringLiteral("Moxiwell");

    // `config` is read at every operation; `calendar` is the user's time zone (floating
    // times, all-day dates, the zone written into events); `clock` stamps written events.
    explicit LocalCalendarStore(ConfigSource config, Calendar calendar = Calendar(),
                                Clock clock = {}, QObject* parent = nullptr);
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
    // `days` local days from today; unknown ids are ignored. An event's "changed" is the
    // latest of its LAST-MODIFIED, its DTSTAMP and its file's modification time. A calendar
    // or file that cannot be read is logged and left out (the import never deletes). Throws
    // when the root cannot be read.
    [[nodiscard]] QByteArray incomingEventsJSON(const QStringList& calendars, int days,
                                                qint64 now) override;
    // The own-events JSON for the events of the calendar `target` in [from, to); "[]" when
    // there is no such calendar. Throws when the root, the calendar or one of its files
    // cannot be read, so that a failed read is never taken for "no events".
    [[nodiscard]] QByteArray ownEventsJSON(const QString& target, qint64 from,
                                           qint64 to) override;
    // Writes a plan ({"create": [drafts], "update": [drafts], "remove": [event ids]}) into
    // the calendar `target`: every file is staged first, then all are made durable and
    // renamed into place; a staging failure changes nothing. Updates and removals name
    // files of the target only; those that do not exist are skipped. Throws when there is no
    // such calendar, the text is no JSON or a file cannot be read or written; a text that is
    // no JSON object changes nothing.
    void applyPlan(const QString& target, const QByteArray& json) override;

    // Watches the root and its calendars from now on. Changes within changeDelayMs make one
    // `changed`, and only when a folder then differs from what the watcher saw last or the
    // store itself left there: the store's own writes are no change from outside.
    void watch() override;

private:
    struct Folder {
        LocalCalendarInfo info;
        QByteArray path;
    };
    // A file as last parsed, with what stat() told of it then.
    struct Cached {
        qint64 size = 0;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        std::shared_ptr<const IcsFile> file; // none: skipped for its size
        bool cutLogged = false; // what a read of it left out has been logged
        quint64 generation = 0; // the read that last listed it
    };

    [[nodiscard]] QList<Folder> folders(const QString& root) const;
    // Calls `onEvent` for the events of the folder that overlap [from, to). Strict: a file that
    // cannot be read throws; otherwise it is logged and left out.
    void readEvents(const Folder& folder, qint64 from, qint64 to, const QStringList& addresses,
                    bool strict, const std::function<void(LocalEvent&&)>& onEvent);
    // A folder's entries as the watcher compares them.
    using Listing = QList<std::tuple<QByteArray, bool, qint64, qint64, quint64>>;
    [[nodiscard]] static Listing listingOf(const QList<vdir::Entry>& entries);
    [[nodiscard]] bool isAsLastSeen(const QString& folder, const QList<vdir::Entry>& entries) const;
    void noteOwnWrite(const QString& folder);
    void noteChange(const QString& folder);
    void settled();
    void rewatch();

    ConfigSource config_;
    Calendar calendar_;
    Clock clock_;
    QHash<QByteArray, QHash<QByteArray, Cached>> cache_; // folder path → file name → parse
    std::shared_ptr<IcsZones> zones_;                    // ICU's zones the files name
    quint64 generation_ = 0;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer settle_;
    QHash<QString, Listing> seen_; // watched folder → its entries as last seen or written
    QSet<QString> touched_;        // folders reported since the last `changed`
};

} // namespace moxiwell
