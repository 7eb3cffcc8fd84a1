// The export window and the date and identifier helpers, over Kyiv's daylight-saving days
// and two zones whose clocks skip midnight: Havana (Sunday 2025-03-09 starts at 01:00,
// 00:00–01:00 happens twice on 2025-11-02) and Tehran (Monday 2021-03-22 starts at 01:00,
// 23:00–24:00 happens twice on 2021-09-21).
#include "calendar/export/helpers.h"

#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <QUrl>
#include <gtest/gtest.h>

#include <string>

using namespace moxiwell;
using namespace moxiwell::test;

// The third hash has 14 digits and the fourth 15, where a 64-bit value can take 16, so padding the
// result to a fixed width fails here.
TEST(ExportHelpers, HashIdIsFnv1aOverUtf8WithoutLeadingZeros)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"baa", "39231913392937"},   // below 2^60: 14 digits
        {"ї", "af17107b74027b1"}, // two UTF-8 bytes
    };
    for (const auto& [input, hash] : cases) {
        SCOPED_TRACE(input);
        // The input goes through fromUtf8 because fromLatin1 would turn the two bytes of "ї" into
        // two characters, which would then be hashed as four UTF-8 bytes.
        EXPECT_EQ(CalendarExport::hashId(QString::fromUtf8(input)), QString::fromLatin1(hash));
    }
}

TEST(ExportHelpers, DayKeyIsTheLocalDate)
{
    const Calendar cal{QStringLiteral("America/Havana")};
    // Midnight is skipped, so 01:00 is this day's first instant.
    EXPECT_EQ(CalendarExport::dayKey(local(cal, 2025, 3, 9, 1), cal), "2025-03-09");
    // The day's last millisecond is already 04:59:59.999 on 9 March in UTC, so a key taken from
    // the UTC date fails here.
    EXPECT_EQ(CalendarExport::dayKey(local(cal, 2025, 3, 8, 23, 59, 59) + 999, cal), "2025-03-08");
    // A year below 1000 is padded to four digits, which keeps keys in date order when they are
    // compared as text.
    EXPECT_EQ(CalendarExport::dayKey(local(cal, 987, 1, 5, 12), cal), "0987-01-05");
}

// The end of a day is its last millisecond, and hasTime takes that instant as a due date without a
// time. The table has days of 23, 24 and 25 hours, so an end found by adding 24 hours to the start
// fails on the change days.
TEST(ExportHelpers, EndOfDayAndHasTimeOnChangeDays)
{
    struct Case {
        const char* zone;
        int y, m, d;
        qint64 hours; // length of the day
    };
    const Case cases[] = {
        {"Europe/Kyiv", 2025, 3, 30, 23},      {"Europe/Kyiv", 2025, 10, 26, 25},
        {"America/Havana", 2025, 3, 9, 23},   {"America/Havana", 2025, 3, 8, 24},
        {"America/Havana", 2025, 11, 2, 25},  {"Asia/Tehran", 2021, 3, 22, 23},
        {"Asia/Tehran", 2021, 3, 21, 24},     {"Asia/Tehran", 2021, 9, 21, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.y << "-" << c.m << "-" << c.d);
        const Calendar cal{QString::fromLatin1(c.zone)};
        const qint64 noon = local(cal, c.y, c.m, c.d, 12);
        const qint64 start = cal.startOfDay(noon);
        const qint64 end = CalendarExport::endOfDay(noon, cal);
        // The first and the last instant lead to the same end as noon. If the end counted as the
        // next day, applying endOfDay twice would move a due date one day on.
        EXPECT_EQ(CalendarExport::endOfDay(start, cal), end);
        EXPECT_EQ(CalendarExport::endOfDay(end, cal), end);
        // On Tehran's 21 September 23:59:59.999 is reached twice. The length of 25 hours,
        // 90,000,000 - 1 ms, requires the second one; the clock reading checked next is the same
        // for both.
        EXPECT_EQ(end - start, c.hours * 3'600'000 - 1);
        EXPECT_EQ(text(cal, end).substr(11), "23:59:59.999");
        EXPECT_EQ(CalendarExport::dayKey(end, cal), CalendarExport::dayKey(noon, cal));
        EXPECT_NE(CalendarExport::dayKey(end + 1, cal), CalendarExport::dayKey(noon, cal));

        EXPECT_FALSE(CalendarExport::hasTime(end, cal));
        EXPECT_TRUE(CalendarExport::hasTime(end - 1, cal)) << "23:59:59.998";
        EXPECT_TRUE(CalendarExport::hasTime(end + 1, cal)) << "the next day's first instant";
        EXPECT_TRUE(CalendarExport::hasTime(start, cal));
    }
}

TEST(ExportHelpers, HasTimeOnNegativeInstantsLooksAtTheSignedRemainder)
{
    // Before 1970 the last millisecond of a day leaves a remainder of -1, not 999: a time.
    const Calendar cal = kyiv();
    const qint64 end = CalendarExport::endOfDay(local(cal, 1969, 7, 20, 12), cal);
    ASSERT_LT(end, 0);
    EXPECT_EQ(text(cal, end).substr(11), "23:59:59.999");
    EXPECT_TRUE(CalendarExport::hasTime(end, cal));
    // In UTC -1 is 23:59:59.999 on 31 December 1969, and -1 % 1000 is -1 in C++, so the result
    // does not come from a zone's offset.
    EXPECT_TRUE(CalendarExport::hasTime(-1, Calendar(QStringLiteral("UTC"))));
}

