/*
 * Checks how one typed line becomes task data. Capture::parse takes the line, the categories, the
 * current moment and a calendar, picks out day words, times, dates, # tags and a lone "!", and
 * leaves the other words as the title. A table drives the whole parse first; later tests call
 * hasPrefix, parseTime, parseDayMonth and words directly, and the last one lays a finished Capture
 * over an existing draft. The moment is passed in, so the expected dates do not depend on the
 * clock.
 */
#include "model/calendar.h"
#include "model/capture.h"

#include "support/kyiv.h"

#include <gtest/gtest.h>

using namespace moxiwell;
using moxiwell::test::kyiv;
using moxiwell::test::local;

namespace {

const QList<Project> categories{
    {"p1", "Робота", "#3B82F6", "briefcase"},
    {"p2", "Дім", "#22C55E", "house"},
    // Names whose first character is more than one code point.
    {"p3", "\u0915\u0301\u092e", "#000000", "tag"},  // Devanagari ka, combining acute, ma
    {"p4", "ကျောင်း", "#000000", "tag"},                 // Myanmar: the medials join the ka
    {"p5", "กำไร", "#000000", "tag"},                    // Thai: sara am joins the ko kai
    {"p6", "👍🏽 спорт", "#000000", "tag"},              // thumbs up with a skin tone
};

struct Expect {
    QString title;
    // Local due as y, m, d, h, mi; y == 0 means no due; h == -1 means the date-only value.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    // A typed clock time sets this to 0, while a day without a time is due at 09:00 and has no
    // reminder: "завтра" leaves it empty, "Завтра 18:30" gives 0.
    std::optional<qint64> remind{};
    std::optional<QString> project{};
    int priority = 2;
};

struct Case {
    const char* line;
    Expect expect;
    // The leap year 2024 shows the order of steps for a past date. "31.02" first rolls over to 2
    // March 2024, and only then moves a year on, to 2 March 2025. Moving the year first would give
    // 3 March.
    int year = 2025; // the year of "now" (15 March, 10:00)
};

} // namespace

