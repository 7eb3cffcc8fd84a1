// A plan killed at any moment leaves every .ics file of the calendar whole: its old text or
// its new one, never a part.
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
