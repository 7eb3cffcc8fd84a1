/*
 * Runs a fake recogniser as a child process and checks how its output, exit and delays become
 * signals of a recognition task. Audio appended to the task goes to the program's input, and each
 * line it prints comes back as a result. endAudio closes the input and lets a final result follow,
 * while cancel drops whatever is still to come. In both cases the task deletes itself at the end,
 * and the tests take that as the sign that a run is over.
 */
#include "platform/program_recognizer.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace moxiwell;
using namespace std::chrono_literals;

namespace {

// The program path is quoted so that a path with spaces stays one word when the command line is
// split.
QString fake(const QString& args = {})
{
    return QStringLiteral("\"%1\" %2").arg(QStringLiteral(FAKE_RECOGNIZER), args);
}

// Collects what one task reports. The slots capture this object, so it has to stay in place until
// the task has ended.
struct Recognition {
    QList<std::pair<QString, bool>> results;
    int failures = 0;
    QPointer<RecognitionTask> task;

    // The task is null when the program cannot start; then nothing is connected and the test has
    // to check the pointer itself.
    Recognition(ProgramRecognizer& recognizer, const QString& locale = QStringLiteral("uk-UA"))
        : task(recognizer.recognize(locale, nullptr))
    {
        if (!task)
            return;
        QObject::connect(task, &RecognitionTask::result, task,
                         [this](const QString& text, bool isFinal) { results.append({text, isFinal}); });
        QObject::connect(task, &RecognitionTask::failed, task, [this] { ++failures; });
    }
    // The QPointer turns null when the task is deleted, so this waits for the deletion and not for
    // a particular signal. Results and failures can be counted for good after it returns true.
    bool ended(int ms = 5000) { return QTest::qWaitFor([this] { return task.isNull(); }, ms); }
    [[nodiscard]] QStringList texts() const
    {
        QStringList out;
        for (const auto& r : results)
            out.append(r.first);
        return out;
    }
};

} // namespace

TEST(ProgramRecognizer, AvailableOnlyWithARunnableProgram)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    // Opening the file for writing creates it empty and without execute permission, which the case
    // with the plain file needs.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        QString command;
        bool available;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("/no/such/recogniser --model x"), false},
        {QStringLiteral("no-such-recogniser-program"), false},
        {plain, false}, // a file that is not executable
        {fake(QStringLiteral("--words 1")), true},
        {QStringLiteral("sh -c true"), true}, // found on PATH
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        ProgramRecognizer recognizer([&] { return c.command; });
        EXPECT_EQ(recognizer.available(QStringLiteral("uk-UA")), c.available);
    }
}

TEST(ProgramRecognizer, ProgramThatCannotStartGivesNoTask)
{
    ProgramRecognizer recognizer([] { return QStringLiteral("/no/such/recogniser"); });
    // Failure to start is told by the null return value, with no task left to send a failed
    // signal.
    EXPECT_EQ(recognizer.recognize(QStringLiteral("uk-UA"), nullptr), nullptr);
}

TEST(ProgramRecognizer, ArgumentsReachTheProgramLiterallyWithTheLocale)
{
    // No shell runs: quoting groups words, and shell syntax is plain text to the program.
    const QString said = QStringLiteral("a; echo $(id) `id` > /tmp/x");
    // The quotes around the text keep its spaces inside one argument. The command gives no locale
    // of its own, so the second result shows that the one passed to recognize reached the program.
    ProgramRecognizer recognizer([&] { return fake(QStringLiteral("--say \"%1\" --locale").arg(said)); });
    Recognition run(recognizer, QStringLiteral("en-GB"));
    ASSERT_TRUE(run.task);
    run.task->endAudio();
    ASSERT_TRUE(run.ended());
    ASSERT_GE(run.results.size(), 2);
    EXPECT_EQ(run.results[0].first, said);
    EXPECT_EQ(run.results[1].first, QStringLiteral("en-GB"));
}

TEST(ProgramRecognizer, LinesAreResultsAndTheLastLineAfterInputEndsIsFinal)
{
    ProgramRecognizer recognizer([] { return fake(); });
    Recognition run(recognizer);
    ASSERT_TRUE(run.task);
    run.task->append("при\n");
    run.task->append("віт\n");
    // Both lines have to arrive before the input is closed, otherwise the second could count as
    // the last line and be final. The fake repeats all it has heard: "при", then "при" + "віт" =
    // "привіт".
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.results.size() == 2; }, 5000));
    EXPECT_EQ(run.texts(), (QStringList{QStringLiteral("при"), QStringLiteral("привіт")}));
    EXPECT_FALSE(run.results.back().second);

    run.task->endAudio();
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.results.back(), std::make_pair(QStringLiteral("привіт."), true));
    EXPECT_EQ(run.failures, 0);
}

TEST(ProgramRecognizer, FailingProgramEndsWithoutAFinalResult)
{
    ProgramRecognizer recognizer([] { return fake(QStringLiteral("--fail")); });
    Recognition run(recognizer);
    ASSERT_TRUE(run.task);
    run.task->append("a\n");
    run.task->endAudio();
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.failures, 1);
    // Lines printed before the failure may still arrive, but none may be marked final, or a broken
    // run would look complete.
    for (const auto& r : run.results)
        EXPECT_FALSE(r.second);
}

TEST(ProgramRecognizer, ProgramIsEndedWhenItOutstaysItsInput)
{
    struct Case {
        const char* name;
        bool cancel;
    };
    for (const Case c : {Case{"input ended", false}, Case{"cancelled", true}}) {
        SCOPED_TRACE(c.name);
        ProgramRecognizer recognizer([] { return fake(QStringLiteral("--stubborn")); }, 100ms);
        Recognition run(recognizer);
        ASSERT_TRUE(run.task);
        run.task->append("a\n");
        // The first result proves that the program is up and reading, so what follows tests ending
        // a running program and not one still starting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !run.results.isEmpty(); }, 5000));
        if (c.cancel)
            run.task->cancel();
        else
            run.task->endAudio();
        // It ignores SIGTERM, so it is killed a second after being asked to end.
        ASSERT_TRUE(run.ended());
        // Killing the program adds no result. It counts as a failure only after endAudio, where a
        // final text was still expected; a caller who cancelled is not told of one.
        EXPECT_EQ(run.results.size(), 1);
        EXPECT_EQ(run.failures, c.cancel ? 0 : 1);
    }
}

TEST(ProgramRecognizer, CancelSilencesALateFinalResult)
{
    // The program holds back its final line for 0.2 seconds, which leaves time to cancel while
    // that line is still due.
    ProgramRecognizer recognizer([] { return fake(QStringLiteral("--final-delay 0.2")); });
    Recognition run(recognizer);
    ASSERT_TRUE(run.task);
    run.task->append("a\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.results.isEmpty(); }, 5000));
    run.task->cancel();
    ASSERT_TRUE(run.ended());
    // Only the partial "a" from before the cancel remains; the late line is neither a result nor a
    // failure.
    EXPECT_EQ(run.texts(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(run.failures, 0);
}
