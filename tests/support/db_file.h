#pragma once
// A database file read through a connection of its own, as another process would read it
// after this one died: what it returns is what the file holds, not what a store caches.

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace moxiwell::test {

// The first column of every row `query` gives, as text; empty when the file cannot be read.
inline QStringList readColumn(const QString& path, const char* query)
{
    QStringList values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                values.append(text ? QString::fromUtf8(reinterpret_cast<const char*>(text))
                                   : QString());
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

} // namespace moxiwell::test
