#pragma once
// The file side of the local calendar store: listing a folder, reading a file, and writing a
// batch of files atomically. Names handed in are names this module listed, never ids from
// outside joined into paths.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

namespace moxiwell {

// A failure of the local calendar store; `description()` is the text to log.
class LocalCalendarError : public std::runtime_error {
public:
    explicit LocalCalendarError(const QString& description);
    [[nodiscard]] QString description() const { return description_; }

private:
    QString description_;
};

namespace vdir {

// One entry of a folder, with what stat() tells of it (symbolic links followed).
struct Entry {
    QByteArray name{};
    bool folder = false;
    bool file = false; // a regular file
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    bool broken = false; // stat() failed (a dangling link, a file gone meanwhile)
};

// The folder's entries sorted by name ("." and ".." left out); throws when the folder
// cannot be read.
[[nodiscard]] QList<Entry> list(const QByteArray& folder);

// `name` in `folder`.
[[nodiscard]] QByteArray joined(const QByteArray& folder, const QByteArray& name);

// The whole file; throws when it cannot be read.
[[nodiscard]] QByteArray read(const QByteArray& path);

// Temporary files of a batch carry this prefix and no ".ics" suffix, so that readers of the
// folder skip them; ones left by a batch that was killed are removed by the next batch.
[[nodiscard]] bool isBatchTemporary(const QByteArray& name);

// A set of files written into one folder together: every file is first written under a
// temporary name, then one syncfs() makes them durable, then each is renamed over its
// final name, so that a file is always either its old or its new text. Staging failures
// change nothing; whatever is not committed is removed when the batch ends.
class FileBatch {
public:
    explicit FileBatch(const QByteArray& folder); // throws when the folder cannot be opened
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Writes the text to a temporary file that commit() renames to `name`; throws.
    void write(const QByteArray& name, const QByteArray& text);
    // commit() removes the file `name` (a missing one is no error).
    void remove(const QByteArray& name);
    [[nodiscard]] bool isEmpty() const { return writes_.isEmpty() && removals_.isEmpty(); }
    // Makes the staged files durable, renames them and makes the removals; throws at the
    // first failure.
    void commit();

private:
    struct Staged {
        QByteArray temporary;
        QByteArray name;
    };
    QByteArray folder_;
    int dir_ = -1;
    QList<Staged> writes_;
    QList<QByteArray> removals_;
};

} // namespace vdir
} // namespace moxiwell
