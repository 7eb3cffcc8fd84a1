/*
 * Uses a lock file to decide which process came first and a local socket to reach it. The first
 * process calls tryLock() and then listen(); a later one is refused the lock and calls
 * notifyRunning(). That sends one "open" line and waits for "ok", which the first writes after
 * emitting openRequested().
 */
#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace moxiwell {

namespace {
constexpr char openRequest[] = "open\n";
}

SingleInstance::SingleInstance(QString dir, QObject* parent)
    : QObject(parent)
    , dir_(std::move(dir))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString SingleInstance::socketPath() const
{
    return QDir(dir_).filePath(QStringLiteral("moxiwell.sock"));
}

bool SingleInstance::tryLock()
{
    QDir().mkpath(dir_);
    // Kept as a member because QLockFile unlocks when it is destroyed: the lock lasts as long as
    // this object.
    lock_ = std::make_unique<QLockFile>(QDir(dir_).filePath(QStringLiteral("moxiwell.lock")));
    // A lock left by a process that is gone is taken over; a live holder keeps it.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

void SingleInstance::listen()
{
    // Holding the lock is what permits removing the socket file below; without it, a running
    // instance could lose its socket.
    if (server_ || !lock_ || !lock_->isLocked())
        return;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath()); // a socket file left by a crashed instance
    server_->listen(socketPath());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                // Part of a line stays buffered until the rest arrives. Other lines are read and
                // get no answer.
                while (peer->canReadLine()) {
                    if (peer->readLine() == openRequest) {
                        emit openRequested();
                        peer->write("ok\n");
                        peer->flush();
                    }
                }
            });
        }
    });
}

bool SingleInstance::notifyRunning(int timeoutMs) const
{
    // One deadline covers all attempts. Each waits up to 500 ms for a connection and pauses 100 ms
    // before the next, so the last can run past it.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(500)) {
            socket.write(openRequest);
            socket.flush();
            // The answer gets the time that is left but at least 100 ms: with 40 ms left it still
            // waits 100. Once connected, silence ends in false without another attempt.
            if (socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 100))))
                return socket.readLine() == "ok\n";
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace moxiwell
