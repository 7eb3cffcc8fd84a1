// Reading .ics files: times and their zones, the dates libical accepts but that do not
// exist, recurrences with their exceptions, and the cap on occurrences.
#include "calendar/local/ics_reader.h"

#include "local_test_util.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

// Runs the reader over the range from `from` to `to` and gathers the events in the order the
// reader hands them over, which the weekly test relies on. The zone and both ids are fixed here,
// so a test that checks `eventId` or `itemId` expects "f.ics" and "work/f.ics". `cut` stays null
// for tests that don't look at the cap's messages.
std::vector<LocalEvent> read(const IcsFile& file, qint64 from, qint64 to,
                             const QStringList& addresses = {}, QStringList* cut = nullptr)
{
    std::vector<LocalEvent> out;
    file.occurrences(from, to, kyiv(), addresses, QStringLiteral("f.ics"),
                     QStringLiteral("work/f.ics"), [&](LocalEvent&& e) { out.push_back(e); },
                     cut);
    return out;
}

// An event without a title still adds an entry, so the list has one string per event and a
// comparison can't miss an untitled one.
QStringList titles(const std::vector<LocalEvent>& events)
{
    QStringList out;
    for (const LocalEvent& e : events)
        out << e.title.value_or(QStringLiteral("(none)"));
    return out;
}

// Event times are in milliseconds: a minute is 60,000 and an hour 3,600,000.
constexpr qint64 minute = 60'000;
constexpr qint64 hour = 60 * minute;

} // namespace

TEST(IcsReader, ReadsKhalsEventInItsZone)
{
    const Calendar cal = kyiv();
    const IcsFile file = IcsFile::parse(fixture("khal_timed.ics"), cal);
    ASSERT_TRUE(file.parsed());
    EXPECT_TRUE(file.problems().isEmpty()) << file.problems().join(u'\n').toStdString();
    const std::vector<LocalEvent> events = read(file, local(cal, 2030, 3, 1), local(cal, 2030, 3, 2));
    // Fatal on purpose, as the next line indexes the vector.
    ASSERT_EQ(events.size(), 1u);
    const LocalEvent& e = events[0];
    EXPECT_EQ(e.externalId, "29LD5CIIARXK35VZG29LLJ3VIVPHS9JAT7JQ");
    EXPECT_EQ(e.eventId, "f.ics");
    EXPECT_EQ(e.itemId, "work/f.ics");
    EXPECT_EQ(e.title, QStringLiteral("Meet one"));
    EXPECT_FALSE(e.allDay);
    EXPECT_EQ(text(cal, e.start), "2030-03-01 10:00:00.000");
    EXPECT_EQ(e.end - e.start, hour);
    EXPECT_FALSE(e.hasRecurrenceRules);
    // `local` takes its arguments as Kyiv wall time, which is UTC+2 in December. Adding two hours
    // to 22:42:27 in Kyiv gives 22:42:27 UTC, that is 00:42:27 on the 17th in Kyiv.
    EXPECT_EQ(e.lastModified, local(cal, 2026, 12, 16, 22, 42, 27) + 2 * hour); // DTSTAMP (UTC)
}

TEST(IcsReader, LeavesOutEventsWhoseTimesCannotBeReadAsMeant)
{
    // libical reads an unknown TZID as floating time and accepts 2025-02-30 and 25:00; a
    // TZID climbing out of the zone folder would make it open a file outside it.
    struct Case {
        const char* fixture;
        QStringList kept;
        QStringList problems; // a part of each problem, in order
    };
    // In both files one event is readable and is kept, while the others are each reported: a bad
    // time costs its own event and not the whole file.
    const Case cases[] = {
        {"zones.ics",
         {QStringLiteral("In Kyiv")},
         {QStringLiteral("\"Mars/Olympus\""), QStringLiteral("DTEND names an unknown time zone"),
          QStringLiteral("\"../zoneinfo/Europe/Kyiv\"")}},
        {"dates.ics",
         {QStringLiteral("Twenty-eighth")},
         {QStringLiteral("does not exist: 20250230"), QStringLiteral("does not exist: 20250228T250000"),
          QStringLiteral("DTEND is a date or time that does not exist")}},
    };
    const Calendar cal = kyiv();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const IcsFile file = IcsFile::parse(fixture(c.fixture), cal);
        // Problems with single events leave `parsed()` true; it turns false only for text such as
        // that in TextThatIsNoCalendarDoesNotParse.
        ASSERT_TRUE(file.parsed());
        EXPECT_EQ(titles(read(file, local(cal, 2025, 2, 1), local(cal, 2025, 4, 1))), c.kept);
        // The sizes have to match before the loop, which uses one index for both lists.
        ASSERT_EQ(file.problems().size(), c.problems.size()) << file.problems().join(u'\n').toStdString();
        for (qsizetype i = 0; i < c.problems.size(); ++i)
            EXPECT_TRUE(file.problems()[i].contains(c.problems[i])) << file.problems()[i].toStdString();
    }
    // The titles above only show that the event is kept. Reading the file again for one day checks
    // that its time was taken in the right zone.
    const std::vector<LocalEvent> kyivEvent =
        read(IcsFile::parse(fixture("zones.ics"), cal), local(cal, 2025, 3, 10), local(cal, 2025, 3, 11));
    ASSERT_EQ(kyivEvent.size(), 1u);
    EXPECT_EQ(text(cal, kyivEvent[0].start), "2025-03-10 10:00:00.000"); // the system's zone
}

