#pragma once

#include "model/calendar.h"
#include "model/calendar_link.h"
#include "model/capture.h"
#include "model/id_index.h"
#include "model/records.h"
#include "model/statement.h"
#include "model/sync_row.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QRandomGenerator;

struct sqlite3;

namespace moxiwell {

// A completed task as the world page draws it.
struct WorldRow {
    QString id{};
    QString title{};
    qint64 effort = 0;
    qint64 createdAt = 0;
    qint64 completedAt = 0;

    // The five keys "id", "title", "effort", "createdAt", "completedAt".
    [[nodiscard]] QJsonObject toJson() const;
    friend bool operator==(const WorldRow&, const WorldRow&) = default;
};

struct DefaultCategory {
    const char* name;
    const char* icon;
    const char* color;
};

// The one SQLite database of the program and the published state every view reads.
//
// Every change writes at once and ends with changed(): a full reload of the five published
// arrays (each announced by its signal, in the order projects, tasks, groups, completions,
// orders), then onChange with the reloaded tasks, then onEdit. setOrder is the one change
// that neither reloads nor calls back. Any database error stops the program with SQLite's
// message; the change-tracking columns (updated_at, dirty) are written only by the
// database's triggers and by the sync bookkeeping.
//
// Main thread only.
class Store : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<moxiwell::Project> projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(QList<moxiwell::TaskItem> tasks READ tasks NOTIFY tasksChanged)
    Q_PROPERTY(QList<moxiwell::TaskGroup> groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QList<qint64> completions READ completions NOTIFY completionsChanged)
    Q_PROPERTY(moxiwell::Store::Orders orders READ orders NOTIFY ordersChanged)

public:
    using Value = SqlValue;
    // Section key ("today", "all", "ideas") → manual order of task ids.
    using Orders = QHash<QString, QList<QString>>;
    using Clock = std::function<qint64()>;

    static constexpr std::array<const char*, 8> speciesNames{
        "oak", "pine", "apple", "birch", "cherry", "maple", "fir", "bush"};
    static const std::array<DefaultCategory, 15> defaultCategories;

    // MOXIWELL_DB_PATH when set (even empty), else Orbel/orbel.db under the user's data
    // directory, the folder created on the way.
    [[nodiscard]] static QString defaultPath();

    // Opens (":memory:" gives a fresh in-memory database), migrates and loads. Returns only
    // when the store is ready; any failure stops the program. The calendar decides the
    // reload windows (the user's current calendar by default); the clock gives "now".
    explicit Store(const QString& path, Calendar calendar = Calendar(), Clock clock = {},
                   QObject* parent = nullptr);
    ~Store() override;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // --- published state ---
    [[nodiscard]] const QList<Project>& projects() const { return projects_; }
    [[nodiscard]] const QList<TaskItem>& tasks() const { return tasks_; }
    [[nodiscard]] const QList<TaskGroup>& groups() const { return groups_; }
    [[nodiscard]] const QList<qint64>& completions() const { return completions_; }
    [[nodiscard]] const Orders& orders() const { return orders_; }

    // Called by changed() with the reloaded tasks, then onEdit.
    std::function<void(const QList<TaskItem>&)> onChange;
    std::function<void()> onEdit;

    // Re-reads the five arrays with windows from `now`; calls no callback.
    void reload(qint64 now);
    // Reload with the current time, then onChange, then onEdit.
    void changed();
    // The same without onEdit, for rows that came from elsewhere (a sync's pull, a reset):
    // there is nothing of the user's to send.
    void remoteChanged();
    [[nodiscard]] std::optional<Project> project(const std::optional<QString>& id) const;
    // The published task with this id, found through an index of the published tasks (built
    // on the first look-up after each publish), not by a scan; null when there is none. The
    // pointer holds until the store publishes its tasks again (tasksChanged).
    [[nodiscard]] const TaskItem* findTask(const QString& id) const;
    // The same as a copy.
    [[nodiscard]] std::optional<TaskItem> task(const QString& id) const;

    // --- changes ---
    // The new task's id; absent (nothing written) when the title is blank.
    std::optional<QString> addTask(const Capture& capture);
    // The same with notes and subtasks, written with the task in one change (blank subtask
    // titles are left out).
    std::optional<QString> addTask(const Capture& capture, const QString& notes,
                                   const QList<Subtask>& subtasks);
    // Writes the task's fields and replaces its subtasks; a blank title does nothing.
    void update(const TaskItem& task);
    void setDone(const QString& id, bool done);
    void deleteTask(const QString& id); // deletes the task and its subtasks
    struct GroupResult {
        QString id{};
        bool created = false;
        friend bool operator==(const GroupResult&, const GroupResult&) = default;
    };
    GroupResult group(const QList<QString>& ids, const std::optional<QString>& into = {});
    void ungroup(const QList<QString>& ids);
    void renameGroup(const QString& id, const QString& name);
    // Stores one section's manual order without a reload or callback.
    void setOrder(const QString& section, const QList<QString>& ids);
    std::optional<QString> saveProject(const std::optional<QString>& id, const QString& name,
                                       const QString& color, const QString& icon);
    void deleteProject(const QString& id);
    [[nodiscard]] QList<TaskItem> history(qint64 limit) const;

