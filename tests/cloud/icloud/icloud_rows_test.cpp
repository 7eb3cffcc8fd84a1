/*
 * Checks how ICloudRows turns the records of a private database zone into JSON rows and rows back
 * into records, and how it recovers when the zone or its change token is gone. The fixture puts a
 * counting wrapper between ICloudRows and an SQLite zone: the code under test goes through the
 * wrapper, while set-up and checks go straight to the zone, so the counters hold calls made by
 * ICloudRows alone. Pull tests write records and compare the parsed answer; push tests send JSON
 * and read the records back. The token one pull returns is the starting point for the next.
 */
#include "cloud/icloud/icloud_rows.h"
#include "cloud/icloud/counting_database.h"
#include "platform/cloud_database/sqlite_cloud_database.h"
#include "support/print_qstring.h"
#include "support/run_task.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace moxiwell {
namespace {

using test::runTask;

// The fixture's clock always answers this, so a time that ICloudRows stamps itself can be compared
// exactly, as in the deleted_at of a record that vanished from the zone.
constexpr qint64 kNow = 1'742'000'000'123;

QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A missing list and an empty one both come back as an empty array here, so a test that needs the
// list to be present has to look at the "rows" object itself.
QJsonArray rowsOf(const QJsonObject& result, const QString& type)
{
    return result.value("rows").toObject().value(type).toArray();
}

QString json(const QJsonArray& rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// The members build on one another in declaration order: the zone opens a file in the directory,
// the wrapper refers to the zone, and the rows refer to the wrapper. Destruction runs the other
// way, so the zone is gone before its directory is removed. Reordering them breaks both.
class ICloudRowsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The zone made and its history so far behind `mark`.
    void makeZone() { runTask(zone.saveZone()); }
    void put(const QString& type, const QString& name, CloudFields fields)
    {
        std::optional<CloudRecord> record;
        const QList<CloudLookup> found = runTask(zone.lookup({name}));
        // A record already there is taken as the lookup returned it, and its fields are then
        // replaced as a whole, not merged. Where there is none, a fresh record of the given type
        // is made.
        CloudRecord r = found.first().record.value_or(CloudRecord{type, name, {}, {}});
        r.fields = std::move(fields);
        const QList<CloudSaved> saved = runTask(zone.save({r}));
        ASSERT_FALSE(saved.first().error);
    }
    std::optional<CloudRecord> record(const QString& name)
    {
        return runTask(zone.lookup({name})).first().record;
    }
    QString pull(std::optional<QString> token = {})
    {
        return runTask(rows.pull(std::move(token)));
    }
    void push(const QString& table, const QJsonArray& array, bool tombstones = false)
    {
        runTask(rows.push(table, json(array), tombstones));
    }
    // Fetches from the beginning with a limit far above what these tests write, so the token
    // stands after everything saved so far. It goes through the zone and leaves the counters
    // alone.
    QString currentToken()
    {
        return ICloudRows::tokenText(runTask(zone.fetchChanges(std::nullopt, 100000)).token);
    }

    QTemporaryDir dir;
    SqliteCloudDatabase zone{[this] { return dir.filePath("zone.db"); }};
    test::CountingDatabase counted{zone};
    // The tests' numbers follow from these two sizes: 450 pushed rows make batches of 200, 200 and
    // 50, and 1200 fetched records make chunks of 500, 500 and 200.
    ICloudRows rows{counted, {.batchRows = 200, .fetchChunk = 500, .clock = [] { return kNow; }}};
};

TEST_F(ICloudRowsTest, FirstPullMakesTheZoneAndAnswersThreeEmptyListsAndAToken)
{
    const QString text = pull();
    const QJsonObject result = parse(text);
    EXPECT_EQ(result.keys(), (QStringList{"rows", "token"}));
    EXPECT_EQ(result.value("rows").toObject(),
              (QJsonObject{{"projects", QJsonArray()}, {"tasks", QJsonArray()},
                           {"subtasks", QJsonArray()}}));
    ASSERT_TRUE(result.value("token").isString());
    EXPECT_TRUE(ICloudRows::readToken(result.value("token").toString()));
    // The first fetch finds no zone, the zone is saved, and a second fetch answers; hence one save
    // and two fetches.
    EXPECT_EQ(counted.zoneSaves, 1);
    EXPECT_EQ(counted.fetches.size(), 2);
    // Compact text.
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains(": "));
}

