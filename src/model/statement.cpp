/*
 * Owns one SQLite statement and moves values in and out of it. Parameters are bound through
 * bindValues(), step() or next() advances to a row, and the column readers then work on that
 * current row. rebind() starts another run of the same compiled statement.
 */
#include "model/statement.h"

#include "model/characters.h"

#include <sqlite3.h>

namespace moxiwell {

Statement& Statement::operator=(Statement&& other) noexcept
{
    // Without this check a self-move would finalise the statement and leave the object empty.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

int Statement::step()
{
    return sqlite3_step(stmt_);
}

bool Statement::next()
{
    return sqlite3_step(stmt_) == SQLITE_ROW;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
}

int Statement::rebind(std::span<const SqlValue> values)
{
    sqlite3_reset(stmt_);
    // A reset keeps the old bindings; clearing them leaves parameters beyond a shorter list NULL
    // instead of holding values from the previous run.
    sqlite3_clear_bindings(stmt_);
    return bindValues(stmt_, values);
}

qint64 Statement::integer(int col) const
{
    return sqlite3_column_int64(stmt_, col);
}

QString Statement::text(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!p)
        return {};
    // The byte count is asked after the text, since fetching the text may convert the value to
    // UTF-8 and change its length.
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, col));
}

bool Statement::isNull(int col) const
{
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

int Statement::type(int col) const
{
    return sqlite3_column_type(stmt_, col);
}

std::optional<qint64> Statement::optInteger(int col) const
{
    if (isNull(col))
        return std::nullopt;
    return integer(col);
}

std::optional<QString> Statement::optText(int col) const
{
    // The type is asked before text(), whose conversion can make a later type answer undefined.
    if (isNull(col))
        return std::nullopt;
    return text(col);
}

int bindValues(sqlite3_stmt* stmt, std::span<const SqlValue> values)
{
    int index = 1;
    for (const SqlValue& v : values) {
        int rc = SQLITE_OK;
        if (const auto* i = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(stmt, index, *i);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            // An unpaired surrogate is stored as U+FFFD, the standard replacement.
            const QByteArray utf8 = wellFormed(*s).toUtf8();
            // The 64-bit length: past 2 GiB an int would wrap.
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(),
                                     static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else {
            rc = sqlite3_bind_null(stmt, index);
        }
        if (rc != SQLITE_OK)
            return rc;
        ++index;
    }
    return SQLITE_OK;
}

} // namespace moxiwell
