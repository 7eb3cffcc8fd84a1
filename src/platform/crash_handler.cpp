#include "platform/crash_handler.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>

namespace moxiwell {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE};
constexpr int maxFrames = 64;

int logFd = -1;
// 0: no report yet; 1: a thread is writing one; 2: written.
std::atomic<int> reportState{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only use lock-free atomics");

// The main thread's stack for the handler, so that a stack overflow there is reported too.
alignas(16) char alternateStack[64 * 1024];

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    default: return "?";
    }
}

void writeText(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    while (length > 0) {
        const ssize_t written = ::write(logFd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void writeNumber(int n)
{
    char digits[12];
    char* end = digits + sizeof digits;
    char* p = end;
    *--p = '\0';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0 && p > digits);
    writeText(p);
}

void onFatalSignal(int signal)
{
    int expected = 0;
    if (reportState.compare_exchange_strong(expected, 1)) {
        writeText("moxiwell.crash: fatal signal ");
        writeNumber(signal);
        writeText(" (");
        writeText(signalName(signal));
        writeText("), backtrace:\n");
        void* frames[maxFrames];
        const int count = ::backtrace(frames, maxFrames);
        ::backtrace_symbols_fd(frames, count, logFd);
        reportState.store(2);
    } else {
        // Another thread is writing its report: give it up to two seconds to finish.
        const timespec tick{0, 10'000'000};
        for (int i = 0; i < 200 && reportState.load() != 2; ++i)
            ::nanosleep(&tick, nullptr);
    }

    // The default action, for the same signal: the signal stays blocked until the handler
    // returns, and is delivered then (a fault would also come back at once by itself).
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void useAlternateStack()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return; // one is set already (a sanitizer's, say)
    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
}

} // namespace

void installCrashHandler(int fd)
{
    if (logFd >= 0)
        return;
    logFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (logFd < 0)
        return;
    // backtrace loads the unwinder on its first call, which is not safe inside a handler.
    void* frame[1];
    (void)::backtrace(frame, 1);
    useAlternateStack();

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK;
    for (int signal : fatalSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace moxiwell
