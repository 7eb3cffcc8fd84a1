/*
 * Runs the calendar file reader as a child process and trades framed messages with it over one
 * socket pair. An exchange starts the child if none is running, sends the request and collects
 * replies in a buffer until the Done reply arrives. Between requests the child stays alive, so the
 * process id, socket and buffer carry over from one exchange to the next. A reader that fails,
 * ends or exceeds a budget is stopped, which resets that state so that the next exchange begins
 * with a new child.
 */
#include "calendar/local/reader_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace moxiwell {

using calendarReader::Reply;
using calendarReader::Request;

namespace {

// How often a waiting exchange looks at the reader's processor time.
constexpr int lookMs = 25;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The installed path wins when it is executable. Otherwise the path beside the program is returned
// unchecked, and a missing reader shows only when start() fails.
QString ReaderProcess::defaultProgram()
{
    const QString name = QStringLiteral("moxiwell-calendar-reader");
    const QDir here(QCoreApplication::applicationDirPath());
    const QString installed = here.filePath(QStringLiteral(MOXIWELL_CALENDAR_READER_DIR "/") + name);
    if (QFileInfo(installed).isExecutable())
        return QDir::cleanPath(installed);
    return here.filePath(name);
}

ReaderProcess::ReaderProcess(QString program, int wake) : program_(std::move(program)), wake_(wake)
{
}

ReaderProcess::~ReaderProcess()
{
    stop();
}

// Safe to repeat: each part is skipped once its member is back at -1. SIGKILL cannot be ignored,
// so the wait is short, and it leaves no zombie.
void ReaderProcess::stop()
{
    if (socket_ >= 0) {
        close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // Half a frame from the old reader would otherwise be taken for the start of the next one's
    // first message.
    buffer_.clear();
}

// Expects an empty `why`, since the loop below takes any text in it as a protocol error. The
// reader asks to be killed when the thread that spawned it ends, so that thread must outlive its
// use.
ReaderProcess::Outcome ReaderProcess::start(QString* why)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        *why = QStringLiteral("no socket for the calendar file reader: %1").arg(errorText(errno));
        return Outcome::Failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // One socket end serves as both standard input and output, as the pair carries data both ways.
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    // Nothing of the program's but standard error reaches it.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const QByteArray path = QFile::encodeName(program_);
    char* argv[] = {const_cast<char*>(path.constData()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy stayed open, the reader's exit would not show as the end of the connection.
    close(pair[1]);
    if (error != 0) {
        close(pair[0]);
        *why = QStringLiteral("the calendar file reader %1 does not start: %2")
                   .arg(program_, errorText(error));
        return Outcome::Failed;
    }
    pid_ = pid;
    socket_ = pair[0];
    // Needed by receive(), which reads until nothing is left. Only this end changes; the reader's
    // own end must keep blocking, because it takes a failed read as the end of its input.
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);

    // It says it is ready with one Done: a program that cannot run ends before.
    QElapsedTimer clock;
    clock.start();
    QByteArray message;
    while (!nextMessage(&message, why)) {
        if (!why->isEmpty()) {
            stop();
            return Outcome::Failed;
        }
        pollfd fds[] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // At 9,950 ms the wait is 50 ms; from 10,000 ms on it is 0, so one last look is taken
        // before the start counts as failed.
        const int left = int(qMax<qint64>(0, startBudgetMs - clock.elapsed()));
        const int n = poll(fds, wake_ >= 0 ? 2 : 1, qMin(left, 100));
        if (n < 0 && errno != EINTR) {
            *why = QStringLiteral("the calendar file reader cannot be waited for: %1")
                       .arg(errorText(errno));
            stop();
            return Outcome::Failed;
        }
        if (wake_ >= 0 && (fds[1].revents & POLLIN)) {
            *why = QStringLiteral("stopped");
            stop();
            return Outcome::Stopped;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !receive()) {
            *why = QStringLiteral("the calendar file reader %1 does not run: %2")
                       .arg(program_, ending());
            stop();
            return Outcome::Failed;
        }
        if (left == 0) {
            *why = QStringLiteral("the calendar file reader %1 did not start in time").arg(program_);
            stop();
            return Outcome::Failed;
        }
    }
    const std::optional<Reply> ready = calendarReader::replyFrom(message);
    if (!ready || ready->kind != Reply::Kind::Done) {
        *why = QStringLiteral("the calendar file reader %1 does not speak its protocol").arg(program_);
        stop();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Bytes that arrived before the end are in `buffer_` even when this gives false, so the caller can
// still take messages from them.
bool ReaderProcess::receive()
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = recv(socket_, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer_.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // its end, or a broken connection
    }
}

// A frame is a 4-byte big-endian length and then the content: a length of 10 needs 14 bytes in the
// buffer. False with `why` empty means more bytes are needed; false with `why` set means the
// stream is unusable.
bool ReaderProcess::nextMessage(QByteArray* message, QString* why)
{
    if (buffer_.size() < 4)
        return false;
    const quint32 size = qFromBigEndian<quint32>(buffer_.constData());
    if (size > calendarReader::maxMessage) {
        *why = QStringLiteral("the calendar file reader sent a message of %1 bytes").arg(size);
        return false;
    }
    if (buffer_.size() < 4 + qsizetype(size))
        return false;
    *message = buffer_.mid(4, size);
    buffer_.remove(0, 4 + qsizetype(size));
    return true;
}

// Gives 0 when the clock cannot be read. In exchange() the difference is then not above zero, and
// only the wall-clock limit still holds.
qint64 ReaderProcess::cpuMs() const
{
    clockid_t clock{};
    timespec t{};
    if (pid_ <= 0 || clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

QString ReaderProcess::ending()
{
    if (pid_ <= 0)
        return QStringLiteral("it is not running");
    int status = 0;
    pid_t got = -1;
    // Its connection closed: it is ending, or must.
    kill(pid_, SIGKILL);
    while ((got = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    // The id is reaped and may be reused by the system, so the stop() that follows must not signal
    // it.
    pid_ = -1;
    if (got < 0)
        return QStringLiteral("it ended");
    // SIGKILL may be the one sent above, so it is not reported as the cause.
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
        return QStringLiteral("it ended on signal %1").arg(WTERMSIG(status));
    if (WIFEXITED(status))
        return QStringLiteral("it ended with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("it ended");
}

ReaderProcess::Outcome ReaderProcess::exchange(const Request& request,
                                               const std::function<void(Reply&&)>& onReply,
                                               Reply* done, QString* why)
{
    why->clear();
    if (pid_ <= 0) {
        if (const Outcome started = start(why); started != Outcome::Done)
            return started;
    }

    const QByteArray bytes = calendarReader::frame(request);
    qsizetype sent = 0;
    QElapsedTimer clock;
    clock.start();
    // The processor clock counts from the reader's start, over all its requests. From 3,000 ms
    // here, the request overruns at 4,001 ms.
    const qint64 cpuStart = cpuMs();
    for (;;) {
        QByteArray message;
        while (nextMessage(&message, why)) {
            std::optional<Reply> reply = calendarReader::replyFrom(message);
            if (!reply) {
                *why = QStringLiteral("the calendar file reader sent a message it should not");
                stop();
                return Outcome::Failed;
            }
            if (reply->kind == Reply::Kind::Done) {
                *done = std::move(*reply);
                return Outcome::Done;
            }
            // Replies are handed on before the outcome is known, so the caller keeps them even if
            // the request overruns later.
            onReply(std::move(*reply));
        }
        if (!why->isEmpty()) {
            stop();
            return Outcome::Failed;
        }
        // Asked for only while bytes remain: an idle socket is nearly always writable, and poll
        // would return at once in a busy loop.
        pollfd fds[] = {{socket_, short(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0},
                        {wake_, POLLIN, 0}};
        const int n = poll(fds, wake_ >= 0 ? 2 : 1, lookMs);
        if (n < 0 && errno != EINTR) {
            *why = QStringLiteral("the calendar file reader cannot be waited for: %1")
                       .arg(errorText(errno));
            stop();
            return Outcome::Failed;
        }
        if (wake_ >= 0 && (fds[1].revents & POLLIN)) {
            *why = QStringLiteral("stopped");
            stop();
            return Outcome::Stopped;
        }
        if (fds[0].revents & POLLOUT) {
            // May take only part of the request; `sent` marks where the next pass goes on.
            // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would
            // end the program.
            const ssize_t n = send(socket_, bytes.constData() + sent, size_t(bytes.size() - sent),
                                   MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !receive()) {
            // What it said before it ended still counts; the rest of the answer never comes.
            while (nextMessage(&message, why)) {
                if (std::optional<Reply> reply = calendarReader::replyFrom(message);
                    reply && reply->kind != Reply::Kind::Done)
                    onReply(std::move(*reply));
            }
            *why = ending();
            stop();
            return Outcome::Ended;
        }
        // Checked before the wall clock, so a request over both limits is reported as too costly
        // rather than as delayed by a busy machine.
        if (cpuMs() - cpuStart > cpuBudgetMs) {
            *why = QStringLiteral("it took more than %1 ms of processor time").arg(cpuBudgetMs);
            stop();
            return Outcome::Overran;
        }
        if (clock.elapsed() > wallBudgetMs) {
            *why = QStringLiteral("it took more than %1 s").arg(wallBudgetMs / 1000);
            stop();
            return Outcome::TimedOut;
        }
    }
}

} // namespace moxiwell
