// A plan killed at any moment leaves every .ics file of the calendar whole: its old text or
// its new one, never a part. The program's file reader ends with it, even while libical
// keeps it busy.
#include "calendar/local/ics_reader.h"
#include "calendar/local/local_calendar.h"
#include "calendar/local/vdir.h"

#include "local_test_util.h"
#include "support/kyiv.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>

#include <unistd.h>

using namespace moxiwell;
using namespace moxiwell::test;

TEST(LocalCalendarKill, EveryFileParsesAfterAKillDuringAPlan)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/calendars";
    const QString work = root + "/work";
    QDir().mkpath(work);
    QRandomGenerator random(20250310);
    int seen = 0;
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        QElapsedTimer firstRound;
        firstRound.start();
        writer.start(QStringLiteral(MOXIWELL_PLAN_WRITER), {root, "work"});
        ASSERT_TRUE(writer.waitForStarted());
        ASSERT_TRUE(writer.waitForReadyRead(60'000)) << "the writer finished no plan";
        // Within the first half of the next round (its creates and updates), however slow the
        // machine or the build makes a round.
        QTest::qWait(int(random.bounded(qint64(5), std::max<qint64>(120, firstRound.elapsed() / 2))));
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();

        const QStringList files = QDir(work).entryList({"*.ics"}, QDir::Files);
        seen += int(files.size());
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            const QByteArray text = readFile(work + '/' + name);
            ASSERT_TRUE(text.endsWith("END:VCALENDAR\r\n"));
            const IcsFile file = IcsFile::parse(text, kyiv());
            ASSERT_TRUE(file.parsed());
            ASSERT_TRUE(file.problems().isEmpty());
            int events = 0;
            file.occurrences(0, std::numeric_limits<qint64>::max(), kyiv(), {}, name, name,
                             [&](LocalEvent&& e) {
                                 ++events;
                                 EXPECT_TRUE(e.url && e.url->startsWith("moxiwell://task/t"));
                             });
            ASSERT_EQ(events, 1);
        }
    }
    EXPECT_GT(seen, 0) << "no kill left files behind to check";

    // The next plan clears what killed plans left half-staged.
    LocalCalendarStore store([root] { return LocalCalendarConfig{root, {}}; }, kyiv(),
                             LocalCalendarStore::Clock{}, MOXIWELL_CALENDAR_READER);
    runTask(store.applyPlan("work", "{}"));
    for (const QString& name : namesIn(work))
        EXPECT_FALSE(vdir::isBatchTemporary(QFile::encodeName(name))) << name.toStdString();
}

namespace {

// A process's state letter and its processor time in clock ticks; none once it is gone.
std::optional<std::pair<char, qint64>> processState(pid_t pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype after = stat.lastIndexOf(')');
    if (after < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(after + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return std::pair{fields[0].at(0), fields[11].toLongLong() + fields[12].toLongLong()};
}

} // namespace

TEST(LocalCalendarKill, TheReaderEndsWithItsProgramWhateverItIsDoing)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/calendars";
    // A file libical would search through for years: the program's reader is busy with it
    // when the program is killed, with nobody left to stop it but the system.
    writeFile(root + "/work/never.ics", fixture("hostile/setpos-repeated-day.ics"));
    const QString pids = tmp.path() + "/pids";
    const QString reader = wrappedReader(tmp.path(), "echo $$ >> '" + QFile::encodeName(pids) + "'");
    QProcess writer;
    writer.start(QStringLiteral(MOXIWELL_PLAN_WRITER), {root, "work", reader, "read"});
    ASSERT_TRUE(writer.waitForStarted());
    const auto readers = [&] {
        QList<pid_t> out;
        for (const QByteArray& line : readFile(pids).split('\n')) {
            if (line.toInt() > 0)
                out.append(pid_t(line.toInt()));
        }
        return out;
    };
    // Until the reader has spent 0.4 s of processor time, more than it takes to start: it is
    // busy with the file (for up to a second, the budget the killed program would enforce).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<pid_t> started = readers();
            return std::any_of(started.begin(), started.end(), [](pid_t pid) {
                const auto state = processState(pid);
                return state && state->second * 1000 / sysconf(_SC_CLK_TCK) >= 400;
            });
        },
        30'000));
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished();
    for (const pid_t pid : readers()) {
        // Gone, or ended and waiting to be reaped.
        EXPECT_TRUE(QTest::qWaitFor(
            [pid] {
                const auto state = processState(pid);
                return !state || state->first == 'Z';
            },
            3000))
            << "reader " << pid << " still runs";
    }
}
