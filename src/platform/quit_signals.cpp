/*
 * Carries signals from a handler into the event loop over a socket pair. onSignal() writes the
 * signal's number as one byte, the notifier wakes the loop, and readPending() emits received() for
 * each byte. The handler finds its end through the process-wide writeFd, which is set before the
 * handlers are installed.
 */
#include "platform/quit_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace moxiwell {

namespace {

// The write end of the pipe the handler reports through; only async-signal-safe calls below.
volatile sig_atomic_t writeFd = -1;

void onSignal(int signal)
{
    // The interrupted code may be about to check errno, which write() can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (writeFd >= 0)
        (void)::write(writeFd, &byte, 1);
    errno = saved;
}

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    // Non-blocking matters at both ends: a full buffer cannot hang the handler, and the loop in
    // readPending() stops once the socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    writeFd = fds_[0];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readPending);

    for (int signal : handled) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) == 0)
            caught_.append(signal);
    }
}

QuitSignals::~QuitSignals()
{
    // The handlers go before the descriptors close, so that none writes to a closed or reused one.
    for (int signal : caught_)
        std::signal(signal, SIG_DFL);
    writeFd = -1;
    notifier_.reset();
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
}

void QuitSignals::readPending()
{
    unsigned char byte = 0;
    while (::read(fds_[1], &byte, 1) == 1)
        emit received(byte);
}

} // namespace moxiwell