    // --- calendar bookkeeping, world rows, demo data ---
    [[nodiscard]] QHash<QString, QString> calendarSeen() const;
    // The same map, or nothing when its row holds something other than a JSON object of
    // strings (a missing row is the empty map): the import must not write over such a row.
    [[nodiscard]] std::optional<QHash<QString, QString>> readCalendarSeen() const;
    [[nodiscard]] QList<QString> calendarOutDeleted() const;
    [[nodiscard]] std::optional<CalendarImport::TaskInfo> importState(const QString& id) const;
    void importCalendar(const QList<CalendarEvent>& inserted, const QList<CalendarEvent>& updated,
                        const QHash<QString, QString>& seen);
    [[nodiscard]] QList<CalendarExport::TaskInfo> exportTasks(qint64 from, qint64 to) const;
    [[nodiscard]] std::optional<CalendarExport::TaskInfo> exportTask(const QString& id) const;
    // Takes the ids out of the local deletions, read and written under one lock (inside the
    // caller's transaction, or one of its own), so another process's note is not lost.
    void clearOutDeleted(const QList<QString>& ids);
    // Whether deletions of tasks that did not come from a calendar are noted in the local
    // deletions: only while the calendar export is on, since only its runs take the notes
    // out again. Off until the calendar controller turns it on; each process's own setting.
    void setExportDeletionNotes(bool on) { exportNotes_ = on; }
    [[nodiscard]] bool exportDeletionNotes() const { return exportNotes_; }
    // Called before a task row is deleted, inside the deletion's transaction (outside one it
    // makes its own): an imported task ("cal…") is marked deleted in the seen map, any other
    // id is appended to the local deletions while export deletion notes are on. A failed
    // read of the two rows is a database error, never an empty map written back.
    void noteCalendarDeletion(const QString& id, std::optional<qint64> due);
    [[nodiscard]] QList<WorldRow> worldRows() const;
    // Completed "demo" tasks on seven days in ten of the past `days` days, then a reload.
    // With a random source the days, the counts and the ids all come from it (and the clock),
    // so a pinned source gives the same history each time.
    void addDemoHistory(int days, QRandomGenerator* random = nullptr);

    // --- sync bookkeeping ---
    // The four synchronised tables; every table comes after the tables its rows refer to.
    [[nodiscard]] static const QList<QString>& syncedTables();
    // Table → the columns that travel between devices, in order. Asking for any other table
    // is a programming error and stops the program.
    [[nodiscard]] static const QHash<QString, QList<QString>>& syncColumns();
    [[nodiscard]] std::optional<QString> syncValue(const QString& key) const;
    // Stores the value under the key, or deletes the key when the value is absent.
    void setSyncValue(const QString& key, const std::optional<QString>& value);
    // Every row with dirty = 1, as its synchronised columns.
    [[nodiscard]] QList<SyncRow> dirtyRows(const QString& table) const;
    // Marks the sent rows clean, except those changed again since they were read.
    void markClean(const QString& table, const QList<SyncRow>& rows);
    [[nodiscard]] QList<Tombstone> tombstones() const;
    // Deletes exactly these tombstones; one written again since stays.
    void clearTombstones(const QList<Tombstone>& tombstones);
    // Forgets the engine's state and marks every synchronised row dirty.
    void markAllDirty();
    // Deletes every synchronised row and tombstone without recording anything.
    void wipeAll();
    // A fresh start: deletions noted for the calendar, wipe, engine state forgotten, default
    // categories (dirty), reload and onChange (not onEdit).
    void resetLocal();
    [[nodiscard]] bool exists(const QString& table, const QString& id) const;

    struct ApplyResult {
        // Set when the apply was rolled back as a whole: nothing of it was written.
        std::optional<QString> error{};
        // Remote rows left out because they break a rule of the schema.
        qsizetype skippedRows = 0;
    };
    // Merges pulled rows in one transaction with the change tracking switched off: last
    // writer wins by updated_at, remote deletions delete, rows referring to a missing parent
    // are repaired or skipped. Sets `changed` to true (never back to false) when local data
    // changed. Neither reloads nor calls back. Never stops the program for what the rows
    // hold: bad rows are skipped and logged, and a failure rolls everything back and is
    // returned.
    ApplyResult applyRemote(bool firstSync, const SyncRows& rows, bool& changed);

