#include "calendar/local/local_calendar.h"

#include "calendar/local/bridge_rules.h"
#include "calendar/local/file_worker.h"
#include "calendar/local/ics_reader.h"
#include "calendar/local/reader_process.h"
#include "calendar/local/vdir.h"
#include "platform/defaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLocalCalendar, "moxiwell.calendar.local")

namespace moxiwell {

using calendarReader::Reply;
using calendarReader::Request;
using vdir::joined;

namespace {

const QString full = QStringLiteral("full");
const QString denied = QStringLiteral("denied");
const QString notDetermined = QStringLiteral("notDetermined");

// The file reader cannot run (or the store is closing): every file would fail alike, so the
// whole operation does.
class ReaderError : public LocalCalendarError {
public:
    using LocalCalendarError::LocalCalendarError;
};

struct Folder {
    LocalCalendarInfo info;
    QByteArray path;
};

bool isEventFile(const vdir::Entry& e)
{
    return e.name.endsWith(".ics") && !e.name.startsWith('.');
}

// A small text file of a calendar folder ("displayname", "color"), trimmed; none when it
// is missing, unreadable, no regular file (a FIFO is never waited on) or empty.
std::optional<QString> folderText(const QByteArray& folder, const char* name)
{
    const int fd = open(joined(folder, name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    char buffer[4096];
    ssize_t n = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, buffer, sizeof buffer);
    close(fd);
    if (n <= 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(buffer, n).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// The calendars under the root, by name; throws when the root cannot be read.
QList<Folder> folders(const QString& root)
{
    const QByteArray rootPath = QFile::encodeName(root);
    QList<Folder> out;
    for (const vdir::Entry& e : vdir::list(rootPath)) {
        if (!e.folder || e.name.startsWith('.'))
            continue;
        Folder f;
        f.info.id = QFile::decodeName(e.name);
        if (QFile::encodeName(f.info.id) != e.name)
            continue; // a name that no id could match
        f.path = joined(rootPath, e.name);
        f.info.title = folderText(f.path, "displayname").value_or(f.info.id);
        f.info.color = folderText(f.path, "color");
        f.info.writable = access(f.path.constData(), W_OK) == 0;
        out.append(std::move(f));
    }
    return out;
}

std::optional<Folder> folderOf(const QString& root, const QString& id)
{
    for (Folder& f : folders(root)) {
        if (f.info.id == id)
            return std::move(f);
    }
    return std::nullopt;
}

// The objects of a plan member that is an array of objects, else none.
QList<QJsonObject> objects(const QJsonValue& member)
{
    QList<QJsonObject> out;
    for (const QJsonValue& v : member.toArray()) {
        if (!v.isObject())
            return {};
        out.append(v.toObject());
    }
    return out;
}

QStringList strings(const QJsonValue& member)
{
    QStringList out;
    for (const QJsonValue& v : member.toArray()) {
        if (!v.isString())
            return {};
        out.append(v.toString());
    }
    return out;
}

// The event id of the task's event in the file `name`.
QString eventIdOf(const QString& name, const QString& taskId)
{
    return name + u'#' + QString::fromLatin1(QUrl::toPercentEncoding(taskId, {}, "."));
}

// The event id of an event of the file `name`: with a task link, the file and the task, so
// that a file holding several tasks' events has an event per task.
QString eventIdOf(const QString& name, const LocalEvent& event)
{
    const std::optional<CalendarExport::TaskLink> link = CalendarExport::taskLink(event);
    return link ? eventIdOf(name, link->taskId) : name;
}

// The text with its folded lines joined: each line break (CR LF, LF or CR alone) followed by
// a space or a tab is taken out with it.
QByteArray unfolded(const QByteArray& text)
{
    QByteArray out;
    qsizetype kept = 0; // the start of the bytes not copied yet
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        qsizetype next = i + 1;
        if (c == '\r' && next < text.size() && text[next] == '\n')
            ++next;
        if (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
            if (kept == 0)
                out.reserve(text.size());
            out += QByteArrayView(text).sliced(kept, i - kept);
            kept = next + 1;
            i = next;
        }
    }
    if (kept == 0)
        return text; // no folded line: the text itself, not a copy
    out += QByteArrayView(text).sliced(kept);
    return out;
}

// The tasks of the events read.
QSet<QString> tasksOf(const QList<LocalEvent>& events)
{
    QSet<QString> out;
    for (const LocalEvent& event : events) {
        if (const std::optional<CalendarExport::TaskLink> link = CalendarExport::taskLink(event))
            out.insert(link->taskId);
    }
    return out;
}

// The tasks whose links a text holds, each once.
struct Mentions {
    // In the order of their first link, each with the highest version its links give: of
    // the events of one task, the one that may be newer than the task decides.
    QList<CalendarExport::TaskLink> tasks{};
    // The text holds links of more tasks than were to be kept: `tasks` is empty, and the
    // text is looked through again for the tasks that are asked about.
    bool cut = false;
};

// The tasks whose links the text holds (its lines unfolded), but those of `read` (their
// events were read); with `asked`, only those in it. A text of more than `limit` such tasks
// is cut, whatever else it holds.
Mentions mentionsIn(const QByteArray& text, const QSet<QString>& read, const QSet<QString>* asked,
                    qsizetype limit)
{
    Mentions out;
    QHash<QString, qsizetype> at;
    CalendarExport::forEachTaskLink(unfolded(text), [&](CalendarExport::TaskLink&& link) {
        if (read.contains(link.taskId) || (asked && !asked->contains(link.taskId)))
            return true;
        if (const auto it = at.constFind(link.taskId); it != at.cend()) {
            qint64& v = out.tasks[*it].v;
            v = std::max(v, link.v);
            return true;
        }
        if (out.tasks.size() == limit) {
            out.tasks.clear();
            out.cut = true;
            return false;
        }
        at.insert(link.taskId, out.tasks.size());
        out.tasks.append(std::move(link));
        return true;
    });
    return out;
}

// The file and the task an event id names; none for an id of another form.
std::optional<std::pair<QByteArray, QString>> fileAndTask(const QString& eventId)
{
    const qsizetype hash = eventId.lastIndexOf(u'#');
    if (hash <= 0 || hash == eventId.size() - 1)
        return std::nullopt;
    return std::pair{QFile::encodeName(eventId.left(hash)),
                     QUrl::fromPercentEncoding(eventId.mid(hash + 1).toLatin1())};
}

LocalCalendarStore::Listing listingOf(const QList<vdir::Entry>& entries)
{
    LocalCalendarStore::Listing out;
    out.reserve(entries.size());
    for (const vdir::Entry& e : entries) {
        // A calendar folder's own times change with its files: its files are watched instead.
        out.append(e.folder ? std::make_tuple(e.name, true, qint64(0), qint64(0), e.inode)
                            : std::make_tuple(e.name, false, e.size, e.mtimeNs, e.inode));
    }
    return out;
}

std::optional<LocalCalendarStore::Listing> listingNow(const QByteArray& folder)
{
    try {
        return listingOf(vdir::list(folder));
    } catch (const LocalCalendarError&) {
        return std::nullopt;
    }
}

// Whether the file's mode forbids writing it (root's writes pass any mode, so the mode is
// asked, not access() alone).
bool readOnly(const QByteArray& path, const vdir::Entry& e)
{
    return (e.mode & 0222) == 0 || access(path.constData(), W_OK) != 0;
}

// What a plan's write did to a folder, for the watcher.
struct Written {
    QString folder;
    LocalCalendarStore::Listing before;
    std::optional<LocalCalendarStore::Listing> after;
    QStringList notRemoved; // the plan's removals not carried out
};

} // namespace

// The store's side on its worker thread: the file reader, what the files gave, and the
// writes refused.
struct LocalCalendarStore::Files {
    Files(Calendar c, QString program, int wake)
        : calendar(std::move(c)), zone(calendar.timeZoneId()), reader(std::move(program), wake)
    {
    }

    // The occurrences of a file's series in one range.
    struct Range {
        qint64 from = 0;
        qint64 to = 0;
        QList<LocalEvent> occurrences{};
    };
    // What one version of a file gave.
    struct Cached {
        vdir::Version version{};
        QStringList addresses{};
        QList<LocalEvent> singles{}; // every event that is no occurrence of a series
        bool hasSeries = false;
        // The ranges its series were read for, the latest first: the import's and the
        // export's are both kept, so that an unchanged file is read once whichever is asked.
        QList<Range> ranges{};
        // Not all of its events were read: its read was stopped or interrupted, it gives more
        // than maxEventsPerFile events, or it is too large. It is then no file without the
        // events that were not read: `mentions` are the tasks whose links its text holds that
        // no event read carries (`scanned`: its text could be looked through for them). Of a
        // text that names more tasks than are kept, the tasks asked about are looked for
        // again at each read of the program's events.
        bool whole = true;
        bool costly = false; // it overran its budget or is too large: not read again unchanged
        bool capped = false; // read to its end, it gives more than maxEventsPerFile events
        Mentions mentions{};
        bool scanned = true;
        quint64 generation = 0; // the read that last listed it

        [[nodiscard]] const Range* range(qint64 from, qint64 to) const
        {
            for (const Range& r : ranges) {
                if (r.from == from && r.to == to)
                    return &r;
            }
            return nullptr;
        }
        // Whether it answers a read of that file version for the range.
        [[nodiscard]] bool answers(const vdir::Version& v, const QStringList& a, qint64 from,
                                   qint64 to) const
        {
            return version == v && addresses == a &&
                   (costly || (readToTheEnd() && (!hasSeries || range(from, to))));
        }
        // Read again while it stays as it is, it gives what it gave.
        [[nodiscard]] bool readToTheEnd() const { return whole || capped; }
    };
    // The writes refused on one version of a file.
    struct Refused {
        vdir::Version version{};
        QSet<QByteArray> requests{};
        bool forMode = false; // its mode forbade writing: a change of mode alone ends it
    };
    using OnEvent = std::function<bool(LocalEvent&&)>;
    using OnPartial = std::function<void(const QByteArray& name, const Cached& file)>;

    Calendar calendar;
    QString zone;
    ReaderProcess reader;
    QHash<QByteArray, QHash<QByteArray, Cached>> cache; // folder → file name → what it gave
    QHash<QByteArray, Refused> refused;                  // file path → what was refused
    quint64 generation = 0;

    QByteArray incoming(const LocalCalendarConfig& config, const QStringList& calendars, int days,
                        qint64 now);
    QByteArray own(const LocalCalendarConfig& config, const QString& target, qint64 from,
                   qint64 to, const QSet<QString>& asked);
    Written apply(const QString& root, const QString& target, const QByteArray& json, qint64 now);

private:
    // Hands `onEvent` each event of the folder's files that overlaps [from, to), file by file
    // in name order, until it answers false; then false. `onPartial` is told of each file
    // that could not be read whole.
    bool readEvents(const Folder& folder, qint64 from, qint64 to, const QStringList& addresses,
                    bool strict, const OnEvent& onEvent, const OnPartial& onPartial = {});
    // Reads the file through the reader; none when it cannot be read and the read is not
    // strict. Throws when the reader cannot run.
    std::optional<Cached> readFile(const QByteArray& path, const vdir::Entry& e,
                                   const Cached* before, qint64 from, qint64 to,
                                   const QStringList& addresses, bool strict);
    // The text the reader answers a write request with; none when it refused (logged once
    // per version of the file, with `key` remembered) or was interrupted (tried again when
    // planned again).
    std::optional<Reply> write(const Request& request, const QByteArray& path,
                               const vdir::Version& version, const QByteArray& key);
    void refuse(const QByteArray& path, const vdir::Version& version, const QByteArray& key,
                const QString& why, bool forMode = false);
    [[nodiscard]] bool wasRefused(const QByteArray& path, const vdir::Version& version,
                                  const QByteArray& key) const;
    [[noreturn]] static void readerFailed(ReaderProcess::Outcome outcome, const QString& why);
};

void LocalCalendarStore::Files::readerFailed(ReaderProcess::Outcome outcome, const QString& why)
{
    if (outcome == ReaderProcess::Outcome::Stopped)
        throw ReaderError(QStringLiteral("the calendar files are closing"));
    throw ReaderError(why);
}

std::optional<LocalCalendarStore::Files::Cached>
LocalCalendarStore::Files::readFile(const QByteArray& path, const vdir::Entry& e,
                                    const Cached* before, qint64 from, qint64 to,
                                    const QStringList& addresses, bool strict)
{
    Cached fresh;
    fresh.version = e.version();
    fresh.addresses = addresses;
    if (e.size > maxFileSize) {
        fresh.whole = false;
        fresh.costly = true;
        try {
            fresh.mentions = mentionsIn(vdir::read(path, maxScannedSize).text, {}, nullptr,
                                        maxEventsPerFile);
        } catch (const LocalCalendarError&) {
            fresh.scanned = false;
        }
        if (!before || before->version != fresh.version)
            qCWarning(lcLocalCalendar, "skipped %s: it is larger than 4 MiB", path.constData());
        return fresh;
    }
    vdir::Read read;
    try {
        read = vdir::read(path, maxFileSize);
    } catch (const LocalCalendarError& error) {
        if (strict)
            throw;
        qCWarning(lcLocalCalendar, "skipped %s", qUtf8Printable(error.description()));
        return std::nullopt;
    }
    fresh.version = read.version;
    Request request;
    request.kind = Request::Kind::Read;
    request.zone = zone;
    request.text = read.text;
    request.from = from;
    request.to = to;
    request.addresses = addresses;
    QStringList notes;
    Reply done;
    QString why;
    Range range{from, to, {}};
    ReaderProcess::Outcome outcome = ReaderProcess::Outcome::Done;
    qsizetype events = 0;
    // A reader that ended by itself (it crashed, or something outside killed it) is started
    // again for the file, once: only what the file costs counts against it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        fresh.singles.clear();
        range.occurrences.clear();
        notes.clear();
        events = 0;
        outcome = reader.exchange(
            request,
            [&](Reply&& reply) {
                if (reply.kind == Reply::Kind::Note) {
                    if (notes.size() < maxEventsPerFile)
                        notes.append(reply.note);
                } else if (++events > maxEventsPerFile) {
                    if (events == maxEventsPerFile + 1)
                        notes.append(QStringLiteral("its events are read up to %1: the rest is "
                                                    "left out, and nothing in it is changed or "
                                                    "removed while it stays as it is")
                                         .arg(maxEventsPerFile));
                } else if (reply.series) {
                    range.occurrences.append(std::move(reply.event));
                } else {
                    fresh.singles.append(std::move(reply.event));
                }
            },
            &done, &why);
        if (outcome != ReaderProcess::Outcome::Ended)
            break;
    }
    switch (outcome) {
    case ReaderProcess::Outcome::Done:
        fresh.hasSeries = done.hasSeries;
        if (fresh.hasSeries)
            fresh.ranges.append(std::move(range));
        // The events after the cut may be the program's, as those of a stopped read.
        if (events > maxEventsPerFile) {
            fresh.whole = false;
            fresh.capped = true;
            fresh.mentions =
                mentionsIn(request.text, tasksOf(fresh.singles), nullptr, maxEventsPerFile);
        }
        break;
    case ReaderProcess::Outcome::Overran:
        fresh.costly = true;
        [[fallthrough]];
    case ReaderProcess::Outcome::TimedOut:
    case ReaderProcess::Outcome::Ended:
        fresh.whole = false;
        fresh.mentions = mentionsIn(request.text, tasksOf(fresh.singles), nullptr, maxEventsPerFile);
        break;
    case ReaderProcess::Outcome::Failed:
    case ReaderProcess::Outcome::Stopped:
        readerFailed(outcome, why);
    }
    // What a version of a file leaves out is logged once, not at every range it is read for.
    if (!before || before->version != fresh.version) {
        for (const QString& note : std::as_const(notes))
            qCWarning(lcLocalCalendar, "%s: %s", path.constData(), qUtf8Printable(note));
        if (fresh.costly)
            qCWarning(lcLocalCalendar,
                      "%s: its reading was stopped (%s); the events read until then are kept and "
                      "the rest is left out while the file stays as it is",
                      path.constData(), qUtf8Printable(why));
        else if (!fresh.whole && !fresh.capped)
            qCWarning(lcLocalCalendar,
                      "%s: its reading was interrupted (%s); the events read until then are kept "
                      "and it is read again next time",
                      path.constData(), qUtf8Printable(why));
    }
    return fresh;
}

bool LocalCalendarStore::Files::readEvents(const Folder& folder, qint64 from, qint64 to,
                                           const QStringList& addresses, bool strict,
                                           const OnEvent& onEvent, const OnPartial& onPartial)
{
    const QList<vdir::Entry> entries = vdir::list(folder.path);
    QHash<QByteArray, Cached>& cached = cache[folder.path];
    // What files no longer in the folder gave goes; the others' stays, whether or not this
    // read gets to them.
    const quint64 seen = ++generation;
    for (const vdir::Entry& e : entries) {
        if (const auto it = cached.find(e.name); it != cached.end())
            it->generation = seen;
    }
    cached.removeIf([seen](const auto& item) { return item.value().generation != seen; });
    cached.reserve(entries.size());
    for (const vdir::Entry& e : entries) {
        if (!isEventFile(e))
            continue;
        if (e.broken || !e.file) {
            if (e.broken)
                qCWarning(lcLocalCalendar, "skipped %s: it cannot be found",
                          joined(folder.path, e.name).constData());
            continue;
        }
        auto it = cached.find(e.name);
        if (it == cached.end() || !it->answers(e.version(), addresses, from, to)) {
            std::optional<Cached> fresh =
                readFile(joined(folder.path, e.name), e, it == cached.end() ? nullptr : &*it,
                         from, to, addresses, strict);
            if (!fresh)
                continue;
            // What each event is named and when it changed are the file's, worked out once
            // per version of it.
            const QString name = QFile::decodeName(e.name);
            const QString itemId = folder.info.id + u'/' + name;
            // Whoever wrote the file last moved its modification time, not always its stamps
            // (khal's edit raises SEQUENCE only): an event changed no earlier than its file.
            const qint64 written = fresh->version.mtimeNs / 1'000'000;
            const auto named = [&](QList<LocalEvent>& list) {
                for (LocalEvent& event : list) {
                    event.eventId = eventIdOf(name, event);
                    event.itemId = itemId;
                    event.lastModified = std::max(event.lastModified.value_or(written), written);
                }
            };
            named(fresh->singles);
            for (Range& r : fresh->ranges)
                named(r.occurrences);
            // The same version read for another range keeps what it gave for the one before
            // (a file cut at maxEventsPerFile in one range only is taken as it was read last).
            if (it != cached.end() && it->readToTheEnd() && it->whole == fresh->whole &&
                fresh->readToTheEnd() && it->version == fresh->version &&
                it->addresses == fresh->addresses) {
                for (Range& r : it->ranges) {
                    if (fresh->ranges.size() < 2 && !fresh->range(r.from, r.to))
                        fresh->ranges.append(std::move(r));
                }
            }
            fresh->generation = seen;
            it = cached.insert(e.name, std::move(*fresh));
        }
        if (!it->whole && onPartial)
            onPartial(e.name, *it);
        const auto give = [&](const QList<LocalEvent>& events) {
            for (const LocalEvent& event : events) {
                if (IcsFile::overlaps(event.start, event.end, from, to) && !onEvent(LocalEvent(event)))
                    return false;
            }
            return true;
        };
        if (!give(it->singles))
            return false;
        if (const Range* r = it->range(from, to); r && !give(r->occurrences))
            return false;
    }
    return true;
}

QByteArray LocalCalendarStore::Files::incoming(const LocalCalendarConfig& config,
                                               const QStringList& calendars, int days, qint64 now)
{
    const auto done = qScopeGuard([this] { reader.stop(); });
    const QSet<QString> wanted(calendars.begin(), calendars.end());
    QList<Folder> kept;
    for (Folder& f : folders(config.root)) {
        if (wanted.contains(f.info.id))
            kept.append(std::move(f));
    }
    QJsonArray out;
    if (kept.isEmpty())
        return CalendarExport::jsonText(out);
    const qint64 from = calendar.startOfDay(now);
    const qint64 to = calendar.startOfDayAfter(now, days);
    // One run takes at most maxImportEvents events: the calendars and their files in name
    // order, and what comes after the bound is left out of this run.
    QString leftOut;
    for (const Folder& f : std::as_const(kept)) {
        try {
            readEvents(f, from, to, config.addresses, false, [&](LocalEvent&& event) {
                std::optional<QJsonObject> o =
                    CalendarExport::importDictionary(event, from, now, calendar);
                if (!o)
                    return true;
                if (out.size() == maxImportEvents) {
                    leftOut = event.itemId;
                    return false;
                }
                out.append(*o);
                return true;
            });
        } catch (const ReaderError&) {
            throw;
        } catch (const LocalCalendarError& error) {
            // The folder cannot be listed: its events stay as they were imported.
            qCWarning(lcLocalCalendar, "calendar left out of the import: %s",
                      qUtf8Printable(error.description()));
        }
        if (!leftOut.isEmpty()) {
            qCWarning(lcLocalCalendar,
                      "the import takes at most %lld events in one run: the events from %s on "
                      "are left out",
                      qlonglong(maxImportEvents), qUtf8Printable(leftOut));
            break;
        }
    }
    return CalendarExport::jsonText(out);
}

QByteArray LocalCalendarStore::Files::own(const LocalCalendarConfig& config, const QString& target,
                                          qint64 from, qint64 to, const QSet<QString>& asked)
{
    const auto done = qScopeGuard([this] { reader.stop(); });
    QJsonArray out;
    // The tasks named so far by an event that could not be read: one such event keeps a
    // task from being created again, or its removal from being taken as done.
    QSet<QString> unread;
    if (const std::optional<Folder> f = folderOf(config.root, target)) {
        readEvents(
            *f, from, to, config.addresses, true,
            [&](LocalEvent&& event) {
                if (std::optional<QJsonObject> o =
                        CalendarExport::ownEventDictionary(event, from, calendar))
                    out.append(*o);
                return true;
            },
            // A file not read whole may hold events of the program that were not read: each
            // task asked about whose link it holds has an event there that is neither known
            // nor gone.
            [&](const QByteArray& name, const Cached& file) {
                const QByteArray path = joined(f->path, name);
                if (!file.scanned)
                    throw LocalCalendarError(
                        QStringLiteral("%1 is larger than 4 MiB and cannot be looked through for "
                                       "the tasks whose events it holds (it cannot be read, or "
                                       "is larger than %2 bytes)")
                            .arg(QFile::decodeName(path))
                            .arg(maxScannedSize));
                if (asked.isEmpty())
                    return;
                // A text of more tasks than are kept is looked through again, for the tasks
                // asked about alone.
                const Mentions found =
                    file.mentions.cut
                        ? mentionsIn(vdir::read(path, maxScannedSize).text, tasksOf(file.singles),
                                     &asked, asked.size())
                        : file.mentions;
                for (const CalendarExport::TaskLink& link : found.tasks) {
                    if (!asked.contains(link.taskId) || unread.contains(link.taskId))
                        continue;
                    unread.insert(link.taskId);
                    out.append(CalendarExport::unreadOwnEvent(
                        eventIdOf(QFile::decodeName(name), link.taskId), link));
                }
            });
    }
    return CalendarExport::jsonText(out);
}

bool LocalCalendarStore::Files::wasRefused(const QByteArray& path, const vdir::Version& version,
                                           const QByteArray& key) const
{
    const auto it = refused.constFind(path);
    return it != refused.cend() && it->version == version && it->requests.contains(key);
}

void LocalCalendarStore::Files::refuse(const QByteArray& path, const vdir::Version& version,
                                       const QByteArray& key, const QString& why, bool forMode)
{
    Refused& r = refused[path];
    r.forMode = r.forMode || forMode;
    if (r.version != version || r.requests.isEmpty()) {
        r = Refused{version, {}, forMode};
        // One line per version of the file, whatever else is refused on it.
        qCWarning(lcLocalCalendar, "%s was not written: %s", path.constData(), qUtf8Printable(why));
    }
    r.requests.insert(key);
}

std::optional<Reply> LocalCalendarStore::Files::write(const Request& request,
                                                      const QByteArray& path,
                                                      const vdir::Version& version,
                                                      const QByteArray& key)
{
    Reply done;
    QString why;
    ReaderProcess::Outcome outcome = reader.exchange(request, [](Reply&&) {}, &done, &why);
    if (outcome == ReaderProcess::Outcome::Ended) // started again, once
        outcome = reader.exchange(request, [](Reply&&) {}, &done, &why);
    switch (outcome) {
    case ReaderProcess::Outcome::Done:
        break;
    case ReaderProcess::Outcome::Failed:
    case ReaderProcess::Outcome::Stopped:
        readerFailed(outcome, why);
    case ReaderProcess::Outcome::Overran:
        refuse(path, version, key, QStringLiteral("its reading was stopped (%1)").arg(why));
        return std::nullopt;
    case ReaderProcess::Outcome::TimedOut:
    case ReaderProcess::Outcome::Ended:
        // No fault of the file's: the next run tries again.
        qCWarning(lcLocalCalendar, "%s was not written this time: its reading was interrupted (%s)",
                  path.constData(), qUtf8Printable(why));
        return std::nullopt;
    }
    if (request.kind == Request::Kind::Update ? !done.text
                                              : done.removed == RemovedEvents::Kind::Keep) {
        refuse(path, version, key, done.problem);
        return std::nullopt;
    }
    return done;
}

Written LocalCalendarStore::Files::apply(const QString& root, const QString& target,
                                         const QByteArray& json, qint64 now)
{
    const auto done = qScopeGuard([this] { reader.stop(); });
    const std::optional<Folder> folder = folderOf(root, target);
    if (!folder)
        throw LocalCalendarError(QStringLiteral("no calendar \"%1\"").arg(target));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw LocalCalendarError(QStringLiteral("the plan is no JSON: %1").arg(parseError.errorString()));
    const QList<vdir::Entry> entries = vdir::list(folder->path);
    Written written{QFile::decodeName(folder->path), listingOf(entries), std::nullopt, {}};
    if (!doc.isObject())
        return written;
    const QJsonObject plan = doc.object();

    // The target's own files: the only ones an update or a removal may name.
    QHash<QByteArray, vdir::Entry> files;
    QList<QByteArray> leftovers;
    for (const vdir::Entry& e : entries) {
        if (isEventFile(e) && e.file)
            files.insert(e.name, e);
        else if (vdir::isBatchTemporary(e.name))
            leftovers.append(e.name);
    }
    refused.removeIf([&](const auto& item) {
        const QByteArray& path = item.key();
        return path.startsWith(folder->path + '/') &&
               !files.contains(path.mid(folder->path.size() + 1));
    });

    Request base;
    base.zone = zone;
    base.now = now;
    vdir::FileBatch batch(folder->path);
    for (const QJsonObject& draft : objects(plan.value(QLatin1String("create")))) {
        const std::optional<CalendarExport::EventFields> fields =
            CalendarExport::draftFields(draft, calendar);
        if (!fields) {
            qCWarning(lcLocalCalendar, "a planned event without a task id or a due was not made");
            continue;
        }
        Request request = base;
        request.kind = Request::Kind::Create;
        request.fields = *fields;
        request.uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        Reply done;
        QString why;
        const ReaderProcess::Outcome outcome = reader.exchange(request, [](Reply&&) {}, &done, &why);
        if (outcome != ReaderProcess::Outcome::Done || !done.text)
            readerFailed(outcome == ReaderProcess::Outcome::Stopped ? outcome
                                                                    : ReaderProcess::Outcome::Failed,
                         why.isEmpty() ? QStringLiteral("no event was made") : why);
        batch.write(QFile::encodeName(request.uid + QStringLiteral(".ics")), *done.text);
    }

    // The changes of each file, in the plan's order: updates, then removals. Each names one
    // task's event in the file.
    QMap<QByteArray, QList<Request>> changes;
    // The removals of each file, by task: the plan's event id of each.
    QHash<QByteArray, QHash<QString, QString>> removals;
    for (const QJsonObject& draft : objects(plan.value(QLatin1String("update")))) {
        const QJsonValue id = draft.value(QLatin1String("eventId"));
        const std::optional<std::pair<QByteArray, QString>> named =
            id.isString() ? fileAndTask(id.toString()) : std::nullopt;
        const std::optional<CalendarExport::EventFields> fields =
            CalendarExport::draftFields(draft, calendar);
        if (!named || !files.contains(named->first) || !fields)
            continue;
        Request request = base;
        request.kind = Request::Kind::Update;
        request.taskId = named->second;
        request.exact = true;
        request.fields = *fields;
        changes[named->first].append(request);
    }
    for (const QString& id : strings(plan.value(QLatin1String("remove")))) {
        const std::optional<std::pair<QByteArray, QString>> named = fileAndTask(id);
        if (!named || !files.contains(named->first))
            continue;
        QList<Request>& list = changes[named->first];
        const bool twice = std::any_of(list.begin(), list.end(), [&](const Request& r) {
            return r.kind == Request::Kind::Remove && r.taskId == named->second;
        });
        if (twice)
            continue;
        Request request = base;
        request.kind = Request::Kind::Remove;
        request.taskId = named->second;
        list.append(request);
        removals[named->first].insert(named->second, id);
    }

    // A removal not carried out is handed back, so that the caller does not take the event
    // for gone: the file was not read whole, its mode forbids writing, the reader refused or
    // was interrupted, or the file changed before it could be written. A removal that names
    // a file no longer there, or a task whose event the file no longer holds, is done.
    QStringList notRemoved;
    QHash<QByteArray, QStringList> staged; // file → the removals its staged change carries out

    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        const QByteArray& name = change.key();
        const vdir::Entry& entry = files[name];
        const QByteArray path = joined(folder->path, name);
        // What each change is, for remembering a refused one (its stamp left out: the same
        // change planned again is the same change).
        const auto keyOf = [](const Request& r) {
            QByteArray key = QByteArray::number(int(r.kind)) + ':' + r.taskId->toUtf8();
            if (r.kind == Request::Kind::Update)
                key += ':' + r.fields.title.toUtf8() + ':' + QByteArray::number(r.fields.allDay) +
                       ':' + QByteArray::number(r.fields.start) + ':' +
                       QByteArray::number(r.fields.end) + ':' + r.fields.notes.toUtf8();
            return key;
        };
        QHash<QString, QString> pending = removals.value(name);
        const auto leftAlone = [&] {
            for (const QString& id : std::as_const(pending))
                notRemoved.append(id);
        };
        // A file whose mode forbade writing and allows it now is tried again: a change of
        // mode leaves its version as it was.
        if (const auto it = refused.constFind(path);
            it != refused.cend() && it->forMode && !readOnly(path, entry))
            refused.erase(it);
        QList<Request> todo;
        for (const Request& r : change.value()) {
            if (!wasRefused(path, entry.version(), keyOf(r)))
                todo.append(r);
        }
        if (todo.isEmpty()) {
            leftAlone();
            continue;
        }
        // A file whose events could not all be read may hold what no plan knows of.
        const Cached* known = nullptr;
        if (const auto folderCache = cache.constFind(folder->path); folderCache != cache.cend()) {
            if (const auto file = folderCache->constFind(name); file != folderCache->cend())
                known = &*file;
        }
        if (known && known->version == entry.version() && !known->whole) {
            const QString why = QStringLiteral("not all of its events could be read, so nothing "
                                               "in it is changed or removed");
            if (!known->costly && !known->capped)
                qCWarning(lcLocalCalendar, "%s was not written this time: %s", path.constData(),
                          qUtf8Printable(why));
            for (const Request& r : std::as_const(todo)) {
                if (known->costly || known->capped)
                    refuse(path, entry.version(), keyOf(r), why);
            }
            leftAlone();
            continue;
        }
        if (readOnly(path, entry)) {
            for (const Request& r : std::as_const(todo))
                refuse(path, entry.version(), keyOf(r), QStringLiteral("its mode forbids writing"),
                       true);
            leftAlone();
            continue;
        }
        const vdir::Read read = vdir::read(path, maxFileSize);
        QByteArray text = read.text;
        bool changed = false;
        bool gone = false;
        for (Request& r : todo) {
            r.text = text;
            const std::optional<Reply> reply = write(r, path, read.version, keyOf(r));
            if (!reply)
                continue;
            if (r.kind == Request::Kind::Remove)
                staged[name].append(pending.take(*r.taskId));
            if (r.kind == Request::Kind::Remove &&
                reply->removed == RemovedEvents::Kind::RemoveFile) {
                // Nothing but that task's events was left: no other task's is there.
                staged[name].append(pending.values());
                pending.clear();
                gone = true;
                break;
            }
            // A removal that found nothing of its task leaves the text as it was.
            if (reply->text && *reply->text != text) {
                text = *reply->text;
                changed = true;
            }
        }
        leftAlone();
        if (gone)
            batch.remove(name, read);
        else if (changed)
            batch.write(name, text, read);
    }
    for (const QByteArray& name : std::as_const(leftovers))
        batch.remove(name);
    batch.commit();
    for (const QByteArray& name : batch.skipped()) {
        qCWarning(lcLocalCalendar, "%s changed while it was being written: it is left as it is "
                                   "for the next run",
                  joined(folder->path, name).constData());
        notRemoved.append(staged.value(name));
    }
    written.after = listingNow(folder->path);
    written.notRemoved = std::move(notRemoved);
    return written;
}

LocalCalendarConfig LocalCalendarConfig::fromSettings(const QSettings& defaults)
{
    LocalCalendarConfig config;
    const QString home = QDir::homePath();
    QString root = storedString(defaults, QStringLiteral("calendarFolder")).value_or(QString());
    if (root == u"~")
        root = home;
    else if (root.startsWith(QStringLiteral("~/")))
        root = home + root.mid(1);
    if (root.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (!QDir::isAbsolutePath(data))
            data = home + QStringLiteral("/.local/share");
        root = data + QStringLiteral("/calendars");
    }
    config.root = QDir::cleanPath(QDir(home).absoluteFilePath(root));
    for (const QString& address :
         storedStringList(defaults, QStringLiteral("calendarAddresses")).value_or(QStringList{})) {
        if (!address.trimmed().isEmpty())
            config.addresses.append(address.trimmed().toLower());
    }
    return config;
}

LocalCalendarStore::LocalCalendarStore(ConfigSource config, Calendar calendar, Clock clock,
                                       QString reader, QObject* parent)
    : LocalCalendars(parent), config_(std::move(config)), calendar_(std::move(calendar)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      worker_(std::make_unique<FileWorker>())
{
    files_ = std::make_shared<Files>(calendar_,
                                     reader.isEmpty() ? ReaderProcess::defaultProgram() : reader,
                                     worker_->wakeFd());
    settle_.setSingleShot(true);
    settle_.setInterval(changeDelayMs);
    connect(&settle_, &QTimer::timeout, this, &LocalCalendarStore::settled);
}

LocalCalendarStore::~LocalCalendarStore()
{
    worker_.reset(); // stops the file work before what it uses goes
}

QString LocalCalendarStore::accessStatus() const
{
    const QString root = config_().root;
    if (root.isEmpty())
        return denied;
    struct stat st {};
    if (stat(QFile::encodeName(root).constData(), &st) != 0)
        return errno == ENOENT ? notDetermined : denied;
    if (!S_ISDIR(st.st_mode) || access(QFile::encodeName(root).constData(), R_OK | X_OK) != 0)
        return denied;
    return full;
}

QCoro::Task<bool> LocalCalendarStore::requestAccess()
{
    const QString root = config_().root;
    if (accessStatus() == notDetermined) {
        if (!QDir().mkpath(root + u'/' + firstCalendar))
            throw LocalCalendarError(QStringLiteral("cannot make the calendar folder %1").arg(root));
        rewatch();
    }
    co_return accessStatus() == full;
}

QByteArray LocalCalendarStore::calendarsJSON()
{
    QJsonArray out;
    for (const Folder& f : folders(config_().root))
        out.append(CalendarExport::sourceDictionary(f.info, std::nullopt));
    return CalendarExport::jsonText(out);
}

QCoro::Task<QByteArray> LocalCalendarStore::incomingEventsJSON(QStringList calendars, int days,
                                                               qint64 now)
{
    QFuture<QByteArray> job = worker_->run<QByteArray>(
        [files = files_, config = config_(), calendars, days, now] {
            return files->incoming(config, calendars, days, now);
        });
    co_return co_await job;
}

QCoro::Task<QByteArray> LocalCalendarStore::ownEventsJSON(QString target, qint64 from, qint64 to,
                                                          QSet<QString> tasks)
{
    QFuture<QByteArray> job = worker_->run<QByteArray>(
        [files = files_, config = config_(), target, from, to, tasks = std::move(tasks)] {
            return files->own(config, target, from, to, tasks);
        });
    co_return co_await job;
}

QCoro::Task<QStringList> LocalCalendarStore::applyPlan(QString target, QByteArray json)
{
    const QPointer<LocalCalendarStore> self(this);
    // The watcher waits for the write, so that it takes the folder as the write leaves it.
    ++writing_;
    const auto over = qScopeGuard([self] {
        if (self && --self->writing_ == 0 && !self->touched_.isEmpty() && !self->settle_.isActive())
            self->settle_.start();
    });
    QFuture<Written> job = worker_->run<Written>(
        [files = files_, root = config_().root, target, json, now = clock_()] {
            return files->apply(root, target, json, now);
        });
    Written written = co_await job;
    if (self)
        noteOwnWrite(written.folder, written.before, written.after);
    co_return std::move(written.notRemoved);
}

void LocalCalendarStore::watch()
{
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &LocalCalendarStore::noteChange);
    }
    rewatch();
}

