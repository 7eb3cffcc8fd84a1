/*
 * Runs one process for each recognition and turns its output lines into results. recognize() hands
 * out a task only after its process has started. Audio then goes in through append() until
 * endAudio() or cancel() closes the input, while complete lines come back as partial results. When
 * the process exits, the last line is repeated as the final result or the task reports failure,
 * unless it was cancelled; the task then deletes itself.
 */
#include "platform/program_recognizer.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace moxiwell {

namespace {

constexpr int startTimeoutMs = 3000;
constexpr int killDelayMs = 1000;

// One run of the recogniser program.
class ProgramTask final : public RecognitionTask {
public:
    ProgramTask(const QStringList& command, const QString& locale,
                std::chrono::milliseconds grace, QObject* parent)
        : RecognitionTask(parent), grace_(grace)
    {
        // The command must not be empty: its first word is the program and the rest are its
        // arguments.
        process_.setProgram(command.first());
        process_.setArguments(command.mid(1));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOXIWELL_SPEECH_LOCALE"), locale);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stopTimer_.setSingleShot(true);
        connect(&stopTimer_, &QTimer::timeout, this, &ProgramTask::endProcess);
        connect(&process_, &QProcess::readyReadStandardOutput, this, &ProgramTask::readLines);
        connect(&process_, &QProcess::finished, this, &ProgramTask::onFinished);
    }

    ~ProgramTask() override
    {
        // Disconnecting comes first, because the wait below can emit finished, which must not
        // reach a task that is being destroyed.
        process_.disconnect(this);
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(killDelayMs);
        }
    }

    bool start()
    {
        process_.start(QIODevice::ReadWrite);
        // Blocks the caller for up to three seconds; false means the process did not start in that
        // time.
        return process_.waitForStarted(startTimeoutMs);
    }

    void append(const QByteArray& pcm) override
    {
        if (!inputClosed_ && process_.state() == QProcess::Running)
            process_.write(pcm);
    }

    void endAudio() override
    {
        if (inputClosed_)
            return;
        closeInput();
        // When the grace period runs out, the task is not silenced, so the exit is still reported:
        // a program that handles SIGTERM and exits with 0 after writing a line gives a final
        // result.
        stopTimer_.start(grace_);
    }

    void cancel() override
    {
        if (silenced_)
            return;
        // Set before the input closes, so that lines the program still writes are read but not
        // emitted.
        silenced_ = true;
        closeInput();
        // A process that is not running gives no later finished signal to rely on, so the task
        // deletes itself here; otherwise onFinished() does it.
        if (process_.state() == QProcess::NotRunning)
            deleteLater();
        else
            endProcess();
    }

private:
    void closeInput()
    {
        inputClosed_ = true;
        if (process_.state() == QProcess::Running)
            process_.closeWriteChannel();
    }

    // Asks the program to end, then forces it.
    void endProcess()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        // The task is the timer's context, so the callback is dropped if the task is gone within
        // that second.
        QTimer::singleShot(killDelayMs, this, [this] {
            if (process_.state() != QProcess::NotRunning)
                process_.kill();
        });
    }

    void takeLine(QByteArray line)
    {
        // Both line endings are removed, so "abc\r\n" gives "abc". An empty line still counts and
        // replaces the previous text.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        last_ = QString::fromUtf8(line);
        hasLine_ = true;
        if (!silenced_)
            emit result(last_, false);
    }

    void readLines()
    {
        while (process_.canReadLine())
            takeLine(process_.readLine());
    }

    void onFinished(int exitCode, QProcess::ExitStatus status)
    {
        stopTimer_.stop();
        // Output may still be buffered at exit. Complete lines are taken before the unterminated
        // tail, so that last_ ends up as the newest text.
        readLines();
        const QByteArray tail = process_.readAll(); // a last line without its newline
        if (!tail.isEmpty())
            takeLine(tail);
        if (!silenced_) {
            // Set before emitting, so that a slot calling cancel() from here returns at once.
            silenced_ = true;
            if (status == QProcess::NormalExit && exitCode == 0 && hasLine_)
                emit result(last_, true);
            else
                emit failed();
        }
        deleteLater();
    }

    QProcess process_;
    QTimer stopTimer_;
    std::chrono::milliseconds grace_;
    QString last_;
    bool hasLine_ = false;
    bool inputClosed_ = false;
    bool silenced_ = false;
};

bool isRunnable(const QString& program)
{
    // A name with a slash is checked as a file path; a bare name is looked up in PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

QString settingsSpeechCommand()
{
    return QSettings().value(QStringLiteral("speechCommand")).toString();
}

ProgramRecognizer::ProgramRecognizer(CommandProvider command, std::chrono::milliseconds grace)
    : command_(std::move(command)), grace_(grace)
{
}

QStringList ProgramRecognizer::commandLine() const
{
    // The provider is asked on each call, so with the default one a changed setting applies from
    // the next recognition.
    return command_ ? QProcess::splitCommand(command_()) : QStringList{};
}

bool ProgramRecognizer::available(const QString& /*locale*/) const
{
    const QStringList command = commandLine();
    return !command.isEmpty() && isRunnable(command.first());
}

RecognitionTask* ProgramRecognizer::recognize(const QString& locale, QObject* parent)
{
    const QStringList command = commandLine();
    if (command.isEmpty())
        return nullptr;
    auto* task = new ProgramTask(command, locale, grace_, parent);
    if (!task->start()) {
        delete task;
        return nullptr;
    }
    return task;
}

} // namespace moxiwell