    // --- database primitives ---
    [[nodiscard]] static QString triggerSQL(const QString& table, const QString& columns);
    [[nodiscard]] static QString migrationV3SQL();
    [[nodiscard]] Statement prepare(QByteArrayView sql, std::span<const Value> values) const;
    [[nodiscard]] Statement prepare(QByteArrayView sql,
                                    std::initializer_list<Value> values = {}) const;
    void run(QByteArrayView sql, std::span<const Value> values);
    void run(QByteArrayView sql, std::initializer_list<Value> values = {});
    void exec(QByteArrayView sql);
    // One step of a query: true when a row came, false at its end; a failed step is a
    // database error (fatal, or the apply's failure inside applyRemote). For reads whose
    // result a write depends on.
    [[nodiscard]] bool fetch(Statement& query) const;
    // The first column of the first row, 0 when there is no row; a failed read is a
    // database error.
    [[nodiscard]] qint64 scalarInt(QByteArrayView sql) const;
    // The default categories in a transaction of their own.
    void seedCategories();

    [[nodiscard]] sqlite3* handle() const { return db_; }
    [[nodiscard]] const Calendar& calendar() const { return calendar_; }
    [[nodiscard]] qint64 now() const;

signals:
    void projectsChanged();
    void tasksChanged();
    void groupsChanged();
    void completionsChanged();
    void ordersChanged();

private:
    struct DatabaseError {
        QString message;
    };
    // Stops the program with SQLite's message; inside applyRemote it throws DatabaseError,
    // which rolls the apply back instead.
    [[noreturn]] void failDb() const;
    void open(const QString& path);
    void migrate();
    void migrateToV3();
    void migrateToV4();
    void insertDefaultCategories();

    [[nodiscard]] static TaskItem readTask(const Statement& row,
                                           const QHash<QString, QList<Subtask>>& subtasks);
    void writeTaskBody(const TaskItem& task, const QString& title);
    void writeSubtasks(const QString& taskId, const QList<Subtask>& subtasks);
    void deleteTaskRow(const QString& id);
    void saveGroupIds(const QString& groupId, const QList<QString>& ids);
    void removeFromGroups(const QList<QString>& ids);
    void writeGroup(const GroupResult& receiver, const QList<QString>& ids);
    void insertDemoCompletions(int days, qint64 today, QRandomGenerator* random);
    // One settings row: its SELECT (the fallback when there is no row) and its
    // INSERT OR REPLACE with the value as the one parameter.
    [[nodiscard]] QString settingsText(const char* select, const char* fallback) const;
    void storeSetting(const char* write, const QString& value);
    // Runs `work` inside the caller's transaction, or inside one of its own when there is
    // none: a row read and written back under one lock.
    void underLock(const std::function<void()>& work);

    // The two calendar rows, read once and written once for a batch of deletion notes.
    struct CalendarNotes {
        QHash<QString, QString> seen;
        QList<QString> outDeleted;
        bool seenChanged = false;
        bool outDeletedChanged = false;
        // The seen row is there but cannot be read: it is left as it is rather than
        // replaced by a map holding only the new marks.
        bool seenUnreadable = false;
    };
    [[nodiscard]] CalendarNotes readCalendarNotes() const;
    void addCalendarNote(CalendarNotes& notes, const QString& id, std::optional<qint64> due) const;
    void writeCalendarNotes(const CalendarNotes& notes);

    struct ApplyContext;
    void applyRows(bool firstSync, const SyncRows& rows, ApplyContext& context);
    void dedupeFirstSync(const SyncRows& rows, ApplyContext& context);
    void applyTable(const QString& table, const QList<SyncRow>& rows, ApplyContext& context);

    sqlite3* db_ = nullptr;
    bool throwErrors_ = false;
    bool exportNotes_ = false;
    Calendar calendar_;
    Clock clock_;
    QList<Project> projects_;
    QList<TaskItem> tasks_;
    mutable std::optional<IdIndex> taskIndex_; // tasks_ by id, built when first asked
    QList<TaskGroup> groups_;
    QList<QString> groupTexts_; // each group's stored task_ids, as last read
    QList<qint64> completions_;
    Orders orders_;
    QHash<QString, QString> orderTexts_; // each saved order's stored value, as last read
    // The export planner reads one task per exported event: compiled once, on first use.
    mutable Statement exportTaskQuery_;
};

// Titles and names are trimmed of spaces and tabs (Unicode space separators and the tab),
// never of line breaks.
[[nodiscard]] QString trimSpaces(const QString& text);
// A compact JSON array of strings ("[]" if it cannot be encoded), and back (empty when the
// text is not an array of strings).
[[nodiscard]] QString encodeIds(const QList<QString>& ids);
[[nodiscard]] QList<QString> decodeIds(const QString& json);

} // namespace moxiwell