TEST(IcsReader, FloatingAllDayAndDurationEvents)
{
    const Calendar cal = kyiv();
    const IcsFile file = IcsFile::parse(fixture("kinds.ics"), cal);
    // One event is reported and the other three are still read below.
    ASSERT_EQ(file.problems().size(), 1); // the event without DTSTART
    EXPECT_TRUE(file.problems()[0].contains(QStringLiteral("no DTSTART")));
    const std::vector<LocalEvent> events = read(file, local(cal, 2025, 3, 1), local(cal, 2025, 4, 1));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(text(cal, events[0].start), "2025-03-10 08:00:00.000"); // floating: local
    // An event of no length is given too, with its end equal to its start.
    EXPECT_EQ(events[0].end, events[0].start);
    EXPECT_EQ(events[0].title, QStringLiteral("Floating")); // libical drops spaces at the ends
    // A missing value stays empty; a 0 would read as a moment in 1970.
    EXPECT_EQ(events[0].lastModified, std::nullopt);
    EXPECT_TRUE(events[1].allDay);
    EXPECT_EQ(text(cal, events[1].start), "2025-03-11 00:00:00.000");
    // The end of an all-day event is exclusive: midnight at the start of the next day, so an event
    // of the 11th ends on the 12th at 00:00.
    EXPECT_EQ(text(cal, events[1].end), "2025-03-12 00:00:00.000"); // no DTEND: one day
    EXPECT_EQ(events[2].end - events[2].start, 2 * hour);
}

TEST(IcsReader, TextThatIsNoCalendarDoesNotParse)
{
    // Empty text, plain words, components that are never closed, and a complete VEVENT with no
    // VCALENDAR around it.
    for (const char* text : {"", "hello", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:cut",
                             "BEGIN:VEVENT\r\nDTSTART:20250101T000000Z\r\nEND:VEVENT\r\n"}) {
        SCOPED_TRACE(text);
        const IcsFile file = IcsFile::parse(QByteArray(text), kyiv());
        EXPECT_FALSE(file.parsed());
        // A failed parse has to say why, even for empty text.
        EXPECT_FALSE(file.problems().isEmpty());
    }
}

TEST(IcsReader, WeeklySeriesWithAnExceptionAMovedAndACancelledOccurrence)
{
    // Mondays 09:00 Kyiv since January 2024 (the 30th of March 2025 moves the clocks): the
    // 17th is excluded, the 24th moved to Tuesday 12:00, the 31st cancelled.
    const Calendar cal = kyiv();
    const IcsFile file = IcsFile::parse(fixture("weekly.ics"), cal);
    ASSERT_TRUE(file.problems().isEmpty()) << file.problems().join(u'\n').toStdString();
    // The range opens at 09:10, inside the occurrence of 09:00 to 09:15 on the 3rd, so an
    // occurrence counts by its overlap with the range and not by its start.
    const std::vector<LocalEvent> events =
        read(file, local(cal, 2025, 3, 3, 9, 10), local(cal, 2025, 4, 8));
    std::vector<std::string> got;
    for (const LocalEvent& e : events) {
        // Each event becomes one string, so a single comparison covers times, titles, flags and
        // order. `occurrenceDate` is dereferenced only for detached events.
        got.push_back(text(cal, e.start) + " " + e.title->toStdString() +
                      (e.detached ? " detached " + text(cal, *e.occurrenceDate) : "") +
                      (e.cancelled ? " cancelled" : ""));
        // Occurrences expanded from the series carry the recurrence flag; the overrides, being
        // single events, don't.
        EXPECT_EQ(e.hasRecurrenceRules, !e.detached);
        if (!e.detached) {
            // For an expanded occurrence the two are the same. A moved one keeps its original slot
            // here: the event of the 25th at 12:00 has the 24th at 09:00.
            EXPECT_EQ(e.occurrenceDate, e.start);
        }
        EXPECT_EQ(e.end - e.start, 15 * minute);
    }
    // The overrides come first: single events are given before the series are expanded.
    const std::vector<std::string> expected = {
        "2025-03-25 12:00:00.000 Standup moved detached 2025-03-24 09:00:00.000",
        "2025-03-31 09:00:00.000 Standup cancelled detached 2025-03-31 09:00:00.000 cancelled",
        "2025-03-03 09:00:00.000 Standup", // running at 09:10: it overlaps the range
        "2025-03-10 09:00:00.000 Standup",
        "2025-04-07 09:00:00.000 Standup", // after the change: still 09:00
    };
    // The exact match also shows that the 17th is absent and that the series doesn't give the 24th
    // and 31st a second time beside their overrides.
    EXPECT_EQ(got, expected);
}

