#include "calendar/local/vdir.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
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
    const int fd = dirfd(dir);
    QList<Entry> out;
    errno = 0;
    while (const dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0)
            continue;
        Entry e;
        e.name = QByteArray(d->d_name);
        struct stat st {};
        if (fstatat(fd, d->d_name, &st, 0) != 0) {
            e.broken = true;
        } else {
            e.folder = S_ISDIR(st.st_mode);
            e.file = S_ISREG(st.st_mode);
            e.size = st.st_size;
            e.mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
            e.inode = st.st_ino;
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

QByteArray read(const QByteArray& path)
{
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("cannot read"), path, errno);
    QByteArray out;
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
        out.append(buffer, n);
    }
    close(fd);
    return out;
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

FileBatch::~FileBatch()
{
    for (const Staged& s : writes_)
        unlinkat(dir_, s.temporary.constData(), 0);
    close(dir_);
}

void FileBatch::write(const QByteArray& name, const QByteArray& text)
{
    const QByteArray temporary =
        temporaryPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
        temporarySuffix;
    const int fd = openat(dir_, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(QStringLiteral("cannot write"), joined(folder_, temporary), errno);
    writes_.append({temporary, name});
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            fail(QStringLiteral("cannot write"), joined(folder_, temporary), error);
        }
        data += n;
        left -= n;
    }
    if (close(fd) != 0)
        fail(QStringLiteral("cannot write"), joined(folder_, temporary), errno);
}

void FileBatch::remove(const QByteArray& name)
{
    removals_.append(name);
}

void FileBatch::commit()
{
    if (isEmpty())
        return;
    if (!writes_.isEmpty() && syncfs(dir_) != 0)
        fail(QStringLiteral("cannot flush"), folder_, errno);
    while (!writes_.isEmpty()) {
        const Staged& s = writes_.first();
        if (renameat(dir_, s.temporary.constData(), dir_, s.name.constData()) != 0)
            fail(QStringLiteral("cannot write"), joined(folder_, s.name), errno);
        writes_.removeFirst();
    }
    for (const QByteArray& name : std::as_const(removals_)) {
        if (unlinkat(dir_, name.constData(), 0) != 0 && errno != ENOENT)
            fail(QStringLiteral("cannot remove"), joined(folder_, name), errno);
    }
    removals_.clear();
    // The renames and removals themselves are durable once the folder is.
    fsync(dir_);
}

} // namespace vdir
} // namespace moxiwell
