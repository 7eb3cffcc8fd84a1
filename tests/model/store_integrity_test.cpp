// The store against other processes, kills and failing reads: opening one new file from two
// processes, a kill while a file is created or a task deleted, a category deleted by another
// process during a write, reads that fail, and values SQLite cannot bind.
#include "store_fixture.h"

#include <sqlite3.h>

#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// The statement text that ends the process (as a kill would) when it starts running on any
// connection opened after armKill(), in this process only.
const char* killAt = nullptr;

int traceKill(unsigned, void*, void*, void* x)
{
    if (killAt && std::strncmp(static_cast<const char*>(x), killAt, std::strlen(killAt)) == 0)
        _exit(9);
    return 0;
}

int installKillTrace(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceKill, nullptr);
    return SQLITE_OK;
}

void armKill(const char* statement)
{
    killAt = statement;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(installKillTrace));
}

// Runs body in a child process and returns its wait status.
template <typename Body>
int inChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::unique_ptr<Store> openStore(const QString& path)
{
    return std::make_unique<Store>(path, kyiv(), [] { return qint64(1'741'000'000'000); });
}

// Interrupts the statements whose text begins with the prefix while they run.
struct Interrupt {
    sqlite3* db;
    QByteArray prefix;

    static int check(void* arg)
    {
        const auto* self = static_cast<Interrupt*>(arg);
        for (sqlite3_stmt* s = sqlite3_next_stmt(self->db, nullptr); s;
             s = sqlite3_next_stmt(self->db, s)) {
            if (sqlite3_stmt_busy(s) && QByteArray(sqlite3_sql(s)).startsWith(self->prefix))
                return 1;
        }
        return 0;
    }
    void arm() { sqlite3_progress_handler(db, 1, check, this); }
    void disarm() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
};

} // namespace

TEST(StoreOpen, TwoProcessesOpeningOneNewFileBothSucceed)
{
    QTemporaryDir dir;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const QString path = dir.filePath(QStringLiteral("race%1.db").arg(round));
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            if (child == 0) {
                char byte = 0;
                if (read(go[0], &byte, 1) != 1)
                    _exit(3);
                openStore(path);
                _exit(0);
            }
        }
        ASSERT_EQ(write(go[1], "ab", 2), 2);
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        close(go[0]);
        close(go[1]);
        // And the file opens for good, complete and seeded once.
        const int reopened = inChild([&] {
            auto store = openStore(path);
            _exit(store->projects().size() == 15 && store->scalarInt("PRAGMA user_version") == 4
                      ? 0
                      : 4);
        });
        EXPECT_TRUE(WIFEXITED(reopened) && WEXITSTATUS(reopened) == 0) << "status " << reopened;
    }
}

TEST(StoreOpen, AKillWhileCreatingAFileLeavesItToBeCreatedAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.db"));
    for (const char* at : {"INSERT INTO projects", "CREATE TABLE sync_state",
                           "CREATE TABLE task_groups"}) {
        SCOPED_TRACE(at);
        const int status = inChild([&] {
            armKill(at);
            openStore(path);
        });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "status " << status;
        auto store = openStore(path);
        EXPECT_EQ(store->projects().size(), 15);
        EXPECT_EQ(store->scalarInt("PRAGMA user_version"), 4);
        store.reset();
        QFile::remove(path);
    }
}