// A token that cannot be read is dropped before the database is asked, which costs one fetch. An
// expired one reads well and is refused only by the database, so it costs two: the refused fetch
// and the full one.
TEST_F(ICloudRowsTest, ATokenThatCannotBeReadOrHasExpiredGivesOneFullFetch)
{
    makeZone();
    put("tasks", "a", {{"title", QStringLiteral("A")}});
    const QString expired = currentToken();
    // Deleting the zone and making it again leaves the saved token belonging to a zone that no
    // longer exists. Record "a" goes with the old zone, so a full fetch must find "b" alone.
    ASSERT_TRUE(zone.deleteZoneAsUser());
    makeZone(); // a new generation
    put("tasks", "b", {{"title", QStringLiteral("B")}});

    struct Case {
        const char* name;
        QString token;
        qsizetype fetches;
    };
    const Case cases[] = {
        {"not Base64", QStringLiteral("@@not base64@@"), 1},
        {"Base64 of no token", QStringLiteral("aGVsbG8gd29ybGQ="), 1},
        {"Base64 outside Latin-1", QStringLiteral("TVhDVAAAAAAAAAAB\u0457"), 1},
        {"expired", expired, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        counted.fetches.clear();
        const QJsonObject result = parse(pull(c.token));
        const QJsonArray tasks = rowsOf(result, "tasks");
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(tasks.first().toObject().value("id").toString(), "b");
        ASSERT_EQ(counted.fetches.size(), c.fetches);
        // The wrapper keeps the token each fetch was given; an empty optional means the fetch
        // started from the beginning.
        EXPECT_FALSE(counted.fetches.last()); // in full
    }

    // The second try's failure reaches the caller; the recovery runs once.
    counted.fetches.clear();
    // The first queued error meets the fetch with the token, the second the full fetch that
    // follows. A recovery that repeated itself would show as a third fetch.
    counted.fetchFailures = {CloudError::ChangeTokenExpired, CloudError::ChangeTokenExpired};
    try {
        pull(expired);
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), CloudError::ChangeTokenExpired);
    }
    EXPECT_EQ(counted.fetches.size(), 2);

    // Other failures are not recovered from.
    counted.fetchFailures = {CloudError::QuotaExceeded};
    EXPECT_THROW(pull(), CloudError);
    // The zone was made through the fixture, past the wrapper, so zero means that neither an
    // expired token nor a full database led ICloudRows to save the zone.
    EXPECT_EQ(counted.zoneSaves, 0);
}

// Here the token is readable but its zone is gone, so the recovery has to save the zone before it
// fetches again. The old task does not come back, since the new zone starts empty.
TEST_F(ICloudRowsTest, AZoneTheUserDeletedIsMadeAgainAndFetchedInFull)
{
    makeZone();
    put("tasks", "a", {{"title", QStringLiteral("A")}});
    const QString token = currentToken();
    ASSERT_TRUE(zone.deleteZoneAsUser());
    const QJsonObject result = parse(pull(token));
    EXPECT_TRUE(rowsOf(result, "tasks").isEmpty());
    EXPECT_EQ(counted.zoneSaves, 1);
    // The token belongs to the new zone: the next pull from it needs no recovery.
    counted.fetches.clear();
    (void)pull(result.value("token").toString());
    EXPECT_EQ(counted.fetches.size(), 1);
    EXPECT_EQ(counted.zoneSaves, 1);
}

