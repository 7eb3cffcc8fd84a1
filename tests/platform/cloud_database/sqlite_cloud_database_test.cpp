/*
 * Checks the record store against real SQLite files: change tokens, saves guarded by change tags,
 * quota, account state and sharing between connections. The fixture gives its tests a new folder,
 * and db asks for its path through a function, so a test moves to another database by assigning
 * path. runTask drives a call to its end and codeOf turns a thrown CloudError into its code. The
 * zone has to be saved before records are; later saves and deletions add to the history that fetch
 * reads from a token.
 */
#include "platform/cloud_database/sqlite_cloud_database.h"
#include "support/print_qstring.h"
#include "support/run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

namespace moxiwell {
namespace {

using test::runTask;

// The code of the CloudError that `call` throws, or 0 when it throws none.
int codeOf(const std::function<void()>& call)
{
    // Only a CloudError becomes a code; another exception passes through and fails the test.
    // Errors that concern a single record sit in the results and are not seen here.
    try {
        call();
    } catch (const CloudError& e) {
        return e.code();
    }
    return 0;
}

// An empty tag marks the record as new, so saving it over an existing one is refused. To change a
// record, pass the tag it was last read or saved with.
CloudRecord task(const QString& name, const QString& title, qint64 updated,
                 const QString& tag = {})
{
    return {QStringLiteral("tasks"), name,
            {{QStringLiteral("title"), title}, {QStringLiteral("updated_at"), updated}}, tag};
}

class SqliteCloudDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("zone.db"));
    }

    // Gives one result for each record, in the order they were passed. A refused record carries
    // its error there, while a failure of the whole call throws.
    QList<CloudSaved> save(QList<CloudRecord> records)
    {
        return runTask(db.save(std::move(records)));
    }
    // Without a token the changes come from the beginning of the zone's history.
    CloudChanges fetch(std::optional<CloudChangeToken> token = {}, int limit = 100)
    {
        return runTask(db.fetchChanges(token, limit));
    }
    QStringList names(const CloudChanges& changes) const
    {
        QStringList out;
        for (const CloudRecord& r : changes.changed)
            out.append(r.name);
        return out;
    }

    // Declared before db and so destroyed after it: the database is closed by the time its folder
    // is removed.
    QTemporaryDir dir;
    QString path;
    // The function runs after SetUp has filled path, not at construction. It reads the member
    // anew, which is what lets a test switch files halfway.
    SqliteCloudDatabase db{[this] { return path; }};
};

TEST(CloudChangeToken, ArchivesAndReadsBackOnlyItsOwnBytes)
{
    // The second number does not fit in 32 bits, so an archive that narrowed it would not read
    // back equal.
    const CloudChangeToken token{3, 1234567890123};
    EXPECT_EQ(CloudChangeToken::unarchive(token.archive()), token);
    QByteArray wrongMagic = token.archive();
    wrongMagic[0] = 'X';
    // Besides empty and foreign bytes, a changed first byte and a missing last one, two
    // well-formed archives are refused for their numbers: a first number of 0 and a negative
    // second one.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a token"), wrongMagic, token.archive().chopped(1),
          CloudChangeToken{0, 1}.archive(), CloudChangeToken{1, -1}.archive()}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_FALSE(CloudChangeToken::unarchive(bytes));
    }
}

