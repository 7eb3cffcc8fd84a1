#pragma once
// The local calendar store's file reader as its worker thread drives it: the program
// moxiwell-calendar-reader in a process of its own, started when first needed. Each request
// has a budget of the reader's processor time; a reader that overruns it, ends, or would
// make the store wait is stopped at once, and what it answered until then is kept. How it
// ended tells the caller whether the request cost too much or was only interrupted.

#include "calendar/local/reader_protocol.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

#include <sys/types.h>

namespace moxiwell {

class ReaderProcess {
public:
    // The processor time one request (one file) may take; the time it may take on the clock
    // when the machine is busy; the time the program may take to start.
    static constexpr qint64 cpuBudgetMs = 1000;
    static constexpr qint64 wallBudgetMs = 20'000;
    static constexpr qint64 startBudgetMs = 10'000;

    // The reader beside the program, or where it is installed (lib/moxiwell/ beside the
    // program's bin/).
    [[nodiscard]] static QString defaultProgram();

    // `wake`: a descriptor that becomes readable when the work must stop at once.
    ReaderProcess(QString program, int wake);
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    enum class Outcome {
        Done,     // the whole answer arrived; `done` holds its last reply
        Overran,  // the request overran its processor budget; the reader was stopped
        TimedOut, // the answer took longer on the clock than the machine should need; the
                  // reader was stopped
        Ended,    // the reader ended before it answered (it crashed, or something outside
                  // killed it)
        Failed,   // the reader could not start or broke the protocol: no fault of the request
        Stopped,  // the work must stop (`wake`)
    };
    // Sends the request and hands each of its replies but the last to `onReply`. `why` says
    // what went wrong.
    Outcome exchange(const calendarReader::Request& request,
                     const std::function<void(calendarReader::Reply&&)>& onReply,
                     calendarReader::Reply* done, QString* why);

    // Ends the reader; the next exchange starts it again.
    void stop();

private:
    // Done when the reader runs and said it is ready.
    [[nodiscard]] Outcome start(QString* why);
    // Reads what the socket holds into `buffer_`; false at its end.
    [[nodiscard]] bool receive();
    // The next whole message of `buffer_`, taken out of it.
    [[nodiscard]] bool nextMessage(QByteArray* message, QString* why);
    [[nodiscard]] qint64 cpuMs() const;
    [[nodiscard]] QString ending();

    QString program_;
    int wake_ = -1;
    pid_t pid_ = -1;
    int socket_ = -1;
    QByteArray buffer_;
};

} // namespace moxiwell
