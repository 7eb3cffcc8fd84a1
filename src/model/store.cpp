// The store's connection and statement primitives.
#include "model/store.h"

#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace moxiwell {

namespace {

constexpr int busyTimeoutMs = 5000;

[[noreturn]] void stop(const QByteArray& message)
{
    std::fprintf(stderr, "%s\n", message.constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace

QString Store::defaultPath()
{
    if (qEnvironmentVariableIsSet("MOXIWELL_DB_PATH"))
        return qEnvironmentVariable("MOXIWELL_DB_PATH");
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        stop("No data directory for the database");
    const QString folder = base + QStringLiteral("/Orbel");
    QDir().mkpath(folder); // a failure shows when the file is opened
    return folder + QStringLiteral("/orbel.db");
}

Store::Store(const QString& path, Calendar calendar, Clock clock, QObject* parent)
    : QObject(parent), calendar_(std::move(calendar)), clock_(std::move(clock))
{
    open(path);
    migrate();
    reload(now());
}

Store::~Store()
{
    // The program keeps its one store for its whole life; tests and tools close theirs.
    exportTaskQuery_ = Statement();
    sqlite3_close_v2(db_);
}

qint64 Store::now() const
{
    return clock_ ? clock_() : nowMs();
}

void Store::open(const QString& path)
{
    const QByteArray utf8 = path.toUtf8();
    if (sqlite3_open(utf8.constData(), &db_) != SQLITE_OK)
        stop("Cannot open " + utf8);
    // A second process on the same file waits for a short lock instead of failing.
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // Switching a new file to the write-ahead journal takes an exclusive lock; two
    // processes switching at once can meet where SQLite answers "locked" without waiting
    // (it would deadlock otherwise), so that one step is tried again for the same time.
    for (int waited = 0;; waited += 10) {
        const int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            break;
        if ((rc & 0xff) != SQLITE_BUSY || waited >= busyTimeoutMs)
            failDb();
        sqlite3_sleep(10);
    }
    exec("PRAGMA foreign_keys = ON;");
}

void Store::failDb() const
{
    if (throwErrors_)
        throw DatabaseError{QString::fromUtf8(sqlite3_errmsg(db_))};
    stop(QByteArray(sqlite3_errmsg(db_)));
}

Statement Store::prepare(QByteArrayView sql, std::span<const Value> values) const
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw,
                                      nullptr);
    Statement stmt(raw); // finalised however this ends
    if (rc != SQLITE_OK || !raw)
        failDb();
    // A value that cannot be bound (a text over SQLite's length limit) would run as NULL.
    if (bindValues(raw, values) != SQLITE_OK)
        failDb();
    return stmt;
}

bool Store::fetch(Statement& query) const
{
    const int rc = query.step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failDb();
    return false;
}

Statement Store::prepare(QByteArrayView sql, std::initializer_list<Value> values) const
{
    return prepare(sql, std::span<const Value>(values.begin(), values.size()));
}

void Store::run(QByteArrayView sql, std::span<const Value> values)
{
    Statement stmt = prepare(sql, values);
    if (stmt.step() != SQLITE_DONE)
        failDb();
}

void Store::run(QByteArrayView sql, std::initializer_list<Value> values)
{
    run(sql, std::span<const Value>(values.begin(), values.size()));
}

void Store::exec(QByteArrayView sql)
{
    // sqlite3_exec wants a terminated string; QByteArrayView may not be one.
    const QByteArray text = sql.toByteArray();
    if (sqlite3_exec(db_, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        failDb();
}

qint64 Store::scalarInt(QByteArrayView sql) const
{
    // A failed read is an error, never a 0 (a version read as 0 would create the schema
    // again).
    Statement stmt = prepare(sql);
    return fetch(stmt) ? stmt.integer(0) : 0;
}

QString trimSpaces(const QString& text)
{
    auto isSpace = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace moxiwell