TEST_F(SqliteCloudDatabaseTest, TokensFollowTheZonesChangesAndItsGenerations)
{
    EXPECT_EQ(codeOf([&] { fetch(); }), CloudError::ZoneNotFound);
    runTask(db.saveZone());
    // Even an empty zone gives a token, and the first chunk below continues from it.
    const CloudChanges empty = fetch();
    EXPECT_TRUE(empty.changed.isEmpty());
    EXPECT_FALSE(empty.moreComing);

    save({task("a", "A", 1), task("b", "B", 1), task("c", "C", 1)});
    // In chunks: each token continues where its chunk ended.
    const CloudChanges first = fetch(empty.token, 2);
    EXPECT_EQ(names(first), (QStringList{"a", "b"}));
    EXPECT_TRUE(first.moreComing);
    const CloudChanges rest = fetch(first.token, 2);
    EXPECT_EQ(names(rest), QStringList{"c"});
    EXPECT_FALSE(rest.moreComing);
    EXPECT_TRUE(fetch(rest.token).changed.isEmpty());

    // A record changed twice comes once, as it is now; a deletion comes as one.
    const QString tagB = runTask(db.lookup({"b"})).first().record->changeTag;
    save({task("b", "B2", 2, tagB)});
    ASSERT_TRUE(db.deleteRecordAsUser("a"));
    save({task("d", "D", 1)});
    // Since the last token b was edited, a deleted and d made. So a comes only as a deletion, and
    // c, which did not change, does not come at all.
    const CloudChanges later = fetch(rest.token);
    EXPECT_EQ(names(later), (QStringList{"b", "d"}));
    EXPECT_EQ(std::get<QString>(later.changed.first().fields.value("title")), "B2");
    ASSERT_EQ(later.deleted.size(), 1);
    EXPECT_EQ(later.deleted.first().name, "a");
    EXPECT_EQ(later.deleted.first().type, "tasks");
    EXPECT_EQ(fetch().changed.size(), 3); // b, c, d from the beginning

    // The user deletes the zone: every call says so until it is made again, as a new
    // generation whose history the old tokens do not belong to.
    ASSERT_TRUE(db.deleteZoneAsUser());
    EXPECT_EQ(codeOf([&] { fetch(later.token); }), CloudError::UserDeletedZone);
    EXPECT_EQ(codeOf([&] { runTask(db.lookup({"b"})); }), CloudError::UserDeletedZone);
    EXPECT_EQ(codeOf([&] { save({task("e", "E", 1)}); }), CloudError::UserDeletedZone);
    runTask(db.saveZone());
    EXPECT_EQ(codeOf([&] { fetch(later.token); }), CloudError::ChangeTokenExpired);
    const CloudChanges fresh = fetch();
    EXPECT_TRUE(fresh.changed.isEmpty());
    EXPECT_TRUE(fresh.deleted.isEmpty());
    EXPECT_NE(fresh.token.generation, later.token.generation);
    // Saving a live zone again changes nothing.
    save({task("e", "E", 1)});
    runTask(db.saveZone());
    // Had the second saveZone begun a new generation, this token would have expired and the fetch
    // would throw.
    EXPECT_EQ(names(fetch(fresh.token)), QStringList{"e"});
}

TEST_F(SqliteCloudDatabaseTest, ATokenOfAnotherFilesZoneHasExpired)
{
    runTask(db.saveZone());
    save({task("a", "A", 1)});
    // Both files go through the same steps, one zone made and one record saved, so counting alone
    // could not tell their tokens apart. The token has to be tied to the zone of its own file.
    const CloudChangeToken token = fetch().token;
    path = dir.filePath("other.db"); // the setting now names another file
    runTask(db.saveZone());
    save({task("b", "B", 1)});
    EXPECT_EQ(codeOf([&] { fetch(token); }), CloudError::ChangeTokenExpired);
}

TEST_F(SqliteCloudDatabaseTest, SavesEachRecordOnlyOverTheVersionItWasReadAt)
{
    runTask(db.saveZone());
    const QList<CloudSaved> created = save({task("a", "A", 1), task("b", "B", 1)});
    ASSERT_TRUE(created[0].record && created[1].record);
    const QString tagA = created[0].record->changeTag;
    EXPECT_FALSE(tagA.isEmpty());

    // One call, each record by itself: a stale tag and a new record over an existing one
    // are refused, the others are written.
    const QList<CloudSaved> mixed = save({task("a", "A2", 2, tagA), task("b", "B2", 2, "1-999"),
                                          task("b", "B3", 3), task("c", "C", 1)});
    // The results follow the order of the input, with b in it twice: once with a tag that is not
    // its current one, and once with none, which asks for a new record.
    ASSERT_EQ(mixed.size(), 4);
    EXPECT_FALSE(mixed[0].error);
    EXPECT_NE(mixed[0].record->changeTag, tagA);
    EXPECT_EQ(mixed[1].error->code(), CloudError::ServerRecordChanged);
    EXPECT_EQ(mixed[2].error->code(), CloudError::ServerRecordChanged);
    EXPECT_FALSE(mixed[3].error);
    // The old tag is stale now.
    EXPECT_EQ(save({task("a", "A3", 3, tagA)}).first().error->code(),
              CloudError::ServerRecordChanged);

    // A name that is not there does not fail the call; its place in the list holds the error.
    // Record b still reads "B", so neither refused save left a trace.
    const QList<CloudLookup> found = runTask(db.lookup({"a", "b", "zz"}));
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(std::get<QString>(found[0].record->fields.value("title")), "A2");
    EXPECT_EQ(found[0].record->changeTag, mixed[0].record->changeTag);
    EXPECT_EQ(std::get<QString>(found[1].record->fields.value("title")), "B");
    EXPECT_EQ(found[2].error->code(), CloudError::UnknownItem);

    // A record the user deleted is gone: found nowhere, and made again only as a new one.
    ASSERT_TRUE(db.deleteRecordAsUser("c"));
    EXPECT_EQ(runTask(db.lookup({"c"})).first().error->code(), CloudError::UnknownItem);
    EXPECT_EQ(save({task("c", "C2", 2, mixed[3].record->changeTag)}).first().error->code(),
              CloudError::ServerRecordChanged);
    EXPECT_FALSE(save({task("c", "C3", 3)}).first().error);
}

