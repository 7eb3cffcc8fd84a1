/*
 * Lists a folder, reads files together with their version, and replaces or removes files as a
 * batch. The Read that read() returns can be handed to FileBatch as the expected state; write()
 * and remove() only stage, and commit() flushes, compares each file with its expected state, then
 * renames or unlinks. FileBatch keeps its folder descriptors open from staging to destruction, and
 * its destructor deletes the temporary files still listed. System errors that are reported leave
 * as LocalCalendarError with the path and the errno text.
 */
#include "calendar/local/vdir.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace moxiwell {

LocalCalendarError::LocalCalendarError(const QString& description)
    : std::runtime_error(description.toStdString()), description_(description)
{
}

namespace vdir {

namespace {

const QByteArray temporaryPrefix = ".moxiwell-";
const QByteArray temporarySuffix = ".tmp";

// The cast comes first so that the product is made in 64 bits: 2 s and 5 ns give 2000000005.
qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Takes the error number as an argument so that a caller can save errno before a close() that may
// change it.
[[noreturn]] void fail(const QString& what, const QByteArray& path, int error)
{
    throw LocalCalendarError(QStringLiteral("%1 %2: %3")
                                 .arg(what, QFile::decodeName(path),
                                      QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

QList<Entry> list(const QByteArray& folder)
{
    DIR* dir = opendir(folder.constData());
    if (!dir)
        fail(QStringLiteral("cannot read the folder"), folder, errno);
    // Borrowed from `dir`: closedir() closes it, so it must not be closed on its own.
    const int fd = dirfd(dir);
    QList<Entry> out;
    // readdir() returns null both at the end and on failure, and only errno tells them apart. It
    // is cleared again after each entry because a failed fstatat() sets it too.
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        Entry e;
        e.name = QByteArray(d->d_name);
        struct stat st {};
        // Some file systems do not fill in d_type; only for those is an extra call made that looks
        // at the link itself.
        e.link = d->d_type == DT_LNK ||
                 (d->d_type == DT_UNKNOWN && fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISLNK(st.st_mode));
        // This call follows links, so a link to a folder has both `link` and `folder` set. When it
        // fails, the entry is still listed, with its sizes and times at zero.
        if (fstatat(fd, d->d_name, &st, 0) != 0) {
            e.broken = true;
        } else {
            e.folder = S_ISDIR(st.st_mode);
            e.file = S_ISREG(st.st_mode);
            e.size = st.st_size;
            e.mtimeNs = nanoseconds(st.st_mtim);
            e.inode = st.st_ino;
            // Drops the file type and keeps the rest: 0100644 becomes 0644.
            e.mode = st.st_mode & 07777;
        }
        out.append(std::move(e));
        errno = 0;
    }
    const int error = errno;
    closedir(dir);
    if (error != 0)
        fail(QStringLiteral("cannot read the folder"), folder, error);
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

Read read(const QByteArray& path, qint64 maxSize)
{
    // Not blocking: a FIFO put in place of the file would wait for a writer.
    const int fd = open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot read"), path, errno);
    Read out;
    struct stat st {};
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if another is renamed over the path.
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        fail(QStringLiteral("cannot read"), path, error);
    }
    if (!S_ISREG(st.st_mode) || st.st_size > maxSize) {
        close(fd);
        throw LocalCalendarError(
            QStringLiteral("cannot read %1: it is no regular file of at most %2 bytes")
                .arg(QFile::decodeName(path))
                .arg(maxSize));
    }
    // Taken before the first byte is read, so that a write during the loop shows up as a
    // difference from a later versionOf().
    out.version = {qint64(st.st_size), nanoseconds(st.st_mtim), quint64(st.st_ino)};
    out.text.reserve(qsizetype(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            fail(QStringLiteral("cannot read"), path, error);
        }
        if (n == 0)
            break;
        // The size check above held only at the start. With a `maxSize` of 100, the 100th byte
        // passes and the 101st throws.
        if (out.text.size() + n > maxSize) {
            close(fd);
            throw LocalCalendarError(QStringLiteral("cannot read %1: it grew while it was read")
                                         .arg(QFile::decodeName(path)));
        }
        out.text.append(buffer, n);
    }
    close(fd);
    return out;
}

// Any failure of stat() gives none, a folder that may not be searched as well as a missing file.
std::optional<Version> versionOf(const QByteArray& path)
{
    struct stat st {};
    if (stat(path.constData(), &st) != 0)
        return std::nullopt;
    return Version{qint64(st.st_size), nanoseconds(st.st_mtim), quint64(st.st_ino)};
}

bool isBatchTemporary(const QByteArray& name)
{
    return name.startsWith(temporaryPrefix) && name.endsWith(temporarySuffix);
}

FileBatch::FileBatch(const QByteArray& folder) : folder_(folder)
{
    dir_ = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0)
        fail(QStringLiteral("cannot open the folder"), folder, errno);
}

// commit() takes each entry off `writes_` once it is dealt with, so only uncommitted files are
// deleted here. That comes before the closing because unlinkat() needs the descriptors.
FileBatch::~FileBatch()
{
    for (const Staged& s : writes_)
        unlinkat(s.dir, s.temporary.constData(), 0);
    for (const int dir : otherDirs_)
        close(dir);
    close(dir_);
}

void FileBatch::write(const QByteArray& name, const QByteArray& text,
                      std::optional<Read> expected)
{
    // `name` is given twice: as the batch's own entry, and as the final name, which changes below
    // when the entry is a link.
    Staged staged{dir_, temporaryPrefix +
                            QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
                            temporarySuffix,
                  name, name, std::move(expected)};
    struct stat entry {};
    if (fstatat(dir_, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode)) {
        // Written where the link points, so the link stays and the file it names changes.
        char* target = realpath(joined(folder_, name).constData(), nullptr);
        if (!target)
            fail(QStringLiteral("cannot follow"), joined(folder_, name), errno);
        const QByteArray path(target);
        free(target);
        const qsizetype slash = path.lastIndexOf('/');
        // "/data/a.ics" splits into "/data" and "a.ics"; for "/a.ics" the part before the slash is
        // empty, so the root is named outright.
        const QByteArray folder = slash == 0 ? QByteArray("/") : path.left(slash);
        staged.final = path.mid(slash + 1);
        // The temporary file goes into the target's own folder, since a rename cannot cross file
        // systems.
        staged.dir = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (staged.dir < 0)
            fail(QStringLiteral("cannot open the folder"), folder, errno);
        // From here the destructor closes the descriptor, also when a later step throws.
        otherDirs_.append(staged.dir);
    }
    // A replaced file keeps its permissions (a private calendar stays private); a new one gets
    // what the umask leaves, as any file the user makes.
    struct stat old {};
    const bool replaces = fstatat(staged.dir, staged.final.constData(), &old, 0) == 0;
    const QByteArray shown = joined(folder_, staged.temporary);
    // O_EXCL makes a name clash fail rather than overwrite. A replacement starts as 0600, so
    // others cannot open it before it gets the old file's mode.
    const int fd = openat(staged.dir, staged.temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
    if (fd < 0)
        fail(QStringLiteral("cannot write"), shown, errno);
    // Listed as soon as the file exists, so that the destructor deletes it if anything below
    // throws.
    writes_.append(staged);
    const char* data = text.constData();
    qsizetype left = text.size();
    // write() may take only part: of 10000 bytes with 4096 taken, 5904 are left for the next
    // round.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            fail(QStringLiteral("cannot write"), shown, error);
        }
        data += n;
        left -= n;
    }
    if (replaces && fchmod(fd, old.st_mode & 07777) != 0) {
        const int error = errno;
        close(fd);
        fail(QStringLiteral("cannot write"), shown, error);
    }
    // Some file systems report a failed write only at close().
    if (close(fd) != 0)
        fail(QStringLiteral("cannot write"), shown, errno);
}

void FileBatch::remove(const QByteArray& name, std::optional<Read> expected)
{
    removals_.append({name, std::move(expected)});
}

// Compares the cheap version first and the bytes only when it matches. A mismatch is noted in
// `skipped_` instead of thrown, so the rest of the batch goes on.
bool FileBatch::stillAsRead(const QByteArray& name, const std::optional<Read>& expected)
{
    if (!expected)
        return true;
    const QByteArray path = joined(folder_, name);
    // A file that is gone has no version, which compares unequal and so counts as changed.
    bool same = versionOf(path) == expected->version;
    if (same) {
        try {
            // The expected size is the limit, so a file that has grown makes read() throw and
            // counts as changed.
            same = read(path, expected->text.size()).text == expected->text;
        } catch (const LocalCalendarError&) {
            same = false;
        }
    }
    if (!same)
        skipped_.append(name);
    return same;
}

void FileBatch::commit()
{
    if (isEmpty())
        return;
    if (!writes_.isEmpty()) {
        // Has to come before the first rename; otherwise a crash could leave a final name on a
        // file whose data never reached the disk.
        if (syncfs(dir_) != 0)
            fail(QStringLiteral("cannot flush"), folder_, errno);
        for (const int dir : std::as_const(otherDirs_))
            syncfs(dir);
    }
    while (!writes_.isEmpty()) {
        const Staged& s = writes_.first();
        if (stillAsRead(s.name, s.expected)) {
            if (renameat(s.dir, s.temporary.constData(), s.dir, s.final.constData()) != 0)
                fail(QStringLiteral("cannot write"), joined(folder_, s.name), errno);
        } else {
            // Deleted here because the entry leaves the list next and the destructor would no
            // longer see it.
            unlinkat(s.dir, s.temporary.constData(), 0);
        }
        // Ends the life of the reference `s`. When a rename throws instead, the entry stays listed
        // for the destructor.
        writes_.removeFirst();
    }
    // Removals follow the renames, so a rename that fails leaves every file staged for removal in
    // place.
    for (const Removal& r : std::as_const(removals_)) {
        if (stillAsRead(r.name, r.expected) && unlinkat(dir_, r.name.constData(), 0) != 0 &&
            errno != ENOENT)
            fail(QStringLiteral("cannot remove"), joined(folder_, r.name), errno);
    }
    // With both lists empty, another commit() returns at once.
    removals_.clear();
    // The renames and removals themselves are durable once the folder is.
    fsync(dir_);
    for (const int dir : std::as_const(otherDirs_))
        fsync(dir);
}

} // namespace vdir
} // namespace moxiwell
