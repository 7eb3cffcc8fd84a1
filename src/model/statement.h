#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <span>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace moxiwell {

// A value bound to a statement parameter: a signed 64-bit integer, text or NULL.
using SqlValue = std::variant<std::monostate, qint64, QString>;

[[nodiscard]] inline SqlValue sqlNull()
{
    return std::monostate{};
}
[[nodiscard]] inline SqlValue sqlOptional(const std::optional<qint64>& v)
{
    return v ? SqlValue(*v) : sqlNull();
}
[[nodiscard]] inline SqlValue sqlOptional(const std::optional<QString>& v)
{
    return v ? SqlValue(*v) : sqlNull();
}

// One compiled statement, finalised when it goes out of scope. Reading conventions: a NULL
// text reads as empty, an optional column is absent when its type is NULL, integers are
// 64 bits.
class Statement {
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // One step; SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps and tells whether a row came; an error simply ends the rows.
    [[nodiscard]] bool next();
    // Makes the statement ready to run again and binds new values; SQLITE_OK, or the
    // error of the first value that could not be bound.
    [[nodiscard]] int rebind(std::span<const SqlValue> values);
    // Ends the current run, so a statement kept between uses holds no read open.
    void reset();

    [[nodiscard]] qint64 integer(int col) const;
    [[nodiscard]] QString text(int col) const;
    [[nodiscard]] bool isNull(int col) const;
    [[nodiscard]] int type(int col) const;
    [[nodiscard]] std::optional<qint64> optInteger(int col) const;
    [[nodiscard]] std::optional<QString> optText(int col) const;

    [[nodiscard]] sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Binds values to parameters 1, 2, 3 … in order; text is copied by SQLite at once.
// SQLITE_OK, or the error of the first value that could not be bound (a text over SQLite's
// length limit): nothing may be run with such a statement.
[[nodiscard]] int bindValues(sqlite3_stmt* stmt, std::span<const SqlValue> values);

} // namespace moxiwell
