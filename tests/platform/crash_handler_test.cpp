#include "platform/crash_handler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>

using namespace moxiwell;

namespace {

// A real fault: a write to an address no process maps.
[[gnu::noinline]] void writeToUnmappedPage()
{
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

// The child's part: the handler installed on a log file, then the fault. No core file.
void crashInto(const QByteArray& path, int signal, void (*cause)())
{
    std::signal(signal, SIG_DFL); // as in the program (no sanitizer's handler first)
    rlimit noCore{};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    installCrashHandler(fd);
    ::close(fd); // the handler keeps a descriptor of its own
    cause();
}

} // namespace

// Each fatal signal leaves its number, its name and the failing thread's stack (through the
// signal frame, down into the code that failed) in the log, and the process still dies of
// that signal.
TEST(CrashHandler, FatalSignalLeavesABacktraceInTheLogAndKillsWithTheSameSignal)
{
    struct Case {
        int signal;
        const char* name;
        void (*cause)();
    };
    const Case cases[] = {
        {SIGSEGV, "SIGSEGV", writeToUnmappedPage},
        {SIGBUS, "SIGBUS", [] { std::raise(SIGBUS); }},
        {SIGABRT, "SIGABRT", [] { std::abort(); }},
        {SIGFPE, "SIGFPE", [] { std::raise(SIGFPE); }},
    };
    const QString program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QLatin1Char('(');
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(c.name)));
        EXPECT_EXIT(crashInto(path, c.signal, c.cause), ::testing::KilledBySignal(c.signal), "");

        QFile log(QFile::decodeName(path));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("moxiwell.crash: fatal signal %1 (%2), backtrace:\n")
                                        .arg(c.signal)
                                        .arg(QLatin1String(c.name))))
            << text.toStdString();
        // The handler, the code that failed and the test around it are all in this program.
        EXPECT_GE(text.count(program), 3) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("libc.so"))) << text.toStdString();
    }
}