TEST_F(StoreTest, AKillDuringADeleteKeepsTheTaskAndItsCalendarNoteTogether)
{
    const QString id = add(QStringLiteral("Survives"));
    store.reset();
    const int status = inChild([&] {
        armKill("DELETE FROM tasks");
        const std::unique_ptr<Store> child = openStore(path);
        child->setExportDeletionNotes(true);
        child->deleteTask(id);
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "status " << status;
    open();
    EXPECT_TRUE(task(id));
    EXPECT_EQ(store->calendarOutDeleted(), QList<QString>());
}

TEST_F(StoreTest, AFailedReadIsAnErrorNotAZero)
{
    // abs() of the smallest integer fails while the statement steps.
    EXPECT_DEATH((void)store->scalarInt("SELECT abs(-9223372036854775807 - 1)"),
                 "integer overflow");
}

// Another process deletes the category between the check and the write: the task is stored
// without a category instead of stopping the program on the foreign key.
TEST_F(StoreTest, ACategoryDeletedByAnotherProcessDuringTheWrite)
{
    const QString category = *store->saveProject({}, "Gone soon", "#000000", "folder");
    const QString kept = add(QStringLiteral("Kept"), category);
    struct Meddler {
        QString path;
        QString category;
        const char* when;
        bool done = false;
        bool ok = false;
    };
    auto trace = [](unsigned, void* ctx, void*, void* x) -> int {
        auto* m = static_cast<Meddler*>(ctx);
        if (m->done || std::strncmp(static_cast<const char*>(x), m->when, std::strlen(m->when)))
            return 0;
        m->done = true;
        sqlite3* other = nullptr;
        sqlite3_open(m->path.toUtf8().constData(), &other);
        const QByteArray sql = "UPDATE tasks SET project_id = NULL WHERE project_id = '"
            + m->category.toUtf8() + "'; DELETE FROM projects WHERE id = '"
            + m->category.toUtf8() + "';";
        m->ok = sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(other);
        return 0;
    };
    // addTask and update each write in one transaction: the other process deletes the
    // category just before it begins.
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "addTask" : "update");
        const QString again = *store->saveProject({}, "Gone soon", "#000000", "folder");
        Meddler m{path, again, "BEGIN"};
        sqlite3_trace_v2(store->handle(), SQLITE_TRACE_STMT, trace, &m);
        QString id;
        if (adding) {
            Capture c;
            c.title = QStringLiteral("New");
            c.projectId = again;
            id = store->addTask(c).value();
        } else {
            TaskItem t = *task(kept);
            t.projectId = again;
            t.title = QStringLiteral("Edited");
            store->update(t);
            id = kept;
        }
        sqlite3_trace_v2(store->handle(), 0, nullptr, nullptr);
        EXPECT_TRUE(m.done && m.ok);
        ASSERT_TRUE(task(id));
        EXPECT_EQ(task(id)->projectId, std::nullopt);
        EXPECT_EQ(intOf("SELECT COUNT(*) FROM projects WHERE id = ?", {again}), 0);
    }
}

// A value SQLite cannot take fails the write: outside an apply the program stops; a pulled
// row is skipped and counted, never stored with NULL in its place.
TEST_F(StoreTest, ATextOverTheLengthLimitFailsTheWrite)
{
    sqlite3_limit(store->handle(), SQLITE_LIMIT_LENGTH, 1000);
    const QString tooLong(2000, QLatin1Char('x'));
    EXPECT_DEATH(add(tooLong), "too big");

    SyncRow row{{"id", QString("r")},        {"title", QString("remote")},
                {"notes", QString()},        {"effort", qint64(1)},
                {"priority", qint64(2)},     {"created_at", qint64(1)},
                {"updated_at", qint64(5)},   {"repeat", tooLong}};
    bool changed = false;
    const Store::ApplyResult result = store->applyRemote(false, {{"tasks", {row}}}, changed);
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.skippedRows, 1);
    EXPECT_EQ(intOf("SELECT COUNT(*) FROM tasks WHERE id = 'r'"), 0);
}

// A failed read of the calendar notes must not be taken for empty notes and written back:
// the apply is rolled back and reported, a deletion stops the program before it writes.
TEST_F(StoreTest, AFailedReadOfTheCalendarNotesWritesNothing)
{
    store->importCalendar({{"cal1", "Event", local(cal, 2025, 3, 20, 10), 0},
                           {"cal2", "Other", local(cal, 2025, 3, 21, 10), 0}},
                          {}, {{"cal1", "a|Event"}, {"cal2", "b|Other"}, {"cal9", "c|Old"}});
    const QHash<QString, QString> seen = store->calendarSeen();
    Interrupt failing{store->handle(), "SELECT value FROM settings WHERE key = 'calendar_seen'"};

    failing.arm();
    bool changed = false;
    const Store::ApplyResult result = store->applyRemote(
        false, {{"tasks", {{{"id", QString("cal1")}, {"deleted_at", qint64(5)}}}}}, changed);
    failing.disarm();
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(task("cal1"));
    EXPECT_EQ(store->calendarSeen(), seen);

    failing.arm();
    EXPECT_DEATH(store->deleteTask("cal2"), "interrupt");
    EXPECT_DEATH(store->resetLocal(), "interrupt");
    failing.disarm();
    EXPECT_TRUE(task("cal2"));
    EXPECT_EQ(store->calendarSeen(), seen);
    EXPECT_EQ(store->projects().size(), 15);
}