void LocalCalendarStore::noteOwnWrite(const QString& folder, const Listing& before,
                                      std::optional<Listing> after)
{
    // When the folder was as the watcher last saw it, what it holds once the write is over
    // is the store's own doing: no change from outside. Else the change it had first still
    // counts.
    const auto it = seen_.constFind(folder);
    if (it == seen_.cend() || *it != before)
        return;
    if (after)
        seen_.insert(folder, std::move(*after));
    else
        seen_.remove(folder); // the next change of the folder counts
}

void LocalCalendarStore::seeAsItIs(const QString& folder)
{
    if (std::optional<Listing> now = listingNow(QFile::encodeName(folder)))
        seen_.insert(folder, std::move(*now));
    else
        seen_.remove(folder);
}

void LocalCalendarStore::noteChange(const QString& folder)
{
    touched_.insert(folder);
    if (!settle_.isActive() && writing_ == 0)
        settle_.start();
}

void LocalCalendarStore::settled()
{
    if (writing_ > 0)
        return; // taken up when the write is over
    rewatch();
    bool outside = false;
    for (const QString& folder : std::as_const(touched_)) {
        std::optional<Listing> now = listingNow(QFile::encodeName(folder));
        const auto it = seen_.constFind(folder);
        outside = outside || !now || it == seen_.cend() || *it != *now;
        if (now && watcher_->directories().contains(folder))
            seen_.insert(folder, std::move(*now));
        else
            seen_.remove(folder);
    }
    touched_.clear();
    if (outside)
        emit changed();
}

void LocalCalendarStore::rewatch()
{
    if (!watcher_)
        return;
    QStringList wanted;
    const QString root = config_().root;
    if (accessStatus() == full) {
        wanted.append(root);
        try {
            for (const Folder& f : folders(root))
                wanted.append(QFile::decodeName(f.path));
        } catch (const LocalCalendarError&) {
        }
    }
    const QStringList watched = watcher_->directories();
    QStringList gone;
    for (const QString& path : watched) {
        if (!wanted.contains(path))
            gone.append(path);
    }
    if (!gone.isEmpty()) {
        watcher_->removePaths(gone);
        for (const QString& path : std::as_const(gone))
            seen_.remove(path);
    }
    QStringList added;
    for (const QString& path : std::as_const(wanted)) {
        if (!watched.contains(path))
            added.append(path);
    }
    if (!added.isEmpty()) {
        watcher_->addPaths(added);
        // What a folder holds when the watching begins is no change.
        for (const QString& path : std::as_const(added))
            seeAsItIs(path);
    }
}

} // namespace moxiwell