TEST(IcsReader, SeriesFromLongAgoExpandAsFromTheirStart)
{
    // Daily and longer rules jump to the range; they must give what stepping from DTSTART
    // gives. The range starts on the 1st of March 2025 and ends at `to` (local).
    struct Case {
        const char* rule;
        const char* start;
        int toMonth, toDay, toHour;
        std::vector<std::string> expected;
    };
    // A jump must keep the rule's phase. With INTERVAL=3, the 1st of March 2025 is 423 days after
    // the 3rd of January 2024, exactly 141 steps. The hourly rule reaches 03:00 on the 1st of
    // March after 50 hours, or 10 steps, and its 13:00 falls past the range. COUNT runs from
    // DTSTART: the 3rd of March is the 62nd of 70 occurrences and the 31st the 66th.
    const Case cases[] = {
        {"FREQ=DAILY;INTERVAL=3", "20240103T090000", 3, 8, 0,
         {"2025-03-01 09:00:00.000", "2025-03-04 09:00:00.000", "2025-03-07 09:00:00.000"}},
        {"FREQ=MONTHLY;BYDAY=2TU", "20200114T180000", 4, 1, 0, {"2025-03-11 18:00:00.000"}},
        {"FREQ=MONTHLY;BYMONTHDAY=31", "20240131T070000", 4, 1, 0, {"2025-03-31 07:00:00.000"}},
        {"FREQ=YEARLY", "20000229", 4, 1, 0, {}}, // no 29th of February in 2025
        {"FREQ=WEEKLY;COUNT=70", "20240101T120000", 4, 1, 0,
         {"2025-03-03 12:00:00.000", "2025-03-10 12:00:00.000", "2025-03-17 12:00:00.000",
          "2025-03-24 12:00:00.000", "2025-03-31 12:00:00.000"}},
        {"FREQ=HOURLY;INTERVAL=5", "20250227T010000", 3, 1, 12,
         {"2025-03-01 03:00:00.000", "2025-03-01 08:00:00.000"}},
    };
    const Calendar cal = kyiv();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Eight characters are a bare date (YYYYMMDD), which needs VALUE=DATE; the longer form has
        // a time and gets a TZID.
        const bool date = std::strlen(c.start) == 8;
        // The text defines no VTIMEZONE, so the reader has to know Europe/Kyiv by its name.
        const QByteArray ics =
            QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:s\r\n") +
            (date ? "DTSTART;VALUE=DATE:" : "DTSTART;TZID=Europe/Kyiv:") + c.start + "\r\nRRULE:" +
            c.rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const IcsFile file = IcsFile::parse(ics, cal);
        std::vector<std::string> got;
        for (const LocalEvent& e :
             read(file, local(cal, 2025, 3, 1), local(cal, 2025, c.toMonth, c.toDay, c.toHour)))
            got.push_back(text(cal, e.start));
        EXPECT_EQ(got, c.expected);
    }
}

TEST(IcsReader, ASeriesGivesAtMostAThousandOccurrences)
{
    const Calendar cal = kyiv();
    const IcsFile file = IcsFile::parse(fixture("secondly.ics"), cal);
    QStringList cut;
    const std::vector<LocalEvent> events =
        read(file, local(cal, 2025, 3, 1), local(cal, 2025, 3, 31), {}, &cut);
    EXPECT_EQ(cut, QStringList{"event every-second is read up to 1000 occurrences"});
    // Stops the test if nothing was read, since `front` and `back` need a non-empty vector.
    ASSERT_EQ(events.size(), std::size_t(maxOccurrences));
    // A thousand occurrences one second apart span 999 gaps, or 999,000 ms: the cap keeps an
    // unbroken run and doesn't thin the series out.
    EXPECT_EQ(events.back().start - events.front().start, qint64(maxOccurrences - 1) * 1000);
    // Cleared so that a message found after the next read can come only from that read.
    cut.clear();
    // Ten seconds of the same series give ten occurrences, far below the cap, so nothing is
    // reported as cut.
    EXPECT_EQ(read(file, local(cal, 2025, 3, 1, 2), local(cal, 2025, 3, 1, 2) + 10'000, {}, &cut).size(), 10u);
    EXPECT_TRUE(cut.isEmpty());
}

TEST(IcsReader, TheUsersAddressesMarkTheCurrentUserAmongAttendees)
{
    const IcsFile file = IcsFile::parse(fixture("invite.ics"), kyiv());
    const Calendar cal = kyiv();
    // The addresses are given when reading and not when parsing, so one parsed file serves both
    // calls. The list is returned by value, as the vector it comes from is gone after the call;
    // `at` throws if no event was read.
    const auto attendees = [&](const QStringList& addresses) {
        return read(file, local(cal, 2025, 3, 1), local(cal, 2025, 4, 1), addresses).at(0).attendees;
    };
    // Without addresses nobody is marked. With the user's address only the first flag of the
    // second attendee changes; the second flags and the order stay the same.
    EXPECT_EQ(attendees({}), (QList<LocalAttendee>{{false, false}, {false, true}}));
    EXPECT_EQ(attendees({QStringLiteral("me@example.org")}),
              (QList<LocalAttendee>{{false, false}, {true, true}}));
}
