#include "calendar/local/local_calendar.h"

#include "calendar/local/bridge_rules.h"
#include "calendar/local/ics_reader.h"
#include "calendar/local/ics_writer.h"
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
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QUuid>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcLocalCalendar, "moxiwell.calendar.local")

namespace moxiwell {

using vdir::joined;

namespace {

const QString full = QStringLiteral("full");
const QString denied = QStringLiteral("denied");
const QString notDetermined = QStringLiteral("notDetermined");

bool isEventFile(const vdir::Entry& e)
{
    return e.name.endsWith(".ics") && !e.name.startsWith('.');
}

// A small text file of a calendar folder ("displayname", "color"), trimmed; none when it
// is missing, unreadable or empty.
std::optional<QString> folderText(const QByteArray& folder, const char* name)
{
    QFile file(QFile::decodeName(joined(folder, name)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(4096)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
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

} // namespace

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
                                       QObject* parent)
    : LocalCalendars(parent), config_(std::move(config)), calendar_(std::move(calendar)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })),
      zones_(newIcsZones())
{
    settle_.setSingleShot(true);
    settle_.setInterval(changeDelayMs);
    connect(&settle_, &QTimer::timeout, this, &LocalCalendarStore::settled);
}

LocalCalendarStore::~LocalCalendarStore() = default;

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

QList<LocalCalendarStore::Folder> LocalCalendarStore::folders(const QString& root) const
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

void LocalCalendarStore::readEvents(const Folder& folder, qint64 from, qint64 to,
                                    const QStringList& addresses, bool strict,
                                    const std::function<void(LocalEvent&&)>& onEvent)
{
    const QList<vdir::Entry> entries = vdir::list(folder.path);
    QHash<QByteArray, Cached>& cached = cache_[folder.path];
    cached.reserve(entries.size());
    const quint64 generation = ++generation_;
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
        if (it == cached.end() || it->size != e.size || it->mtimeNs != e.mtimeNs ||
            it->inode != e.inode) {
            Cached fresh{e.size, e.mtimeNs, e.inode, nullptr, false, 0};
            const QByteArray path = joined(folder.path, e.name);
            if (e.size > maxFileSize) {
                qCWarning(lcLocalCalendar, "skipped %s: it is larger than 4 MiB", path.constData());
            } else {
                QByteArray text;
                try {
                    text = vdir::read(path);
                } catch (const LocalCalendarError& error) {
                    if (strict)
                        throw;
                    qCWarning(lcLocalCalendar, "skipped %s", qUtf8Printable(error.description()));
                    continue;
                }
                auto file = std::make_shared<IcsFile>(IcsFile::parse(text, calendar_, zones_));
                for (const QString& problem : file->problems())
                    qCWarning(lcLocalCalendar, "%s: %s", path.constData(), qUtf8Printable(problem));
                fresh.file = std::move(file);
            }
            it = cached.insert(e.name, std::move(fresh));
        }
        Cached& entry = *it;
        entry.generation = generation;
        if (!entry.file || !entry.file->mayOverlap(from, to))
            continue;
        const QString name = QFile::decodeName(e.name);
        // Whoever wrote the file last moved its modification time, not always its stamps
        // (khal's edit raises SEQUENCE only): an event changed no earlier than its file.
        const qint64 written = e.mtimeNs / 1'000'000;
        QStringList cut;
        entry.file->occurrences(
            from, to, calendar_, addresses, name, folder.info.id + u'/' + name,
            [&](LocalEvent&& event) {
                event.lastModified = std::max(event.lastModified.value_or(written), written);
                onEvent(std::move(event));
            },
            &cut);
        if (!cut.isEmpty() && !entry.cutLogged) {
            for (const QString& what : std::as_const(cut))
                qCWarning(lcLocalCalendar, "%s: %s", joined(folder.path, e.name).constData(),
                          qUtf8Printable(what));
            entry.cutLogged = true;
        }
    }
    cached.removeIf([generation](const auto& item) { return item.value().generation != generation; });
}

QByteArray LocalCalendarStore::calendarsJSON()
{
    QJsonArray out;
    for (const Folder& f : folders(config_().root))
        out.append(CalendarExport::sourceDictionary(f.info, std::nullopt));
    return CalendarExport::jsonText(out);
}

QByteArray LocalCalendarStore::incomingEventsJSON(const QStringList& calendars, int days,
                                                  qint64 now)
{
    const LocalCalendarConfig config = config_();
    const QSet<QString> wanted(calendars.begin(), calendars.end());
    QList<Folder> kept;
    for (Folder& f : folders(config.root)) {
        if (wanted.contains(f.info.id))
            kept.append(std::move(f));
    }
    QJsonArray out;
    if (kept.isEmpty())
        return CalendarExport::jsonText(out);
    const qint64 from = calendar_.startOfDay(now);
    const qint64 to = calendar_.startOfDayAfter(now, days);
    for (const Folder& f : std::as_const(kept)) {
        try {
            readEvents(f, from, to, config.addresses, false, [&](LocalEvent&& event) {
                if (std::optional<QJsonObject> o =
                        CalendarExport::importDictionary(event, from, now, calendar_))
                    out.append(*o);
            });
        } catch (const LocalCalendarError& error) {
            qCWarning(lcLocalCalendar, "calendar left out of the import: %s",
                      qUtf8Printable(error.description()));
        }
    }
    return CalendarExport::jsonText(out);
}

QByteArray LocalCalendarStore::ownEventsJSON(const QString& target, qint64 from, qint64 to)
{
    const LocalCalendarConfig config = config_();
    QJsonArray out;
    for (const Folder& f : folders(config.root)) {
        if (f.info.id != target)
            continue;
        readEvents(f, from, to, config.addresses, true, [&](LocalEvent&& event) {
            if (std::optional<QJsonObject> o =
                    CalendarExport::ownEventDictionary(event, from, calendar_))
                out.append(*o);
        });
        break;
    }
    return CalendarExport::jsonText(out);
}

