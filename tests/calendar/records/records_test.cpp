/*
 * Checks how lists of calendar sources and events are read from JSON text and, for sources,
 * written back. The readers return an optional list, so refused text stays distinct from an empty
 * list, and one bad element refuses the whole text. Tables pair a text with the count or number
 * expected from it. Numbers have a table to themselves, because they need 64-bit precision that a
 * double cannot give.
 */
#include "calendar/records/calendar_event.h"
#include "calendar/records/calendar_source.h"

#include "support/print_qstring.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <limits>

using namespace moxiwell;

namespace {

// A complete element with all seven members, which the cases join into arrays as text. Chopping
// its last byte drops the closing brace, so that one more member can be appended.
const QByteArray goodSource =
    R"({"id":"g:","title":"T","source":"S","color":"#000000","suggested":false,"writable":true,"default":true})";

} // namespace

// Some refused rows put a good element first, so -1 there shows that the reader does not hand back
// the part it could read.
TEST(CalendarSource, AStoredListIsReadOnlyAsAWhole)
{
    struct Case {
        const char* name;
        QByteArray json;
        qsizetype count; // -1: unreadable
    };
    const Case cases[] = {
        {"empty array", "[]", 0},
        {"one source", "[" + goodSource + "]", 1},
        {"extra members are ignored", "[" + goodSource.chopped(1) + R"(,"x":1})" + "]", 1},
        {"one lacks default", "[" + goodSource + R"(,{"id":"a","title":"T","source":"S","color":"#000000","suggested":false,"writable":true}])", -1},
        {"a flag as text", R"([{"id":"a","title":"T","source":"S","color":"#0","suggested":"no","writable":true,"default":true}])", -1},
        {"a title as a number", R"([{"id":"a","title":1,"source":"S","color":"#0","suggested":true,"writable":true,"default":true}])", -1},
        {"an element that is no object", "[" + goodSource + ",1]", -1},
        {"not an array", goodSource, -1},
        {"not JSON", "[{", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sources = sourcesFromJson(c.json);
        // A refused list counts as -1 and an empty one as 0, so the "[]" row fails if the reader
        // treats an empty array as unreadable.
        EXPECT_EQ(sources ? sources->size() : -1, c.count);
    }
    const auto one = sourcesFromJson("[" + goodSource + "]");
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->first().isGoogle()) << "\"g:\" with nothing after it is still Google";
    EXPECT_TRUE(one->first().isDefault);
    // The copy differs in one flag only, so equality has to take suggested into account.
    CalendarSource other = one->first();
    other.suggested = true;
    EXPECT_NE(other, one->first());
}

TEST(CalendarSource, WrittenListReadsBackAndNamesTheSevenMembers)
{
    const QList<CalendarSource> sources{
        {"g:team@group.calendar", "Команда", "Google · a@b.c", "#4285F4", true, true, false},
        {"local-1", "Дім", "", "#8E8E93", false, false, true},
    };
    const QByteArray text = sourcesToJson(sources);
    EXPECT_EQ(sourcesFromJson(text), std::optional(sources));
    const QJsonObject first = QJsonDocument::fromJson(text).array().first().toObject();
    // QJsonObject returns its keys sorted, so the expected names are alphabetical whatever order
    // they were written in. An added or missing member fails here.
    EXPECT_EQ(first.keys(), (QStringList{"color", "default", "id", "source", "suggested", "title",
                                         "writable"}));
    EXPECT_FALSE(sources[1].isGoogle());
    EXPECT_FALSE(isGoogleSourceId("G:x"));
}

TEST(CalendarEvent, IncomingEventsAreReadStrictlyAndAsAWhole)
{
    struct Case {
        const char* name;
        QByteArray json;
        qsizetype count; // -1: unreadable
    };
    const QByteArray good = R"({"id":"cal1","title":"Зустріч","due":1741500000000,"changed":0})";
    const Case cases[] = {
        {"one event", "[" + good + "]", 1},
        {"other members are ignored", R"([{"id":"a","title":"","due":1,"changed":2,"x":null}])", 1},
        {"negative and 64-bit extremes", R"([{"id":"a","title":"","due":-9223372036854775808,"changed":9223372036854775807}])", 1},
        {"due as a string", "[" + good + R"(,{"id":"a","title":"","due":"1","changed":2}])", -1},
        {"due with a fraction", R"([{"id":"a","title":"","due":1.5,"changed":2}])", -1},
        {"changed beyond 64 bits", R"([{"id":"a","title":"","due":1,"changed":1e20}])", -1},
        {"just past the 64-bit range", R"([{"id":"a","title":"","due":9223372036854775808,"changed":2}])", -1},
        {"changed missing", R"([{"id":"a","title":"","due":1}])", -1},
        {"id as null", R"([{"id":null,"title":"","due":1,"changed":2}])", -1},
        {"an object, not an array", good, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = eventsFromJson(c.json);
        EXPECT_EQ(events ? events->size() : -1, c.count);
    }
    EXPECT_EQ(eventsFromJson("[" + good + "]"),
              std::optional(QList<CalendarEvent>{{"cal1", "Зустріч", 1741500000000, 0}}));
    // The index picks the row with the 64-bit extremes, so a row inserted above it would shift it.
    // The count of 1 cannot reveal a rounded value, hence the check of both numbers.
    const auto extremes = eventsFromJson(cases[2].json);
    ASSERT_TRUE(extremes);
    EXPECT_EQ(extremes->first().due, std::numeric_limits<qint64>::min());
    EXPECT_EQ(extremes->first().changed, std::numeric_limits<qint64>::max());
}

// Fractions and exponents pass when the exact decimal value is a whole number in range: 1.25e2 is
// 125. The text -92233720368547758.09e2 equals -9223372036854775809, one below the lowest, and is
// refused, though a double would round it onto the limit.
TEST(CalendarEvent, NumbersAreReadExactlyFromTheText)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    struct Case {
        const char* due;
        std::optional<qint64> read; // none: the list is unreadable
    };
    const Case cases[] = {
        {"-9223372036854775808", lowest},
        {"-9223372036854775809", std::nullopt},
        {"-92233720368547758.09e2", std::nullopt},
        {"9223372036854775807", highest},
        {"9223372036854775808", std::nullopt},
        {"9007199254740993.0", 9007199254740993}, // a double would round it
        {"1.25e2", 125},
        {"-0", 0},
        {"1.00000000000000000001", std::nullopt},
        {"1e400", std::nullopt},
        {"01", std::nullopt}, // not JSON
        // Forms Qt reads that JSON has not: a point without digits on one side.
        {"-9223372036854775809.", std::nullopt},
        {"-9223372036854775900.", std::nullopt},
        {"9223372036854775808.e0", std::nullopt},
        {"125.", 125},
        {".5e1", 5},
        {"-.5", std::nullopt},
        {"1.e400", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due);
        // The number is pasted in as raw text, so the reader meets the exact spelling from the
        // table.
        const auto events = eventsFromJson(QByteArray(R"([{"id":"a","title":"","due":)") + c.due
                                           + R"(,"changed":0}])");
        EXPECT_EQ(events ? std::optional(events->first().due) : std::nullopt, c.read);
    }
    // Numbers no double holds, in members the reader ignores, leave the list readable; a
    // string that looks like numbers stays as it is.
    const QByteArray ignored =
        R"([{"id":"a","title":"1e400 \"-9223372036854775809\\\" 0.5","due":1,"changed":2,)"
        R"("x":1e400,"y":[-1e400,1e-400,{"z":-9223372036854775809}]}])";
    // In the title an escaped backslash stands before an escaped quote, so that quote does not end
    // the string. A scan that lost count of the escapes would take the text after it for numbers.
    EXPECT_EQ(eventsFromJson(ignored),
              std::optional(QList<CalendarEvent>{{"a", "1e400 \"-9223372036854775809\\\" 0.5", 1, 2}}));
}