TEST_F(SqliteCloudDatabaseTest, KeepsEveryKindOfFieldItIsGiven)
{
    runTask(db.saveZone());
    // The integer is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would change it. The bytes begin with a zero, which would cut them short if they were
    // handled as a C string.
    const CloudFields fields{{"text", QStringLiteral("ї")},
                             {"big", qint64(9007199254740993)},
                             {"real", 2.7},
                             {"flag", true},
                             {"bytes", QByteArray("\x00\x01", 2)}};
    save({{"tasks", "a", fields, {}}});
    // Variants that hold different types are unequal, so the kinds have to survive too: true read
    // back as the number 1 would fail.
    EXPECT_EQ(runTask(db.lookup({"a"})).first().record->fields, fields);
    EXPECT_EQ(fetch().changed.first().fields, fields);
}

TEST_F(SqliteCloudDatabaseTest, HooksFailTheNextCallAndKeepAQuota)
{
    runTask(db.saveZone());
    const std::function<void()> calls[] = {
        [&] { fetch(); },
        [&] { runTask(db.saveZone()); },
        [&] { runTask(db.lookup({"a"})); },
        [&] { save({task("x", "X", 1)}); },
        [&] { runTask(db.accountStatus()); },
    };
    for (const int code : {int(CloudError::QuotaExceeded), int(CloudError::ZoneNotFound)}) {
        // The second call of each pair has to go through, which is how x gets saved in the first
        // round. In the second round x already exists and its save is refused, but that error
        // stays in the result and is not thrown, so codeOf still gives 0.
        for (const auto& call : calls) {
            db.failNextCall(code);
            EXPECT_EQ(codeOf(call), code);
            EXPECT_EQ(codeOf(call), 0); // once only
        }
    }

    // The quota counts records: x from the loop above and y fill it, and z would be the third.
    ASSERT_TRUE(db.setQuota(2));
    save({task("y", "Y", 1)}); // x and y
    // Refused as a whole: nothing of the call is written.
    EXPECT_EQ(codeOf([&] { save({task("z", "Z", 1)}); }), CloudError::QuotaExceeded);
    EXPECT_EQ(runTask(db.lookup({"z"})).first().error->code(), CloudError::UnknownItem);
    // Changing a record already there takes no room.
    const QString tagY = runTask(db.lookup({"y"})).first().record->changeTag;
    EXPECT_FALSE(save({task("y", "Y2", 2, tagY)}).first().error);
    ASSERT_TRUE(db.setQuota(std::nullopt));
    EXPECT_FALSE(save({task("z", "Z", 1)}).first().error);
}

TEST_F(SqliteCloudDatabaseTest, HasAnAccountOnlyWhileTheSettingNamesADatabaseThatOpens)
{
    EXPECT_EQ(runTask(db.accountStatus()), CloudAccountStatus::Available);
    const QString good = path;

    // With no path set, accountStatus reports the missing account as its result, while the calls
    // that need the zone throw.
    path.clear();
    EXPECT_EQ(runTask(db.accountStatus()), CloudAccountStatus::NoAccount);
    EXPECT_EQ(codeOf([&] { fetch(); }), CloudError::NotAuthenticated);
    EXPECT_EQ(codeOf([&] { runTask(db.saveZone()); }), CloudError::NotAuthenticated);

    // The parent folders do not exist and are not made for the setting, so no database can be
    // opened there.
    path = dir.filePath("missing/folder/zone.db");
    EXPECT_EQ(runTask(db.accountStatus()), CloudAccountStatus::NoAccount);

    path = dir.filePath("notes.txt");
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // SQLite looks at a file's header only when it first uses the database, so opening this one
    // would not yet show that it is plain text.
    text.write(QByteArray(4096, 'x'));
    text.close();
    EXPECT_EQ(runTask(db.accountStatus()), CloudAccountStatus::NoAccount);

    // A failed path is not remembered: naming the first file again brings the account back.
    path = good;
    EXPECT_EQ(runTask(db.accountStatus()), CloudAccountStatus::Available);
}