TEST(Capture, ParsesLinesAgainstFixedMomentAndCategories)
{
    const Calendar cal = kyiv();
    // With now at 10:00, a bare "10:00" is not later than now and goes to tomorrow, "11:00" stays
    // today, and "сьогодні 9:30" stays today although it has passed. Of two times, two day words
    // or two matching tags the later wins, but in "5.3 завтра" the date beats the day word after
    // it. A word that fails its check stays in the title: "о 25" keeps both words, and an
    // unmatched tag keeps its "#".
    const Case cases[] = {
        {"", {""}},
        {" \t ", {""}},
        {"купити хліб завтра", {"купити хліб", 2025, 3, 16, 9, 0}},
        {"Завтра 18:30 подзвонити", {"подзвонити", 2025, 3, 16, 18, 30, 0}},
        {"післязавтра x", {"x", 2025, 3, 17, 9, 0}},
        {"today tomorrow x", {"x", 2025, 3, 16, 9, 0}},
        {"9:30 зустріч", {"зустріч", 2025, 3, 16, 9, 30, 0}},
        {"10:00 x", {"x", 2025, 3, 16, 10, 0, 0}},
        {"11:00 x", {"x", 2025, 3, 15, 11, 0, 0}},
        {"сьогодні 9:30 x", {"x", 2025, 3, 15, 9, 30, 0}},
        {"9::30 x", {"x", 2025, 3, 16, 9, 30, 0}},
        {"0:00 x", {"x", 2025, 3, 16, 0, 0, 0}},
        {"9:00 11:00 x", {"x", 2025, 3, 15, 11, 0, 0}},
        {"о 7 x", {"x", 2025, 3, 16, 7, 0, 0}},
        {"at 21 x", {"x", 2025, 3, 15, 21, 0, 0}},
        {"Об 12 x", {"x", 2025, 3, 15, 12, 0, 0}},
        {"о 25 x", {"о 25 x"}},
        {"x о", {"x о"}},
        {"о о 7", {"о", 2025, 3, 16, 7, 0, 0}},
        {"24:00 9:5 23:60 9:305", {"24:00 9:5 23:60 9:305"}},
        {"1.1 x", {"x", 2026, 1, 1, 9, 0}},
        {"15.3 x", {"x", 2025, 3, 15, 9, 0}},
        {"14.3 x", {"x", 2026, 3, 14, 9, 0}},
        {"31.02 x", {"x", 2026, 3, 3, 9, 0}},
        {"31.02 x", {"x", 2025, 3, 2, 9, 0}, 2024},
        {"5.3 завтра x", {"x", 2026, 3, 5, 9, 0}},
        {"05.03 18:00 x", {"x", 2026, 3, 5, 18, 0, 0}},
        {"5.3. 5..3 0.3 5 x", {"5.3. 5..3 0.3 5 x"}},
        {"#роб звіт", {"звіт", 0, 0, 0, 0, 0, {}, "p1"}},
        {"#ДІМ", {"", 0, 0, 0, 0, 0, {}, "p2"}},
        {"#роботаааа x", {"#роботаааа x"}},
        {"# x", {"# x"}},
        {"#дім #роб x", {"x", 0, 0, 0, 0, 0, {}, "p1"}},
        {"#д #дім x", {"x", 0, 0, 0, 0, 0, {}, "p2"}},
        // A tag matches whole characters of the name only.
        {"#\u0915 x", {"#\u0915 x"}},
        {"#\u0915\u0301 x", {"x", 0, 0, 0, 0, 0, {}, "p3"}},
        {"#က x", {"#က x"}},
        {"#ကျ x", {"#ကျ x"}},
        {"#ကျော x", {"x", 0, 0, 0, 0, 0, {}, "p4"}},
        {"#ก x", {"#ก x"}},
        {"#กำ x", {"x", 0, 0, 0, 0, 0, {}, "p5"}},
        {"#👍 x", {"#👍 x"}},
        {"#👍🏽 x", {"x", 0, 0, 0, 0, 0, {}, "p6"}},
        {"! x", {"x", 0, 0, 0, 0, 0, {}, {}, 3}},
        {"x !", {"x", 0, 0, 0, 0, 0, {}, {}, 3}},
        {"x! !! !важливо", {"x! !! !важливо"}},
        {"a\tb  c\u00a0d\u2003e\nf", {"a b c d e f"}},
        {"Купити Хліб", {"Купити Хліб"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const qint64 now = local(cal, c.year, 3, 15, 10);
        const Capture got = Capture::parse(QString::fromUtf8(c.line), categories, now, cal);
        const Expect& e = c.expect;
        EXPECT_EQ(got.title, e.title);
        if (e.y == 0) {
            EXPECT_FALSE(got.dueAt.has_value());
        } else {
            // ASSERT rather than EXPECT, since the next line dereferences the optional. A failure
            // here ends the whole test, so later rows do not run.
            ASSERT_TRUE(got.dueAt.has_value());
            EXPECT_EQ(*got.dueAt, local(cal, e.y, e.mo, e.d, e.h, e.mi));
        }
        EXPECT_EQ(got.remindBefore, e.remind);
        EXPECT_EQ(got.projectId, e.project);
        EXPECT_EQ(got.priority, e.priority);
    }
}

TEST(Capture, TagsWithoutCategoriesStayInTitle)
{
    const Calendar cal = kyiv();
    // With no categories no tag can match, so the word is kept as typed.
    const Capture c = Capture::parse("#роб x", {}, local(cal, 2025, 3, 15, 10), cal);
    EXPECT_EQ(c.title, "#роб x");
    EXPECT_FALSE(c.projectId.has_value());
}

TEST(Capture, TagsCompareUserPerceivedCharacters)
{
    // "Café" stored decomposed (e + combining acute) matches a composed tag and back.
    const QString decomposed = QString::fromUtf8("Cafe\u0301 club");
    EXPECT_TRUE(Capture::hasPrefix(QString::fromUtf8("caf\u00e9"), decomposed.toLower()));
    EXPECT_TRUE(Capture::hasPrefix(QString::fromUtf8("cafe\u0301"),
                                   QString::fromUtf8("caf\u00e9")));
    // "caf" + "e" does not cut "é" in half.
    EXPECT_FALSE(Capture::hasPrefix("cafe", QString::fromUtf8("caf\u00e9")));
    // This letter with both marks has no single composed code point, so normalising alone would
    // still leave a bare "q" in front. The match has to respect character boundaries.
    EXPECT_FALSE(Capture::hasPrefix("q", QString::fromUtf8("q\u0323\u0301")));
    EXPECT_TRUE(Capture::hasPrefix("", "anything"));
    // Half of a surrogate pair is no character.
    EXPECT_FALSE(Capture::hasPrefix(QString(QChar(0xD83D)), QString::fromUtf8("👍x")));
    EXPECT_TRUE(Capture::hasPrefix(QString::fromUtf8("👍"), QString::fromUtf8("👍x")));
    EXPECT_FALSE(Capture::hasPrefix("abc", "ab"));
    // A tag of one user-perceived character ("#" and a combining mark) is no tag.
    const Calendar cal = kyiv();
    // The name starts with the combining mark itself, so cutting "#" off as a single code unit
    // would leave a prefix that matches this project.
    const QList<Project> odd{{"p", "\u0301x", "#000000", "tag"}};
    const Capture c = Capture::parse(QString::fromUtf8("#\u0301 x"), odd,
                                     local(cal, 2025, 3, 15, 10), cal);
    EXPECT_FALSE(c.projectId.has_value());
    // "#" with a combining mark is another character, so the word is no tag at all.
    const Capture marked = Capture::parse(QString::fromUtf8("#\u0301x y"), odd,
                                          local(cal, 2025, 3, 15, 10), cal);
    EXPECT_FALSE(marked.projectId.has_value());
    EXPECT_EQ(marked.title, QString::fromUtf8("#\u0301x y"));
}

TEST(Capture, SupportingParsers)
{
    using HM = Capture::HourMinute;
    using DM = Capture::DayMonth;
    EXPECT_EQ(Capture::parseTime("9:30"), (HM{9, 30}));
    // Empty parts around colons are dropped, which is also why "9::30" works in the table above.
    EXPECT_EQ(Capture::parseTime(":9:30"), (HM{9, 30}));
    EXPECT_EQ(Capture::parseTime("+9:05"), (HM{9, 5}));
    // Minutes need two digits, hours end at 23, and a third part is refused.
    for (const char* bad : {"9:5", "9:305", "24:00", "12:60", "9:30:00", "a:30", "9:-5", "٩:30"})
        EXPECT_FALSE(Capture::parseTime(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(Capture::parseDayMonth("5.3"), (DM{5, 3}));
    EXPECT_EQ(Capture::parseDayMonth("05.03"), (DM{5, 3}));
    EXPECT_EQ(Capture::parseDayMonth("31.12"), (DM{31, 12}));
    // Empty parts are refused here, unlike in parseTime. The day is checked only against 1 to 31,
    // not against the month, so "31.02" passes and rolls over later.
    for (const char* bad : {"5.3.", "5..3", "5", "0.3", "32.1", "1.13", ".3"})
        EXPECT_FALSE(Capture::parseDayMonth(bad)) << bad;
    EXPECT_EQ(Capture::words(QString::fromUtf8(" a\u00a0b\t\tc \u2028d ")),
              (QList<QString>{"a", "b", "c", "d"}));
}

TEST(Capture, AppliedToDraft)
{
    // The fields are filled in so that a value lost or reset by applied shows up in the
    // comparisons.
    const TaskItem draft{.id = "t", .title = "old", .notes = "n", .priority = Priority::Low,
                         .projectId = "p0", .createdAt = 5, .dueAt = 100, .remindBefore = 15,
                         .subtasks = {{"s", "sub", true}}};
    // Only the title is given, so the draft keeps its due, reminder, project and even its Low
    // priority: an untouched priority in the capture does not overwrite it.
    const TaskItem plain = Capture{.title = "new"}.applied(draft);
    TaskItem expected = draft;
    expected.title = "new";
    EXPECT_EQ(plain, expected);

    // Given values replace the draft's: due 100 becomes 200 and priority 3 maps to High.
    const TaskItem dated =
        Capture{.title = "x", .dueAt = 200, .projectId = "p1", .priority = 3}.applied(draft);
    EXPECT_EQ(dated.dueAt, 200);
    EXPECT_FALSE(dated.remindBefore.has_value()); // a due without a time clears the reminder
    EXPECT_EQ(dated.projectId, "p1");
    EXPECT_EQ(dated.priority, Priority::High);
    EXPECT_EQ(dated.notes, "n");
    EXPECT_EQ(dated.subtasks, draft.subtasks);
}
