// What the calendar link keeps next to the tasks, the world page's rows and the demo history.
#include "model/store.h"

#include "model/app_log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <array>

namespace moxiwell {

namespace {

// The two settings rows, each read and written by its own statement.
constexpr auto seenRead = "SELECT value FROM settings WHERE key = 'calendar_seen'";
constexpr auto seenWrite =
    "INSERT OR REPLACE INTO settings (key, value) VALUES ('calendar_seen', ?)";
constexpr auto outDeletedRead = "SELECT value FROM settings WHERE key = 'calendar_out_deleted'";
constexpr auto outDeletedWrite =
    "INSERT OR REPLACE INTO settings (key, value) VALUES ('calendar_out_deleted', ?)";

// Nothing is returned when the text is not a JSON object or when one value is not a string, so a
// caller can tell an unreadable map from an empty one. For example, {"cal1":"5|"} gives one entry,
// {} gives an empty map, and {"cal1":5} gives nothing, even if other entries are fine.
std::optional<QHash<QString, QString>> decodeSeen(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    QHash<QString, QString> out;
    out.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt; // not an object of strings
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

QString encodeSeen(const QHash<QString, QString>& seen)
{
    QJsonObject object;
    for (auto it = seen.begin(); it != seen.end(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// readExport takes these columns by position, so their order and its indexes change together. The
// trailing space lets callers append a WHERE clause directly.
constexpr auto exportColumns = "SELECT id, title, due_at, completed_at IS NOT NULL, updated_at "
                               "FROM tasks ";

CalendarExport::TaskInfo readExport(const Statement& q)
{
    return {q.text(0), q.text(1), q.optInteger(2), q.integer(3) == 1, q.integer(4)};
}

} // namespace

QJsonObject WorldRow::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("effort"), effort},
            {QStringLiteral("createdAt"), createdAt},
            {QStringLiteral("completedAt"), completedAt}};
}

QString Store::settingsText(const char* select, const char* fallback) const
{
    // A failed read must not pass for a missing row: the value is written back after a
    // change, and an empty map would drop every other entry.
    Statement q = prepare(select);
    return fetch(q) ? q.text(0) : QString::fromLatin1(fallback);
}

void Store::storeSetting(const char* write, const QString& value)
{
    run(write, {value});
}

// An unreadable map comes back as an empty one here, which suits reading only. Code that writes
// the map back goes through readCalendarSeen, where the two cases stay apart.
QHash<QString, QString> Store::calendarSeen() const
{
    return readCalendarSeen().value_or(QHash<QString, QString>{});
}

std::optional<QHash<QString, QString>> Store::readCalendarSeen() const
{
    return decodeSeen(settingsText(seenRead, "{}"));
}

QList<QString> Store::calendarOutDeleted() const
{
    return decodeIds(settingsText(outDeletedRead, "[]"));
}

std::optional<CalendarImport::TaskInfo> Store::importState(const QString& id) const
{
    Statement q =
        prepare("SELECT completed_at IS NOT NULL, updated_at FROM tasks WHERE id = ?", {id});
    if (!q.next())
        return std::nullopt;
    return CalendarImport::TaskInfo{q.integer(0) == 1, q.integer(1)};
}

// The task changes and the seen map are committed in one transaction, so neither is stored without
// the other. The map replaces the stored one whole, so it has to hold every entry that should
// survive, not just those of these events.
void Store::importCalendar(const QList<CalendarEvent>& inserted,
                           const QList<CalendarEvent>& updated,
                           const QHash<QString, QString>& seen)
{
    // Encoding happens before BEGIN IMMEDIATE, so the write lock is not held for it.
    const QString encoded = encodeSeen(seen);
    const qint64 at = now();
    exec("BEGIN IMMEDIATE");
    // One statement each, bound anew per event: an import may bring hundreds.
    const auto each = [this](QByteArrayView sql, const QList<CalendarEvent>& events,
                             const auto& values) {
        if (events.isEmpty())
            return;
        Statement q = prepare(sql);
        for (const CalendarEvent& e : events) {
            const auto bound = values(e);
            // SQLITE_DONE is also the result when an insert is ignored or an update matches no
            // row, so neither case counts as an error.
            if (q.rebind(bound) != SQLITE_OK || q.step() != SQLITE_DONE)
                failDb();
        }
    };
    // An event whose id already belongs to a task leaves that task as it is. The fixed effort 1
    // and priority 2 lie within the 1 to 3 range that the merge of pulled rows accepts.
    each("INSERT OR IGNORE INTO tasks (id, title, effort, priority, due_at, created_at) "
         "VALUES (?, ?, 1, 2, ?, ?)",
         inserted, [at](const CalendarEvent& e) {
             return std::array<SqlValue, 4>{e.id, e.title, e.due, at};
         });
    // A completed task keeps the title and due time it had.
    each("UPDATE tasks SET title = ?, due_at = ? WHERE id = ? AND completed_at IS NULL", updated,
         [](const CalendarEvent& e) { return std::array<SqlValue, 3>{e.title, e.due, e.id}; });
    storeSetting(seenWrite, encoded);
    exec("COMMIT");
    if (!inserted.isEmpty() || !updated.isEmpty())
        changed();
}

// The range is half open: from 100 to 200 takes due times 100 through 199, so adjoining ranges
// never return a task twice. Tasks without a due time drop out, because comparing NULL is not
// true; completed ones are included.
QList<CalendarExport::TaskInfo> Store::exportTasks(qint64 from, qint64 to) const
{
    QList<CalendarExport::TaskInfo> out;
    Statement q = prepare(QByteArray(exportColumns) + "WHERE due_at >= ? AND due_at < ?",
                          {from, to});
    while (fetch(q))
        out.append(readExport(q));
    return out;
}

std::optional<CalendarExport::TaskInfo> Store::exportTask(const QString& id) const
{
    // Prepared on first use and then only rebound, which saves compiling the SQL again for each
    // lookup.
    if (!exportTaskQuery_.handle())
        exportTaskQuery_ = prepare(QByteArray(exportColumns) + "WHERE id = ?");
    Statement& q = exportTaskQuery_;
    const SqlValue key[] = {id};
    if (q.rebind(key) != SQLITE_OK)
        failDb();
    std::optional<CalendarExport::TaskInfo> out;
    if (fetch(q))
        out = readExport(q);
    // Without the reset, the cached statement would stay on its row and keep its read open after
    // the return. The row is copied into the result first, since its columns are gone afterwards.
    q.reset();
    return out;
}

// SQLite refuses a BEGIN inside an open transaction, so work called within one joins it and leaves
// the COMMIT to whoever opened it. Otherwise BEGIN IMMEDIATE takes the write lock before the work
// reads anything.
void Store::underLock(const std::function<void()>& work)
{
    const bool own = sqlite3_get_autocommit(db_) != 0;
    if (own)
        exec("BEGIN IMMEDIATE");
    work();
    if (own)
        exec("COMMIT");
}

void Store::clearOutDeleted(const QList<QString>& ids)
{
    // Read and written under one lock, as the notes are, so another process's note made in
    // between is not written over.
    underLock([&] {
        const QSet<QString> cleared(ids.begin(), ids.end());
        QList<QString> kept = calendarOutDeleted();
        // Every occurrence of a cleared id goes and the rest keep their order: clearing "a" from
        // a, b, a leaves b.
        kept.removeIf([&](const QString& id) { return cleared.contains(id); });
        storeSetting(outDeletedWrite, encodeIds(kept));
    });
}

void Store::noteCalendarDeletion(const QString& id, std::optional<qint64> due)
{
    // Read and written under one lock, so another process's note is not lost in between.
    underLock([&] {
        CalendarNotes notes = readCalendarNotes();
        addCalendarNote(notes, id, due);
        writeCalendarNotes(notes);
    });
}

Store::CalendarNotes Store::readCalendarNotes() const
{
    CalendarNotes notes;
    if (std::optional<QHash<QString, QString>> seen = readCalendarSeen())
        notes.seen = std::move(*seen);
    else
        notes.seenUnreadable = true;
    notes.outDeleted = calendarOutDeleted();
    return notes;
}

// This alters the notes in memory only; nothing is stored until writeCalendarNotes runs, which
// lets applyRemote gather many deletions into one write. An id starting with "cal" gets a seen
// entry that replaces its earlier one: "cal7" due at 5000 becomes "5000|", and the current time
// stands in for a missing due time.
void Store::addCalendarNote(CalendarNotes& notes, const QString& id,
                            std::optional<qint64> due) const
{
    if (id.startsWith(QLatin1String("cal"))) {
        notes.seen.insert(id, QString::number(due.value_or(now())) + QLatin1Char('|'));
        notes.seenChanged = true;
    } else if (exportNotes_) {
        // No count bounds the list: a note stays until the export has removed its task's
        // event. The export bounds it: a run that ends keeps only the notes of the events it
        // found and could not remove, and no note is taken while the export is off.
        notes.outDeleted.append(id);
        notes.outDeletedChanged = true;
    }
}

void Store::writeCalendarNotes(const CalendarNotes& notes)
{
    // An unreadable seen map was loaded as empty, so writing it would replace the stored text with
    // just the new notes. That change is logged and dropped, while the list of deleted ids is
    // still written.
    if (notes.seenChanged && notes.seenUnreadable)
        qCCritical(appLog, "calendar deletion note failed: %s", "the seen map cannot be read");
    else if (notes.seenChanged)
        storeSetting(seenWrite, encodeSeen(notes.seen));
    if (notes.outDeletedChanged)
        storeSetting(outDeletedWrite, encodeIds(notes.outDeleted));
}

QList<WorldRow> Store::worldRows() const
{
    QList<WorldRow> out;
    Statement q = prepare("SELECT id, title, effort, created_at, completed_at FROM tasks "
                          "WHERE completed_at IS NOT NULL");
    while (q.next())
        out.append({q.text(0), q.text(1), q.integer(2), q.integer(3), q.integer(4)});
    return out;
}

void Store::addDemoHistory(int days, QRandomGenerator* random)
{
    const qint64 today = calendar_.startOfDay(now());
    exec("BEGIN IMMEDIATE");
    insertDemoCompletions(days, today, random);
    exec("COMMIT");
    reload(now());
}

// Days are counted back from yesterday, so today gets no rows. A given generator also supplies the
// ids, so an added or removed draw shifts everything after it.
void Store::insertDemoCompletions(int days, qint64 today, QRandomGenerator* pinned)
{
    auto* random = pinned ? pinned : QRandomGenerator::global();
    for (int i = 1; i <= days; ++i) {
        // The draw is 0 to 9, so 7, 8 and 9 leave the day empty, about three days in ten.
        if (random->bounded(10) > 6)
            continue;
        const qint64 dayStart = calendar_.addDays(today, -i);
        const int k = int(random->bounded(4));
        // With k from 0 to 3, a day gets one to four tasks, at offsets 32,400,000, 43,200,000,
        // 54,000,000 and 64,800,000 from its start.
        for (int j = 0; j <= k; ++j) {
            const qint64 at = dayStart + 32'400'000 + qint64(j) * 10'800'000;
            // The suffix keeps ids within one run apart even if the generated parts match: the
            // second task three days back ends in "3-1".
            run("INSERT INTO tasks (id, title, effort, created_at, completed_at) "
                "VALUES (?, 'demo', 1, ?, ?)",
                {(pinned ? makeId(now(), pinned->generate()) : makeId()) + QString::number(i) + QLatin1Char('-') + QString::number(j), at, at});
        }
    }
}

} // namespace moxiwell