// The window is counted in dates, not in hours. For 31 March and 60 days it runs from 30 March up
// to 30 May, which is 61 dates. Going back 24 hours from the start of 10 March in Havana would
// give 23:00 on 8 March, a date too early, because 9 March has only 23 hours.
TEST(ExportHelpers, WindowRunsFromYesterdaysStartToTheStartOfTheCountedDate)
{
    struct Case {
        const char* zone;
        int now[5]; // y, m, d, h, mi
        int days;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"Europe/Kyiv", {2025, 3, 31, 9, 0}, 60, "2025-03-30 00:00:00.000",
         "2025-05-30 00:00:00.000"},
        {"Europe/Kyiv", {2025, 10, 27, 0, 0}, 1, "2025-10-26 00:00:00.000",
         "2025-10-28 00:00:00.000"},
        // Today starts at 01:00; yesterday and the 60th day start at midnight.
        {"America/Havana", {2025, 3, 9, 12, 0}, 60, "2025-03-08 00:00:00.000",
         "2025-05-08 00:00:00.000"},
        // Yesterday started at 01:00.
        {"America/Havana", {2025, 3, 10, 12, 0}, 60, "2025-03-09 01:00:00.000",
         "2025-05-09 00:00:00.000"},
        // The last day of the window starts at 01:00.
        {"America/Havana", {2025, 3, 5, 12, 0}, 4, "2025-03-04 00:00:00.000",
         "2025-03-09 01:00:00.000"},
        {"Asia/Tehran", {2021, 3, 22, 12, 0}, 60, "2021-03-21 00:00:00.000",
         "2021-05-21 00:00:00.000"},
        {"Asia/Tehran", {2021, 9, 21, 23, 30}, 1, "2021-09-20 00:00:00.000",
         "2021-09-22 00:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.now[0] << "-" << c.now[1] << "-"
                                        << c.now[2]);
        const Calendar cal{QString::fromLatin1(c.zone)};
        // Tehran's 23:30 on 21 September happens twice; both instants have the same date, so the
        // expected window does not depend on which one local() picks.
        const qint64 now = local(cal, c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]);
        const CalendarExport::Window w = CalendarExport::window(now, c.days, cal);
        EXPECT_EQ(text(cal, w.from), c.from);
        EXPECT_EQ(text(cal, w.to), c.to);
        // The whole day gives the same window, from its first instant to its last.
        EXPECT_EQ(CalendarExport::window(cal.startOfDay(now), c.days, cal), w);
        EXPECT_EQ(CalendarExport::window(cal.endOfDay(now), c.days, cal), w);
    }
}

TEST(ExportHelpers, TaskLinksReadBackAsTheirIdAndVersion)
{
    struct Case {
        QString id;
        qint64 v;
        const char* link;
    };
    // Letters, digits, "-" and "_" stay as they are in the id; the other characters here are
    // percent-encoded as UTF-8 bytes, "." and "~" too. Encoding "?" and "=" keeps the id "a b?v=1"
    // at version 0 from being read as "a b" at version 1.
    const Case cases[] = {
        {"mfk3x2a1b2c3", 1'740'000'000'000, "moxiwell://task/mfk3x2a1b2c3?v=1740000000000"},
        {"A_b-9", -5, "moxiwell://task/A_b-9?v=-5"},
        {"a[b]", 7, "moxiwell://task/a%5Bb%5D?v=7"},
        {"a b?v=1", 0, "moxiwell://task/a%20b%3Fv%3D1?v=0"},
        {"50%.~/", 1, "moxiwell://task/50%25%2E%7E%2F?v=1"},
        {"ї", 2, "moxiwell://task/%D1%97?v=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const QString link = CalendarExport::taskLinkText(c.id, c.v);
        EXPECT_EQ(link, QString::fromLatin1(c.link));
        EXPECT_TRUE(QUrl(link, QUrl::StrictMode).isValid());
        EXPECT_EQ(CalendarExport::findTaskLink("Moxiwell: " + link),
                  (CalendarExport::TaskLink{c.id, c.v}));
    }

    // Links as earlier versions wrote them, with the id as it was.
    const std::pair<const char*, std::optional<CalendarExport::TaskLink>> written[] = {
        {"Moxiwell: moxiwell://task/a[b?v=5", CalendarExport::TaskLink{"a[b", 5}},
        {"moxiwell://task/x?v=1 moxiwell://task/y?v=2", CalendarExport::TaskLink{"x", 1}},
        {"moxiwell://task/a?v=99999999999999999999", std::nullopt},
        {"moxiwell://task/?v=1", std::nullopt},
        {"moxiwell://task/a b?v=1", std::nullopt},
        {"moxiwell://task/a?v=", std::nullopt},
    };
    // The first link in a text wins. A version of 20 digits does not fit in 64 bits and gives no
    // link rather than a clamped number; a space inside the id, an empty id or a version without
    // digits gives none either.
    for (const auto& [text, link] : written) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CalendarExport::findTaskLink(QString::fromUtf8(text)), link);
    }
}

TEST(ExportHelpers, EventTitlesAreWhatCalendarFilesKeep)
{
    const std::pair<QString, QString> cases[] = {
        {"Купити молоко ", "Купити молоко"},
        {"\t a\tb \n", "a\tb"},
        {QStringLiteral("a\rb\u0000c\u0008d\u007Fe\u001Ff"), "abcdef"},
        {"a\r\nb", "a\nb"},
        {QString(QChar(0xD800)) + "x", "?x"}, // a lone surrogate is written as UTF-8 can
        {QStringLiteral("\u00A0x\u3000"), "x"},
        {"  ", ""},
    };
    for (const auto& [title, kept] : cases) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(CalendarExport::eventTitle(title), kept);
        // A kept title must come back unchanged. The planner compares titles in this form, so a
        // title that changed again when read back would make its event look different from the
        // task.
        EXPECT_EQ(CalendarExport::eventTitle(kept), kept);
    }
}