TEST_F(SqliteCloudDatabaseTest, TheSettingIsAFilePathNeverAUri)
{
    const QString before = QDir::currentPath();
    // The name below is relative, so without this the file would land in the folder the tests were
    // started from.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Read as a URI, this names a database in memory: no file would appear and the second
    // connection would find no zone. As a path it is just a file name with a colon and a question
    // mark in it.
    path = QStringLiteral("file:zone.db?mode=memory");
    runTask(db.saveZone());
    SqliteCloudDatabase other([this] { return path; });
    EXPECT_EQ(codeOf([&] { (void)runTask(other.fetchChanges(std::nullopt, 10)); }), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("file:zone.db?mode=memory")));
    QDir::setCurrent(before);
}

TEST_F(SqliteCloudDatabaseTest, TwoConnectionsShareOneZone)
{
    SqliteCloudDatabase other([this] { return path; });
    runTask(db.saveZone());
    runTask(other.saveZone()); // the zone is there: nothing changes
    const CloudChanges start = runTask(other.fetchChanges(std::nullopt, 10));
    save({task("a", "A", 1)});
    const CloudChanges seen = runTask(other.fetchChanges(start.token, 10));
    ASSERT_EQ(seen.changed.size(), 1);
    // The tag that one connection got by fetching lets it save over a record the other one wrote,
    // so tags belong to the file and not to a connection.
    const QList<CloudSaved> edited = runTask(other.save({task("a", "A2", 2, seen.changed[0].changeTag)}));
    EXPECT_FALSE(edited.first().error);
    EXPECT_EQ(std::get<QString>(runTask(db.lookup({"a"})).first().record->fields.value("title")),
              "A2");
}

// Whether another connection holds the file's write lock now.
bool writeLocked(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Tries to take the write lock itself and gives it straight back. This connection sets no busy
    // timeout, so a lock held elsewhere shows at once as SQLITE_BUSY.
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY;
}

TEST_F(SqliteCloudDatabaseTest, AWriterInAnotherProcessIsWaitedFor)
{
    const QString sqlite = QStandardPaths::findExecutable("sqlite3");
    if (sqlite.isEmpty())
        GTEST_SKIP() << "no sqlite3 program";
    runTask(db.saveZone());
    // The file keeps the write-ahead log for every connection.
    QProcess mode;
    mode.start(sqlite, {path, "PRAGMA journal_mode"});
    ASSERT_TRUE(mode.waitForFinished(10000));
    EXPECT_EQ(mode.readAllStandardOutput().trimmed(), "wal");

    // Another process writes for 0.6 s: a save meanwhile waits for it instead of failing.
    QProcess writer;
    // The program runs its arguments in turn on one connection, so the transaction stays open
    // through the sleep. The update sets the column to its own value and leaves the zone's history
    // as it was.
    writer.start(sqlite, {path, "BEGIN IMMEDIATE", "UPDATE zone SET sequence = sequence",
                          ".shell sleep 0.6", "COMMIT"});
    ASSERT_TRUE(writer.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    // The save may start only once the writer holds the lock. Started earlier, it could finish
    // before the writer began, and the test would pass without any waiting.
    while (!writeLocked(path) && clock.elapsed() < 5000)
        QThread::msleep(5);
    ASSERT_LT(clock.elapsed(), 5000) << "the other process never took the lock";
    EXPECT_FALSE(save({task("a", "A", 1)}).first().error);
    ASSERT_TRUE(writer.waitForFinished(10000));
    // The writer has to have committed as well, so the waiting save did not break its transaction.
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(fetch().changed.size(), 1);
}

} // namespace
} // namespace moxiwell
