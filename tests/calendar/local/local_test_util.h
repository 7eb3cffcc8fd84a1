#pragma once
// Shared steps of the local calendar store's tests: fixture files and folders of calendars.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace moxiwell::test {

inline QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(MOXIWELL_LOCAL_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "no fixture " << name;
    return file.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the file's modification time (ms since 1970).
inline void setModified(const QString& path, qint64 ms)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

// The file reader behind a shell command of the test's: the command runs each time the store
// starts the reader, then the real reader does.
inline QString wrappedReader(const QString& folder, const QByteArray& command)
{
    const QString path = folder + QStringLiteral("/wrapped-reader");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + command + "\nexec '" MOXIWELL_CALENDAR_READER "'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The file an own event's id ("<file>#<task>") names.
inline QString fileOf(const QString& eventId)
{
    return eventId.left(eventId.lastIndexOf(u'#'));
}

// The names in a folder, sorted (hidden ones too).
inline QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

} // namespace moxiwell::test