void LocalCalendarStore::applyPlan(const QString& target, const QByteArray& json)
{
    std::optional<Folder> folder;
    for (Folder& f : folders(config_().root)) {
        if (f.info.id == target) {
            folder = std::move(f);
            break;
        }
    }
    if (!folder)
        throw LocalCalendarError(QStringLiteral("no calendar \"%1\"").arg(target));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw LocalCalendarError(QStringLiteral("the plan is no JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return;
    const QJsonObject plan = doc.object();
    const QList<QJsonObject> creates = objects(plan.value(QLatin1String("create")));
    const QList<QJsonObject> updates = objects(plan.value(QLatin1String("update")));
    const QStringList removals = strings(plan.value(QLatin1String("remove")));

    // The target's own files: the only ones an update or a removal may name.
    QSet<QString> files;
    QList<QByteArray> leftovers;
    const QList<vdir::Entry> entries = vdir::list(folder->path);
    for (const vdir::Entry& e : entries) {
        if (isEventFile(e) && e.file)
            files.insert(QFile::decodeName(e.name));
        else if (vdir::isBatchTemporary(e.name))
            leftovers.append(e.name);
    }

    // When the folder is as the watcher last saw it, what it holds once this write is over
    // (done, failed, its staged files removed) is the store's own doing: no change from
    // outside. Else the change it had first still counts.
    const QString folderName = QFile::decodeName(folder->path);
    const auto noteWrite = qScopeGuard(
        [this, folderName, ours = isAsLastSeen(folderName, entries)] {
            if (ours)
                noteOwnWrite(folderName);
        });
    const qint64 now = clock_();
    vdir::FileBatch batch(folder->path);
    for (const QJsonObject& draft : creates) {
        const std::optional<CalendarExport::EventFields> fields =
            CalendarExport::draftFields(draft, calendar_);
        if (!fields) {
            qCWarning(lcLocalCalendar, "a planned event without a task id or a due was not made");
            continue;
        }
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        batch.write(QFile::encodeName(uid + QStringLiteral(".ics")),
                    newEventText(*fields, uid, now, calendar_));
    }
    for (const QJsonObject& draft : updates) {
        const QJsonValue id = draft.value(QLatin1String("eventId"));
        if (!id.isString() || !files.contains(id.toString()))
            continue;
        const std::optional<CalendarExport::EventFields> fields =
            CalendarExport::draftFields(draft, calendar_);
        if (!fields)
            continue;
        const QByteArray name = QFile::encodeName(id.toString());
        const QByteArray path = joined(folder->path, name);
        QString problem;
        const std::optional<QByteArray> text =
            updatedEventText(vdir::read(path), draft.value(QLatin1String("taskId")).toString(),
                             false, *fields, now, calendar_, &problem);
        if (text)
            batch.write(name, *text);
        else
            qCWarning(lcLocalCalendar, "%s was not updated: %s", path.constData(),
                      qUtf8Printable(problem));
    }
    // A file goes when it held nothing but the program's events; other objects in it stay.
    QSet<QString> removed;
    for (const QString& id : removals) {
        if (!files.contains(id) || removed.contains(id))
            continue;
        removed.insert(id);
        const QByteArray name = QFile::encodeName(id);
        const QByteArray path = joined(folder->path, name);
        const RemovedEvents rest = withoutOwnEvents(vdir::read(path));
        switch (rest.kind) {
        case RemovedEvents::Kind::RemoveFile:
            batch.remove(name);
            break;
        case RemovedEvents::Kind::Rewrite:
            batch.write(name, rest.text);
            break;
        case RemovedEvents::Kind::Keep:
            qCWarning(lcLocalCalendar, "%s was not removed: %s", path.constData(),
                      qUtf8Printable(rest.problem));
            break;
        }
    }
    for (const QByteArray& name : std::as_const(leftovers))
        batch.remove(name);
    batch.commit();
}

void LocalCalendarStore::watch()
{
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &LocalCalendarStore::noteChange);
    }
    rewatch();
}

LocalCalendarStore::Listing LocalCalendarStore::listingOf(const QList<vdir::Entry>& entries)
{
    Listing out;
    out.reserve(entries.size());
    for (const vdir::Entry& e : entries) {
        // A calendar folder's own times change with its files: its files are watched instead.
        out.append(e.folder ? std::make_tuple(e.name, true, qint64(0), qint64(0), e.inode)
                            : std::make_tuple(e.name, false, e.size, e.mtimeNs, e.inode));
    }
    return out;
}

bool LocalCalendarStore::isAsLastSeen(const QString& folder, const QList<vdir::Entry>& entries) const
{
    const auto it = seen_.constFind(folder);
    return it != seen_.cend() && *it == listingOf(entries);
}

void LocalCalendarStore::noteOwnWrite(const QString& folder)
{
    try {
        seen_.insert(folder, listingOf(vdir::list(QFile::encodeName(folder))));
    } catch (const LocalCalendarError&) {
        seen_.remove(folder); // the next change of the folder counts
    }
}

void LocalCalendarStore::noteChange(const QString& folder)
{
    touched_.insert(folder);
    if (!settle_.isActive())
        settle_.start();
}

void LocalCalendarStore::settled()
{
    rewatch();
    bool outside = false;
    for (const QString& folder : std::as_const(touched_)) {
        std::optional<Listing> now;
        try {
            now = listingOf(vdir::list(QFile::encodeName(folder)));
        } catch (const LocalCalendarError&) {
        }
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
            noteOwnWrite(path);
    }
}

} // namespace moxiwell