TEST_F(ICloudRowsTest, PulledRowsHoldTextAndIntegersOfTheirOwnTypesOnly)
{
    makeZone();
    // Taken before the writes below, so the pull reports what happened after it, the two deletions
    // included.
    const QString start = currentToken();
    // One field for each kind of value: reals lose their fraction towards zero (2.7 gives 2, -2.7
    // gives -2), booleans become 1 and 0, and bytes are left out. The field called "id" must not
    // displace the record's name. 9007199254740993 is 2^53 + 1, the first whole number a double
    // cannot hold.
    put("tasks", "t1",
        {{"title", QStringLiteral("Купити хліб")},
         {"updated_at", qint64(9007199254740993)},
         {"real", 2.7},
         {"negative", -2.7},
         {"yes", true},
         {"no", false},
         {"date", QByteArray("when")},
         {"id", QStringLiteral("other")}});
    put("task_groups", "g1", {{"name", QStringLiteral("G")}});
    put("elsewhere", "x1", {{"name", QStringLiteral("X")}});
    put("subtasks", "s1", {{"title", QStringLiteral("S")}, {"done", qint64(1)}});
    put("tasks", "t2", {{"title", QStringLiteral("gone")}});
    ASSERT_TRUE(zone.deleteRecordAsUser("t2"));
    ASSERT_TRUE(zone.deleteRecordAsUser("g1"));

    const QJsonObject result = parse(pull(start));
    // A deleted record has no fields left to read, so its row is a tombstone made from its name:
    // updated_at 0 and deleted_at from the clock. The deletion of g1 yields no row, because its
    // type is not one of the three.
    EXPECT_EQ(rowsOf(result, "tasks"),
              (QJsonArray{QJsonObject{{"id", "t1"},
                                      {"title", QStringLiteral("Купити хліб")},
                                      {"updated_at", qint64(9007199254740993)},
                                      {"real", 2},
                                      {"negative", -2},
                                      {"yes", 1},
                                      {"no", 0}},
                          QJsonObject{{"id", "t2"}, {"updated_at", 0}, {"deleted_at", kNow}}}));
    EXPECT_EQ(rowsOf(result, "subtasks"),
              (QJsonArray{QJsonObject{{"id", "s1"}, {"title", "S"}, {"done", 1}}}));
    EXPECT_TRUE(rowsOf(result, "projects").isEmpty());
    EXPECT_EQ(result.value("rows").toObject().size(), 3);
    // The 64-bit integer survives the text exactly.
    EXPECT_TRUE(pull(start).contains("9007199254740993"));
}

TEST_F(ICloudRowsTest, AFullFetchGivesTheEventLoopBackBetweenChunks)
{
    makeZone();
    QList<CloudRecord> many;
    // The number is padded to four digits so that order by name and order of creation agree;
    // otherwise "t10" would sort before "t2" and the first and last checks would depend on which
    // order is used.
    for (int i = 0; i < 1200; ++i)
        many.append({"tasks", QStringLiteral("t%1").arg(i, 4, 10, QChar('0')), {}, {}});
    runTask(zone.save(many));

    const QJsonObject result = parse(pull());
    const QJsonArray tasks = rowsOf(result, "tasks");
    ASSERT_EQ(tasks.size(), 1200);
    EXPECT_EQ(tasks.first().toObject().value("id").toString(), "t0000");
    EXPECT_EQ(tasks.last().toObject().value("id").toString(), "t1199");
    // The wrapper notes the event loop's turn at each fetch. Strictly rising numbers prove that
    // the loop ran between chunks; equal ones would mean that a long fetch blocked the
    // application.
    ASSERT_EQ(counted.fetchTurns.size(), 3); // 500, 500, 200
    EXPECT_LT(counted.fetchTurns[0], counted.fetchTurns[1]);
    EXPECT_LT(counted.fetchTurns[1], counted.fetchTurns[2]);
    // The token after the last chunk: nothing more since.
    counted.fetches.clear();
    EXPECT_TRUE(rowsOf(parse(pull(result.value("token").toString())), "tasks").isEmpty());
}

// Two outcomes are kept apart: valid JSON with nothing to push is silently accepted, and text that
// is no document throws. In neither case may the database be called. One element that is no object
// voids the whole array, so the row "a" beside the 3 is not pushed either.
TEST_F(ICloudRowsTest, PushesThatSaveNothingCallNothing)
{
    makeZone();
    const QJsonArray groups{QJsonObject{{"id", "g1"}, {"updated_at", 5}}};
    runTask(rows.push("task_groups", json(groups), false));
    runTask(rows.push("task_groups", json(groups), true));
    for (const char* text : {"[]", "{}", "[1, 2]", "[{\"id\": \"a\"}, 3]"})
        runTask(rows.push("tasks", QString::fromUtf8(text), false));
    // No string id: nothing to look up.
    runTask(rows.push("tasks", "[{\"id\": 7, \"title\": \"x\"}]", false));
    EXPECT_EQ(counted.calls(), 0);
    // Text that is no JSON document (a bare value is none either).
    for (const char* text : {"[{\"id\": ", "null", "\"tasks\""})
        EXPECT_THROW(runTask(rows.push("tasks", QString::fromUtf8(text), false)), JsonTextError);
    EXPECT_EQ(counted.calls(), 0);
}

