#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace moxiwell {

// SIGTERM (a logout, a service manager), SIGINT (Control+C in a terminal) and SIGHUP (the
// terminal closed) as an ordinary signal on the main thread, so that the program can quit
// its event loop and end normally instead of being killed mid-work. A signal that was
// ignored when the process started (nohup ignores SIGHUP) stays ignored. One instance per
// process; the default actions come back when it is destroyed.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    // The signal's number (SIGTERM, SIGINT or SIGHUP).
    void received(int signal);

private:
    void readPending();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<int> caught_;
};

} // namespace moxiwell
