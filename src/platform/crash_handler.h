#pragma once

#include <unistd.h>

namespace moxiwell {

// A crash leaves a trace: on SIGSEGV, SIGBUS, SIGABRT or SIGFPE, in whichever thread, the
// handler writes "moxiwell.crash: fatal signal N (NAME)" and the failing thread's backtrace
// to the log, then lets the process die of the same signal with its default action (a core
// file where the system keeps them). Frames inside the program are written as
// "moxiwell(+0xOFFSET)"; `addr2line -e moxiwell OFFSET` names the function and line.
//
// The log is a duplicate of `logFd` made here, so that the handler writes where standard
// error went at start even if the descriptor is closed or reused later. Everything the
// handler does is async-signal-safe (write, backtrace_symbols_fd, sigaction, raise); the
// unwinder that backtrace needs is loaded here, not in the handler. When two threads fail at
// once, the second waits for the first's trace. Install once, first thing in main.
void installCrashHandler(int logFd = STDERR_FILENO);

} // namespace moxiwell