// The second push shows that the lookups still take place, since they are what reveals the records
// as equally new, while a batch with nothing to write skips its save altogether.
TEST_F(ICloudRowsTest, PushesInBatchesWithOneLookupAndAtMostOneSaveEach)
{
    makeZone();
    QJsonArray many;
    for (int i = 0; i < 450; ++i)
        many.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)}, {"updated_at", 10}});
    push("tasks", many);
    EXPECT_EQ(counted.lookups, (QList<qsizetype>{200, 200, 50}));
    EXPECT_EQ(counted.saves, (QList<qsizetype>{200, 200, 50}));
    // The same rows again: every record is as new, so nothing is saved.
    counted.lookups.clear();
    counted.saves.clear();
    push("tasks", many);
    EXPECT_EQ(counted.lookups, (QList<qsizetype>{200, 200, 50}));
    EXPECT_TRUE(counted.saves.isEmpty());
}

// An ordinary row must be strictly newer than the record, while a deletion also wins a tie: at 5
// against 5 the row is refused and the deletion written. A missing stamp counts as 0, so a row
// stamped 1 beats a record without one. A deletion neither creates a record nor marks one again.
TEST_F(ICloudRowsTest, TheNewerUpdatedAtWinsAndADeletionOnlyMarksWhatIsThere)
{
    makeZone();
    struct Case {
        const char* name;
        // Where serverHasStamp is false the 0 serves only to say that a record exists; it is not
        // written into it.
        std::optional<qint64> server; // the record's updated_at; nothing: no record
        bool serverHasStamp;
        bool serverDeleted;
        std::optional<qint64> local; // the row's updated_at; nothing: missing
        bool tombstones;
        bool written;
    };
    const Case cases[] = {
        {"new record", std::nullopt, false, false, 5, false, true},
        {"tie keeps the server's", 5, true, false, 5, false, false},
        {"newer row", 5, true, false, 6, false, true},
        {"older row", 5, true, false, 4, false, false},
        {"no stamp either side", 0, false, false, std::nullopt, false, false},
        {"no server stamp, row stamped", 0, false, false, 1, false, true},
        {"deletion of nothing", std::nullopt, false, false, 5, true, false},
        {"deletion on a tie", 5, true, false, 5, true, true},
        {"older deletion", 5, true, false, 4, true, false},
        {"deleted already", 5, true, true, 9, true, false},
        {"deletion, no server stamp", 0, false, false, 0, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("r%1").arg(n++);
        if (c.server) {
            CloudFields fields{{"title", QStringLiteral("server")}};
            if (c.serverHasStamp)
                fields.insert("updated_at", *c.server);
            if (c.serverDeleted)
                fields.insert("deleted_at", qint64(1));
            put("tasks", id, fields);
        }
        QJsonObject row{{"id", id}, {"title", c.tombstones ? QJsonValue() : QJsonValue("local")}};
        // The tombstone's deleted_at repeats the local stamp, so the check below can tell it from
        // a mark already there: in "deleted already" the record keeps its 1 and does not take the
        // 9.
        if (c.tombstones)
            row = QJsonObject{{"id", id}, {"deleted_at", c.local.value_or(0)}};
        if (c.local)
            row.insert("updated_at", *c.local);
        push("tasks", QJsonArray{row}, c.tombstones);
        const std::optional<CloudRecord> after = record(id);
        if (!c.server && !c.written) {
            EXPECT_FALSE(after);
            continue;
        }
        ASSERT_TRUE(after);
        const bool changed = c.tombstones
            ? after->fields.value("deleted_at") == CloudValue(c.local.value_or(0))
            : after->fields.value("title") == CloudValue(QStringLiteral("local"));
        EXPECT_EQ(changed, c.written);
    }
}

// A JSON null removes the field, so a null deleted_at brings a deleted record back to life. A
// value that is neither text nor number, like the array in "odd", is skipped, and 2.5 is stored as
// 2. On the new record "b" a null simply leaves the field out.
TEST_F(ICloudRowsTest, AWrittenRowSetsTextAndIntegersAndRemovesNulls)
{
    makeZone();
    put("tasks", "a", {{"title", QStringLiteral("old")}, {"notes", QStringLiteral("n")},
                       {"updated_at", qint64(1)}, {"deleted_at", qint64(1)}});
    push("tasks", QJsonArray{QJsonObject{{"id", "a"}, {"title", "new"}, {"notes", QJsonValue()},
                                         {"priority", 2.5}, {"updated_at", 2},
                                         {"deleted_at", QJsonValue()}, {"odd", QJsonArray{1}}}});
    push("tasks", QJsonArray{QJsonObject{{"id", "b"}, {"title", "fresh"}, {"deleted_at", QJsonValue()},
                                         {"updated_at", 3}}});
    EXPECT_EQ(record("a")->fields,
              (CloudFields{{"title", QStringLiteral("new")}, {"priority", qint64(2)},
                           {"updated_at", qint64(2)}}));
    EXPECT_EQ(record("b")->fields,
              (CloudFields{{"title", QStringLiteral("fresh")}, {"updated_at", qint64(3)}}));
    // The table named in the push becomes the type of a record that did not exist before.
    EXPECT_EQ(record("b")->type, "tasks");
}

TEST_F(ICloudRowsTest, ARecordChangedSinceItsLookupFailsThePushAndStopsLaterBatches)
{
    makeZone();
    put("tasks", "t1", {{"updated_at", qint64(1)}});
    // A second connection to the same file plays the other device; its save changes t1 without the
    // wrapper or the first connection taking part.
    SqliteCloudDatabase other([this] { return dir.filePath("zone.db"); });
    bool once = true;
    counted.afterLookup = [&] {
        // The hook runs after every lookup, but std::exchange yields true only the first time, so
        // the other device writes once.
        if (!std::exchange(once, false))
            return;
        // Another device writes t1 between the lookup and the save.
        CloudRecord r = *runTask(other.lookup({"t1"})).first().record;
        r.fields.insert("updated_at", qint64(50));
        (void)runTask(other.save({r}));
    };
    QJsonArray rows1;
    // 250 rows make batches of 200 and 50: t1 and t2 fall into the first, t201 into the second.
    // Row t1 is stamped 10 and beats the 1 seen in the lookup, so it is sent, although the record
    // has reached 50 by then.
    for (int i = 1; i <= 250; ++i)
        rows1.append(QJsonObject{{"id", QStringLiteral("t%1").arg(i)}, {"updated_at", 10}});
    try {
        push("tasks", rows1);
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), CloudError::ServerRecordChanged);
    }
    EXPECT_EQ(counted.saves.size(), 1); // the second batch was not sent
    EXPECT_EQ(record("t1")->fields.value("updated_at"), CloudValue(qint64(50)));
    EXPECT_TRUE(record("t2")); // saved by itself
    EXPECT_FALSE(record("t201"));
}

// A value outside the known statuses, here 9, must still give a word, and it is the same one as
// for 0.
TEST(ICloudRowsStatus, NamesEveryAccountStatus)
{
    const std::pair<int, const char*> words[] = {
        {0, "unknown"}, {1, "available"}, {2, "restricted"}, {3, "noAccount"},
        {4, "temporarilyUnavailable"}, {9, "unknown"}};
    for (const auto& [value, word] : words)
        EXPECT_EQ(ICloudRows::statusWord(static_cast<CloudAccountStatus>(value)), word);

    // The path is asked for again at each call, so filling it in later turns "noAccount" into
    // "available" on the same objects. While it is empty there is no database to open, which
    // stands for a signed-out device.
    QString path;
    SqliteCloudDatabase zone([&] { return path; });
    ICloudRows rows(zone);
    EXPECT_EQ(runTask(rows.accountStatus()), "noAccount");
    QTemporaryDir dir;
    path = dir.filePath("zone.db");
    EXPECT_EQ(runTask(rows.accountStatus()), "available");
    zone.failNextCall(CloudError::NotAuthenticated);
    EXPECT_THROW(runTask(rows.accountStatus()), CloudError);
}

} // namespace
} // namespace moxiwell
