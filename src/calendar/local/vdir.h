#pragma once
// The file side of the local calendar store: listing a folder, reading a file, and writing a
// batch of files atomically. Names handed in are names this module listed, never ids from
// outside joined into paths.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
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

// Which text a file holds, as far as stat() tells: another program's write changes one of
// these (a rename over it changes the inode).
struct Version {
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;

    friend bool operator==(const Version&, const Version&) = default;
};

// One entry of a folder, with what stat() tells of it (symbolic links followed).
struct Entry {
    QByteArray name{};
    bool folder = false;
    bool file = false; // a regular file
    bool link = false; // the entry itself is a symbolic link
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    unsigned mode = 0;   // the permission bits
    bool broken = false; // stat() failed (a dangling link, a file gone meanwhile)

    [[nodiscard]] Version version() const { return {size, mtimeNs, inode}; }
};

// The folder's entries sorted by name ("." and ".." left out); throws when the folder
// cannot be read.
[[nodiscard]] QList<Entry> list(const QByteArray& folder);

// `name` in `folder`.
[[nodiscard]] QByteArray joined(const QByteArray& folder, const QByteArray& name);

// The whole of a regular file of at most `maxSize` bytes, with the version it was read at;
// throws when it cannot be read, is no regular file (a FIFO is never waited on) or is larger.
struct Read {
    QByteArray text;
    Version version;
};
[[nodiscard]] Read read(const QByteArray& path, qint64 maxSize);

// The version of the file a path names now (symbolic links followed); none when there is
// no such file.
[[nodiscard]] std::optional<Version> versionOf(const QByteArray& path);

// Temporary files of a batch carry this prefix and no ".ics" suffix, so that readers of the
// folder skip them; ones left by a batch that was killed are removed by the next batch.
[[nodiscard]] bool isBatchTemporary(const QByteArray& name);

// A set of files written into one folder together: every file is first written under a
// temporary name, then one syncfs() makes them durable, then each is renamed over its
// final name, so that a file is always either its old or its new text. Staging failures
// change nothing; whatever is not committed is removed when the batch ends.
//
// A replacement or a removal may name the file as it was read, its version and its bytes:
// the file is then replaced or removed only while it still is that version and holds those
// bytes, checked right before (an edit in place may keep the size and put the modification
// time back), and otherwise left for a later batch (`skipped()`). A file that is a symbolic
// link is written where the link points, and the link stays.
class FileBatch {
public:
    explicit FileBatch(const QByteArray& folder); // throws when the folder cannot be opened
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Writes the text to a temporary file that commit() renames to `name` (or, for a link,
    // over the file it points to); throws.
    void write(const QByteArray& name, const QByteArray& text,
               std::optional<Read> expected = std::nullopt);
    // commit() removes the entry `name` (a missing one is no error; a link goes, not the
    // file it points to).
    void remove(const QByteArray& name, std::optional<Read> expected = std::nullopt);
    [[nodiscard]] bool isEmpty() const { return writes_.isEmpty() && removals_.isEmpty(); }
    // Makes the staged files durable, renames them and makes the removals; throws at the
    // first failure.
    void commit();
    // The names left as they were because they changed after they were read.
    [[nodiscard]] const QList<QByteArray>& skipped() const { return skipped_; }

private:
    struct Staged {
        int dir = -1; // the folder the temporary file and its final file are in
        QByteArray temporary;
        QByteArray name;  // the entry in this batch's folder
        QByteArray final; // the file renamed over: `name`, or the file a link points to
        std::optional<Read> expected;
    };
    struct Removal {
        QByteArray name;
        std::optional<Read> expected;
    };
    [[nodiscard]] bool stillAsRead(const QByteArray& name, const std::optional<Read>& expected);

    QByteArray folder_;
    int dir_ = -1;
    QList<int> otherDirs_; // folders of link targets, opened for their writes
    QList<Staged> writes_;
    QList<Removal> removals_;
    QList<QByteArray> skipped_;
};

} // namespace vdir
} // namespace moxiwell
