// Writing events back into .ics files that other programs keep: the scanner that finds a
// text's components as libical does, the files that are left alone because libical does not
// read them in full, the bytes that an update or a removal keeps, nesting of any depth, and
// times that read back as their instants.
#include "calendar/local/ics_text.h"
#include "calendar/local/ics_writer.h"

#include "calendar/export/helpers.h"
#include "support/kyiv.h"
#include "support/print_qstring.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <optional>
#include <string>
#include <vector>

using namespace moxiwell;
using namespace moxiwell::test;

namespace {

constexpr qint64 minute = 60'000;

const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n";
const QByteArray tail = "END:VCALENDAR\r\n";
const QByteArray nest = "BEGIN:X-NEST\r\nX-DEPTH:1\r\nEND:X-NEST\r\n";
const QByteArray foreignEvent = "BEGIN:VEVENT\r\nUID:foreign-1\r\nDTSTAMP:20250301T100000Z\r\n"
                                "DTSTART:20250313T090000Z\r\nDTEND:20250313T100000Z\r\n"
                                "SUMMARY:Чужа\r\nEND:VEVENT\r\n";
// A line that a libical-based program could not read, written back as libical's error mark.
const QByteArray savedError =
    "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:No value for LOCATION property\r\n";
// Europe/Kyiv as a file may define it its own way (a fixed UTC+5).
const QByteArray kyivPlus5 = "BEGIN:VTIMEZONE\r\nTZID:Europe/Kyiv\r\nBEGIN:STANDARD\r\n"
                             "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0500\r\n"
                             "TZOFFSETTO:+0500\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// An event of the program for the task, as an earlier export wrote it; `inside` goes before
// its END line.
QByteArray ownEvent(const char* task, const char* uid, const QByteArray& inside = {})
{
    const QByteArray link = CalendarExport::taskLinkText(QString::fromUtf8(task), 1).toUtf8();
    return "BEGIN:VEVENT\r\nUID:" + QByteArray(uid) +
           "\r\nDTSTAMP:20250301T100000Z\r\nDTSTART:20250312T080000Z\r\n"
           "DTEND:20250312T083000Z\r\nSUMMARY:Old\r\nURL:" +
           link + "\r\nDESCRIPTION:Moxiwell: " + link + "\r\n" + inside + "END:VEVENT\r\n";
}

// `levels` experimental components, each inside the one before.
QByteArray nested(int levels)
{
    QByteArray out;
    out.reserve(levels * 20);
    for (int i = 0; i < levels; ++i)
        out += "BEGIN:X-A\r\n";
    for (int i = 0; i < levels; ++i)
        out += "END:X-A\r\n";
    return out;
}

CalendarExport::EventFields fields(const QString& task, qint64 start)
{
    const QString link = CalendarExport::taskLinkText(task, 2);
    return {QStringLiteral("New"), false, start, start + 30 * minute, link,
            QStringLiteral("Moxiwell: ") + link};
}

// libical's components of the text, each as "KIND depth", parents first.
QStringList libicalShape(const QByteArray& text)
{
    QStringList out;
    icalcomponent* root = icalparser_parse_string(text.constData());
    const auto add = [&](auto&& self, icalcomponent* c, int depth) -> void {
        out << QStringLiteral("%1 %2")
                   .arg(QString::fromUtf8(icalcomponent_kind_to_string(icalcomponent_isa(c))))
                   .arg(depth);
        for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
             k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
            self(self, k, depth + 1);
    };
    if (root && icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* k = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); k;
             k = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
            add(add, k, 1);
    } else if (root) {
        add(add, root, 1);
    }
    if (root)
        icalcomponent_free(root);
    return out;
}

// The scanner's components as libical names their kinds.
QStringList scannedShape(const icsText::Structure& s)
{
    QStringList out;
    for (const icsText::Component& c : s.components)
        out << QStringLiteral("%1 %2")
                   .arg(QString::fromUtf8(icalcomponent_kind_to_string(
                       icalcomponent_string_to_kind(c.name.constData()))))
                   .arg(c.depth);
    return out;
}

// The start and end of the event as libical reads them with the file's VTIMEZONE, and as
// ICU reads a TZID it knows (a repeated wall time as its first pass, the program's reader's
// rule).
struct Instants {
    qint64 libical = 0;
    qint64 icu = 0;
};
std::pair<Instants, Instants> instantsOf(const QByteArray& text)
{
    std::pair<Instants, Instants> out;
    icalcomponent* root = icalparser_parse_string(text.constData());
    icalcomponent* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    const auto read = [&](icalproperty_kind kind, Instants* at) {
        icalproperty* p = icalcomponent_get_first_property(event, kind);
        const icaltimetype t = icalproperty_get_datetime_with_component(p, event);
        at->libical = qint64(icaltime_as_timet_with_zone(t, t.zone)) * 1000;
        icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (!tzid) {
            at->icu = at->libical;
            return;
        }
        const Calendar zone(QString::fromUtf8(icalparameter_get_tzid(tzid)));
        at->icu =
            zone.setTime(zone.dateFromYmd(t.year, t.month, t.day), t.hour, t.minute, t.second);
    };
    if (event) {
        read(ICAL_DTSTART_PROPERTY, &out.first);
        read(ICAL_DTEND_PROPERTY, &out.second);
    }
    if (root)
        icalcomponent_free(root);
    return out;
}

// Calls `visit` for each VEVENT of the calendar objects libical read.
template <typename Visit>
void walkEvents(icalcomponent* root, Visit visit)
{
    if (!root)
        return;
    const auto inCalendar = [&](icalcomponent* cal) {
        for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
            visit(e);
    };
    if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
        inCalendar(root);
        return;
    }
    for (icalcomponent* cal = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
         cal; cal = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        inCalendar(cal);
}

// The UID and X- properties of each VEVENT of the calendar objects libical reads, as
// libical writes them.
QStringList othersRead(const QByteArray& text)
{
    QStringList out;
    icalcomponent* root = icalparser_parse_string(text.constData());
    walkEvents(root, [&](icalcomponent* event) {
        QString read;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
            const icalproperty_kind kind = icalproperty_isa(p);
            if (kind != ICAL_UID_PROPERTY && kind != ICAL_X_PROPERTY)
                continue;
            char* line = icalproperty_as_ical_string_r(p);
            read += QString::fromUtf8(line);
            icalmemory_free_buffer(line);
        }
        out << read;
    });
    if (root)
        icalcomponent_free(root);
    return out;
}

qint64 utcMs(int y, int mo, int d, int h, int mi)
{
    return local(Calendar(QStringLiteral("UTC")), y, mo, d, h, mi);
}

} // namespace

// The scanner finds the components libical makes of the same text, where each begins and
// ends in it, and what libical passes over or cannot be given.
TEST(IcsText, FindsTheComponentsLibicalMakes)
{
    struct Expected {
        const char* name;
        int depth;
        QByteArray span; // the component's text
    };
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<Expected> components;
        qsizetype firstNul = -1;
        qsizetype strayText = -1;
        qsizetype badLine = -1;
        qsizetype readable = -1; // -1: all of it
    };
    const QByteArray folded = "BEGIN:VEV\r\n ENT\r\nUID:a\r\nend:\r\n\tvevent\r\n";
    const QByteArray xa = "BEGIN:X-A\r\n\n END:X-A\r\nEND:X-A\r\n";
    const QByteArray lfEvent = "BEGIN :VEVENT\nUID:b\nEND:VEVENT  \n";
    const Case cases[] = {
        {"folded BEGIN and END lines, names in any case, blank lines between objects",
         "\r\n" + head + folded + nest + tail + " \r\n\r\nbegin:vcalendar\r\nEND:VCALENDAR\r\n\r\n",
         {{"VCALENDAR", 1, head + folded + nest + tail + " \r\n"},
          {"VEVENT", 2, folded},
          {"X-NEST", 2, nest},
          {"vcalendar", 1, "begin:vcalendar\r\nEND:VCALENDAR\r\n"}}},
        // An empty line with a bare line feed is never continued: " END:X-A" is a line of
        // its own that libical cannot read, not the END of X-A.
        {"line feeds only, white space around names, a space after an empty line",
         "BEGIN:VCALENDAR\n" + lfEvent + xa + "END:VCALENDAR",
         {{"VCALENDAR", 1, "BEGIN:VCALENDAR\n" + lfEvent + xa + "END:VCALENDAR"},
          {"VEVENT", 2, lfEvent},
          {"X-A", 2, xa}}},
        // An empty line with CR LF is continued: libical opens X-C there.
        {"a space after an empty line with CR LF", head + "\r\n BEGIN:X-C\r\nEND:X-C\r\n" + tail,
         {{"VCALENDAR", 1, head + "\r\n BEGIN:X-C\r\nEND:X-C\r\n" + tail},
          {"X-C", 2, "\r\n BEGIN:X-C\r\nEND:X-C\r\n"}}},
        {"a NUL byte: libical reads nothing after it", head + QByteArray(1, '\0') + tail,
         {{"VCALENDAR", 1, head}}, head.size(), -1, 0, head.size()},
        {"text after the last END", head + tail + "X-AFTER:1\r\n", {{"VCALENDAR", 1, head + tail}},
         -1, (head + tail).size()},
        {"an END naming another component", head + "BEGIN:X-A\r\nEND:X-B\r\n" + tail,
         {{"VCALENDAR", 1, head + "BEGIN:X-A\r\nEND:X-B\r\n" + tail},
          {"X-A", 2, "BEGIN:X-A\r\nEND:X-B\r\n"}},
         -1, -1, (head + "BEGIN:X-A\r\n").size()},
        {"parameters on BEGIN", head + "BEGIN;X=1:X-A\r\nEND:X-A\r\n" + tail,
         {{"VCALENDAR", 1, head + "BEGIN;X=1:X-A\r\nEND:X-A\r\n" + tail},
          {"X=1:X-A", 2, "BEGIN;X=1:X-A\r\nEND:X-A\r\n"}},
         -1, -1, head.size()},
        {"an END with nothing open", tail + head + tail, {{"VCALENDAR", 1, head + tail}}, -1, -1,
         0},
        {"a component left open", head + nest, {{"VCALENDAR", 1, head + nest}, {"X-NEST", 2, nest}},
         -1, -1, 0},
        {"a byte order mark first", "\xEF\xBB\xBF" + head + tail, {{"VCALENDAR", 1, head + tail}}},
        // Where no line feed follows, a carriage return ends a line: not inside X-0.
        {"line feeds, then carriage returns alone",
         "BEGIN:VCALENDAR\r\nX-0:a\rb\r\nX-1:1\rBEGIN:X-A\rEND:X-A\rEND:VCALENDAR\r",
         {{"VCALENDAR", 1,
           "BEGIN:VCALENDAR\r\nX-0:a\rb\r\nX-1:1\rBEGIN:X-A\rEND:X-A\rEND:VCALENDAR\r"},
          {"X-A", 2, "BEGIN:X-A\rEND:X-A\r"}}},
        // libical reads 79 bytes at a time and puts a line feed in place of the 79th byte of
        // a longer line that a carriage return ends: "BEGIN:X-B" opens a component.
        {"a line longer than libical reads at once, carriage returns alone",
         "BEGIN:VCALENDAR\rX-LONG:" + QByteArray(71, 'a') + "XBEGIN:X-B\rEND:X-B\rEND:VCALENDAR\r",
         {{"VCALENDAR", 1,
           "BEGIN:VCALENDAR\rX-LONG:" + QByteArray(71, 'a') + "XBEGIN:X-B\rEND:X-B\rEND:VCALENDAR\r"},
          {"X-B", 2, "BEGIN:X-B\rEND:X-B\r"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const icsText::Structure s = icsText::scan(c.text);
        ASSERT_EQ(s.components.size(), c.components.size());
        std::vector<qsizetype> open;
        for (std::size_t i = 0; i < s.components.size(); ++i) {
            const icsText::Component& got = s.components[i];
            const Expected& want = c.components[i];
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.depth, want.depth);
            EXPECT_EQ(c.text.sliced(got.begin, got.end - got.begin), want.span);
            open.resize(std::size_t(want.depth - 1));
            EXPECT_EQ(got.parent, open.empty() ? -1 : open.back()) << want.name;
            open.push_back(qsizetype(i));
        }
        EXPECT_EQ(s.firstNul, c.firstNul);
        EXPECT_EQ(s.strayText, c.strayText);
        EXPECT_EQ(s.badLine, c.badLine);
        EXPECT_EQ(s.tooDeep, -1);
        EXPECT_EQ(icsText::readableLength(c.text), c.readable < 0 ? c.text.size() : c.readable);
        if (c.badLine < 0) {
            EXPECT_EQ(scannedShape(s), libicalShape(c.text));
        }
    }
}

// Whatever the nesting, the part of a text that libical is given nests no deeper than
// maxNesting, and the scan takes no stack per level.
TEST(IcsText, CutsTheTextBeforeTheFirstComponentTooDeep)
{
    const QByteArray prefix = head + ownEvent("t1", "u1");
    for (const int levels : {icsText::maxNesting - 1, icsText::maxNesting, 240'000}) {
        SCOPED_TRACE(levels);
        const QByteArray text = prefix + nested(levels) + tail;
        const icsText::Structure s = icsText::scan(text);
        EXPECT_EQ(s.deepest, levels + 1);
        EXPECT_EQ(s.components.size(), std::size_t(levels) + 2);
        const qsizetype readable = icsText::readableLength(text);
        if (levels < icsText::maxNesting) {
            EXPECT_EQ(s.tooDeep, -1);
            EXPECT_EQ(readable, text.size());
            continue;
        }
        // The BEGIN of the X-A at depth maxNesting + 1 (the calendar object is at depth 1).
        const qsizetype cut = prefix.size() + qsizetype(icsText::maxNesting - 1) * 11;
        EXPECT_EQ(s.tooDeep, cut);
        ASSERT_EQ(readable, cut); // else libical would be given all the nesting
        // libical, given that part with its open components closed, nests them as deep as
        // maxNesting.
        const QStringList shape = libicalShape(
            text.first(readable) + QByteArray("END:X-A\r\n").repeated(icsText::maxNesting));
        EXPECT_EQ(shape.size(), icsText::maxNesting + 1);
        EXPECT_EQ(shape.last(), QStringLiteral("X %1").arg(icsText::maxNesting));
    }
}

// A file whose text libical does not read in full is neither updated nor rewritten nor
// deleted: writing libical's reading back would lose what it did not read. Nor is a file
// updated whose kept lines libical would read otherwise once written back.
TEST(IcsWriter, LeavesAloneWhatLibicalDoesNotReadInFull)
{
    const QByteArray ours = ownEvent("t1", "u1");
    const QByteArray strange =
        QByteArray(foreignEvent).replace("SUMMARY", "STRANGE LINE\r\nSUMMARY");
    // A saved error mark without a value: libical cannot read it, and reports an error of
    // its own in its place.
    const QByteArray emptyMark =
        QByteArray(foreignEvent).replace("SUMMARY", "X-LIC-ERROR:\r\nSUMMARY");
    // The event's X-FOO line, after its sub-component, ends in a carriage return alone (no
    // line feed follows it). An update writes the event's properties before its
    // sub-components, so line feeds would follow X-FOO and libical would join it with the
    // line after it, whatever that line's end.
    const QByteArray subThenCr =
        head + ownEvent("t1", "u1", "BEGIN:X-SUB\r\nEND:X-SUB\r\nX-FOO:bar\r")
                   .replace("END:VEVENT\r\n", "END:VEVENT\r") +
        "END:VCALENDAR\r";
    const struct {
        const char* name;
        QByteArray text;
        bool removable = false; // a removal takes out whole components: it goes through
    } cases[] = {
        {"a NUL byte before another calendar object",
         head + ours + tail + '\0' + head + foreignEvent + tail},
        {"a line after the last END:VCALENDAR", head + ours + tail + "X-AFTER:1\r\n"},
        {"a component libical names otherwise (X@Y)",
         head + ours + "BEGIN:X@Y\r\nEND:X@Y\r\n" + tail},
        {"a component libical takes for a VEVENT",
         head + ours + "BEGIN:VEVENTS\r\nEND:VEVENTS\r\n" + tail},
        {"an END naming another component", head + ours + "BEGIN:X-A\r\nEND:X-B\r\n" + tail},
        {"a line libical cannot read", head + strange + ours + tail},
        {"nesting one deeper than libical is given",
         head + ours + nested(icsText::maxNesting) + tail},
        {"a saved error mark libical cannot read", head + emptyMark + ours + tail},
        {"a line libical would read otherwise once written back", subThenCr, true},
    };
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 10, 12);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString problem;
        EXPECT_FALSE(updatedEventText(c.text, QStringLiteral("t1"), true,
                                      fields(QStringLiteral("t1"), local(cal, 2025, 3, 14, 16)),
                                      now, cal, &problem));
        EXPECT_FALSE(problem.isEmpty());
        for (const std::optional<QString>& task :
             {std::optional<QString>{}, std::optional<QString>{"t1"}}) {
            const RemovedEvents rest = withoutOwnEvents(c.text, task);
            EXPECT_EQ(rest.kind == RemovedEvents::Kind::Keep, !c.removable);
            EXPECT_EQ(rest.problem.isEmpty(), c.removable);
        }
    }
}

// An update rewrites only the task's event (and puts the program's zone at the front of the
// calendar object, in place of the file's own of that name); a removal takes out only the
// task's events and their overrides. Every other byte stays as it was, the lines of other
// programs' properties inside the event too.
TEST(IcsWriter, WritesBackOnlyTheTasksEvents)
{
    const QByteArray nestInside = "BEGIN:X-INSIDE\r\nX-DEPTH:2\r\nEND:X-INSIDE\r\n";
    const QByteArray alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Ring\r\n"
                             "TRIGGER:-PT5M\r\nEND:VALARM\r\n";
    // Properties libical would write with another meaning: two categories, "work,home" and
    // "x" (libical writes three), an escaped comma it would lose, a fold it would move.
    const QByteArray others = "CATEGORIES:work\\,home,x\r\n"
                              "X-ALT-DESC;FMTTYPE=text/html:<p>a\\, b</p>\r\n"
                              "COMMENT:a comment folded\r\n  where its writer chose\r\n";
    const QByteArray t1 = ownEvent("t1", "u1");
    // An occurrence of t1's event that another program moved, without the task link.
    const QByteArray t1Override = "BEGIN:VEVENT\r\nUID:u1\r\nRECURRENCE-ID:20250319T080000Z\r\n"
                                  "DTSTART:20250320T080000Z\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n";
    const QByteArray t2 = ownEvent("t2", "u2");
    // Another program's calendar object with bare line feeds and folded lines.
    const QByteArray foreignLf = "BEGIN:VCALENDAR\nPRODID:-//Other//EN\nBEGIN:VEVENT\nUID:f\n"
                                 "SUMMARY:A long\n  title\nEND:VEVENT\nEND:VCALENDAR\n";
    const QByteArray headLf = "BEGIN:VCALENDAR\nVERSION:2.0\n";
    // Another program's event with an error mark that a libical-based program saved.
    const QByteArray foreignSaved =
        QByteArray(foreignEvent).replace("SUMMARY", savedError + "SUMMARY");
    struct Case {
        const char* name;
        QByteArray text;
        const char* task;
        QByteArray before;  // what comes before the program's zone
        QByteArray between; // between the zone and the rewritten event
        QByteArray after;   // after the rewritten event
        RemovedEvents::Kind removal;
        QByteArray rest{};   // what the removal leaves
        QByteArray inside{}; // kept at the end of the rewritten event
        QByteArray kept{};   // kept in the rewritten event as written
    };
    const Case cases[] = {
        {"an experimental component beside the event", head + t1 + nest + tail, "t1", head, {},
         nest + tail, RemovedEvents::Kind::Rewrite, head + nest + tail},
        {"two tasks' events: the second", head + t1 + t2 + tail, "t2", head, t1, tail,
         RemovedEvents::Kind::Rewrite, head + t1 + tail},
        {"two tasks' events: the first, with its override", head + t1 + t1Override + t2 + tail,
         "t1", head, {}, t1Override + t2 + tail, RemovedEvents::Kind::Rewrite, head + t2 + tail},
        {"the file's own definition of the zone", head + kyivPlus5 + foreignEvent + t1 + tail,
         "t1", head, foreignEvent, tail, RemovedEvents::Kind::Rewrite,
         head + kyivPlus5 + foreignEvent + tail},
        {"nothing else but a zone", head + kyivPlus5 + t1 + t1Override + tail, "t1", head, {},
         t1Override + tail, RemovedEvents::Kind::RemoveFile},
        {"another calendar object first", foreignLf + headLf + t1 + tail, "t1", foreignLf + headLf,
         {}, tail, RemovedEvents::Kind::Rewrite, foreignLf},
        {"components inside the event", head + ownEvent("t1", "u1", alarm + nestInside) + tail,
         "t1", head, {}, tail, RemovedEvents::Kind::RemoveFile, {}, nestInside},
        {"other programs' properties inside the event", head + ownEvent("t1", "u1", others) + tail,
         "t1", head, {}, tail, RemovedEvents::Kind::RemoveFile, {}, {}, others},
        {"another program's event with a saved error mark", head + foreignSaved + t1 + tail,
         "t1", head, foreignSaved, tail, RemovedEvents::Kind::Rewrite, head + foreignSaved + tail},
        {"a saved error mark inside the event", head + ownEvent("t1", "u1", savedError) + tail,
         "t1", head, {}, tail, RemovedEvents::Kind::RemoveFile, {}, {}, savedError},
        {"nesting as deep as libical is given",
         head + t1 + nested(icsText::maxNesting - 1) + tail, "t1", head, {},
         nested(icsText::maxNesting - 1) + tail, RemovedEvents::Kind::Rewrite,
         head + nested(icsText::maxNesting - 1) + tail},
    };
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 10, 12);
    const qint64 start = local(cal, 2025, 3, 14, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString task = QString::fromUtf8(c.task);
        QString problem;
        const std::optional<QByteArray> updated =
            updatedEventText(c.text, task, true, fields(task, start), now, cal, &problem);
        ASSERT_TRUE(updated) << problem.toStdString();
        ASSERT_TRUE(updated->startsWith(c.before + "BEGIN:VTIMEZONE\r\nTZID:Europe/Kyiv\r\n"))
            << updated->toStdString();
        ASSERT_TRUE(updated->endsWith(c.after)) << updated->toStdString();
        const qsizetype zoneEnd = updated->indexOf("END:VTIMEZONE\r\n") + 15;
        EXPECT_EQ(updated->count("BEGIN:VTIMEZONE"), 1);
        ASSERT_EQ(updated->sliced(zoneEnd, c.between.size()), c.between);
        const qsizetype at = zoneEnd + c.between.size();
        const QByteArray written = updated->sliced(at, updated->size() - at - c.after.size());
        EXPECT_EQ(written.count("BEGIN:VEVENT"), 1);
        EXPECT_TRUE(written.startsWith("BEGIN:VEVENT\r\n")) << written.toStdString();
        EXPECT_TRUE(written.contains("SUMMARY:New\r\n"));
        EXPECT_TRUE(written.contains("DTSTART;TZID=Europe/Kyiv:20250314T160000\r\n"));
        EXPECT_FALSE(written.contains("VALARM"));
        EXPECT_TRUE(written.contains(c.kept)) << written.toStdString();
        EXPECT_TRUE(written.endsWith(c.inside + "END:VEVENT\r\n"));

        const RemovedEvents rest = withoutOwnEvents(c.text, task);
        EXPECT_EQ(rest.kind, c.removal) << rest.problem.toStdString();
        EXPECT_EQ(rest.text, c.rest);
    }
}

// Files libical reads in full are written back, whatever the order of their zones and their
// line ends, and an update leaves its file as writable as it was. libical keeps the zones of
// a calendar object at its front whatever their place in the text, and reads a leading byte
// order mark and lines that end in a carriage return alone.
TEST(IcsWriter, WritesBackWhatLibicalReadsInFull)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 10, 12);
    const qint64 start = local(cal, 2025, 3, 14, 16);
    const auto update = [&](const QByteArray& text, const char* task) {
        QString problem;
        const std::optional<QByteArray> out =
            updatedEventText(text, QString::fromUtf8(task), true,
                             fields(QString::fromUtf8(task), start), now, cal, &problem);
        EXPECT_TRUE(out) << problem.toStdString();
        return out.value_or(QByteArray());
    };

    // Another program merged two tasks' events, in UTC, into one file. The zone the second
    // one's update needs goes to the front, and the first can still be updated and removed;
    // every byte outside the spans written stays.
    const QByteArray t1 = ownEvent("t1", "u1");
    const QByteArray second = update(head + t1 + ownEvent("t2", "u2") + tail, "t2");
    ASSERT_TRUE(second.startsWith(head + "BEGIN:VTIMEZONE\r\n")) << second.toStdString();
    const qsizetype zoneEnd = second.indexOf("END:VTIMEZONE\r\n") + 15;
    ASSERT_EQ(second.sliced(zoneEnd, t1.size()), t1);
    const QByteArray t2 = second.sliced(zoneEnd + t1.size(),
                                        second.size() - zoneEnd - t1.size() - tail.size());
    const QByteArray first = update(second, "t1");
    EXPECT_TRUE(first.startsWith(head + "BEGIN:VTIMEZONE\r\n"));
    EXPECT_TRUE(first.endsWith(t2 + tail)) << first.toStdString();
    EXPECT_EQ(first.count("BEGIN:VTIMEZONE"), 1);
    const RemovedEvents gone = withoutOwnEvents(first, QStringLiteral("t1"));
    EXPECT_EQ(gone.kind, RemovedEvents::Kind::Rewrite) << gone.problem.toStdString();
    EXPECT_TRUE(gone.text.endsWith(t2 + tail));
    EXPECT_EQ(gone.text.count("BEGIN:VEVENT"), 1);

    // Files as other programs write them.
    const QByteArray zoneA = QByteArray(kyivPlus5).replace("Europe/Kyiv", "Other/A");
    const QByteArray zoneB = QByteArray(kyivPlus5).replace("Europe/Kyiv", "Other/B");
    const auto crOnly = [](QByteArray text) { return text.replace("\r\n", "\r"); };
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"a zone after the event", head + t1 + zoneA + tail},
        {"zones between and after events", head + zoneA + foreignEvent + t1 + zoneB + tail},
        {"a byte order mark first", "\xEF\xBB\xBF" + head + foreignEvent + t1 + tail},
        {"carriage returns alone", crOnly(head + foreignEvent + t1 + tail)},
        {"line feeds, then carriage returns alone",
         head + foreignEvent + crOnly(t1 + ownEvent("t2", "u2") + tail)},
        // The switch inside the event, before its UID and another program's X-FOO: the
        // lines written after those end as they do.
        {"line feeds, then carriage returns alone inside the event",
         head + foreignEvent + "BEGIN:VEVENT\r\n" +
             crOnly(ownEvent("t1", "u1", "X-FOO:bar\r\n").sliced(14) + tail)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray updated = update(c.text, "t1");
        // The calendar object's own lines before its first component stay as they were.
        const qsizetype firstPart = c.text.indexOf("BEGIN:", c.text.indexOf("BEGIN:") + 1);
        EXPECT_TRUE(updated.startsWith(c.text.first(firstPart))) << updated.toStdString();
        if (!c.text.contains('\n'))
            EXPECT_FALSE(updated.contains('\n'));
        // libical reads every event, the one written with its new title and stamp, and the
        // UID and X- properties of each as it read them in the file.
        QStringList titles;
        QStringList stamps;
        icalcomponent* root = icalparser_parse_string(updated.constData());
        walkEvents(root, [&](icalcomponent* event) {
            titles << QString::fromUtf8(icalcomponent_get_summary(event));
            for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY);
                 p; p = icalcomponent_get_next_property(event, ICAL_DTSTAMP_PROPERTY))
                stamps << QString::number(qint64(icaltime_as_timet(icalproperty_get_dtstamp(p))));
        });
        icalcomponent_free(root);
        EXPECT_EQ(titles.size(), c.text.count("BEGIN:VEVENT")) << titles.join(u',').toStdString();
        EXPECT_EQ(titles.count(QStringLiteral("New")), 1) << titles.join(u',').toStdString();
        EXPECT_EQ(stamps.size(), titles.size());
        EXPECT_EQ(stamps.count(QString::number(now / 1000)), 1) << stamps.join(u',').toStdString();
        EXPECT_EQ(othersRead(updated), othersRead(c.text));
        // Written back, it is as writable as it was.
        (void)update(updated, "t1");
        const RemovedEvents rest = withoutOwnEvents(updated, QStringLiteral("t1"));
        EXPECT_NE(rest.kind, RemovedEvents::Kind::Keep) << rest.problem.toStdString();
    }
}

// Which event an update takes and a removal without a task takes.
TEST(IcsWriter, PicksTheTasksEventOrAnyOfTheProgram)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 10, 12);
    const QByteArray text =
        head + foreignEvent + ownEvent("t1", "u1") + ownEvent("t2", "u2") + tail;
    const auto updatedUid = [&](const char* task, bool exact) -> QByteArray {
        QString problem;
        const std::optional<QByteArray> out =
            updatedEventText(text, QString::fromUtf8(task), exact,
                             fields(QString::fromUtf8(task), now), now, cal, &problem);
        if (!out)
            return "none: " + problem.toUtf8();
        const qsizetype at = out->indexOf("SUMMARY:New");
        const qsizetype uid = out->lastIndexOf("UID:", at);
        return out->sliced(uid + 4, out->indexOf('\r', uid) - uid - 4);
    };
    EXPECT_EQ(updatedUid("t2", true), "u2");
    EXPECT_EQ(updatedUid("t2", false), "u2");
    EXPECT_EQ(updatedUid("t9", false), "u1"); // the first event of the program
    EXPECT_EQ(updatedUid("t9", true), "none: it holds no event of the task");

    EXPECT_EQ(withoutOwnEvents(text).text, head + foreignEvent + tail);
    EXPECT_EQ(withoutOwnEvents(text, QStringLiteral("t9")).text, text);
    EXPECT_EQ(withoutOwnEvents(head + ownEvent("t1", "u1") + ownEvent("t2", "u2") + tail).kind,
              RemovedEvents::Kind::RemoveFile);
}

// A file of the program's event and a nesting far deeper than libical's recursion stands
// (80,000 and 240,000 levels: a walk that recursed per level would overflow the stack) is
// refused, quickly, without a crash.
TEST(IcsWriter, RefusesNestingOfAnyDepthWithoutRecursion)
{
    const Calendar cal = kyiv();
    const qint64 now = local(cal, 2025, 3, 10, 12);
    for (const int levels : {80'000, 240'000}) {
        SCOPED_TRACE(levels);
        const QByteArray text = head + ownEvent("t1", "u1") + nested(levels) + tail;
        QString problem;
        EXPECT_FALSE(updatedEventText(text, QStringLiteral("t1"), false,
                                      fields(QStringLiteral("t1"), now), now, cal, &problem));
        EXPECT_TRUE(problem.contains(QStringLiteral("nest"))) << problem.toStdString();
        EXPECT_EQ(withoutOwnEvents(text).kind, RemovedEvents::Kind::Keep);
    }
}

// A timed event is written with the calendar's zone only where both its wall times name
// their instants alone. In Casablanca the clocks go back from 03:00 to 02:00 on 2029-12-30:
// an event of 00:30-01:00 UTC starts at 01:30, a unique wall time, and ends at 02:00, which
// comes twice; it is written in UTC. Either way it reads back as its instants, with libical
// and with ICU.
TEST(IcsWriter, TimesReadBackAsTheirInstantsWhereOnlyTheEndComesTwice)
{
    const Calendar casablanca(QStringLiteral("Africa/Casablanca"));
    const struct {
        const char* name;
        qint64 start;
        const char* dtstart;
        const char* dtend;
    } cases[] = {
        {"the end in the repeated hour", utcMs(2029, 12, 30, 0, 30), "DTSTART:20291230T003000Z",
         "DTEND:20291230T010000Z"},
        {"both before the change", utcMs(2029, 12, 29, 12, 0),
         "DTSTART;TZID=Africa/Casablanca:20291229T130000",
         "DTEND;TZID=Africa/Casablanca:20291229T133000"},
    };
    const qint64 now = utcMs(2029, 12, 1, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CalendarExport::EventFields f = fields(QStringLiteral("t1"), c.start);
        const QByteArray made = newEventText(f, QStringLiteral("u1"), now, casablanca);
        QString problem;
        const std::optional<QByteArray> updated =
            updatedEventText(head + ownEvent("t1", "u1") + tail, QStringLiteral("t1"), true, f, now,
                             casablanca, &problem);
        ASSERT_TRUE(updated) << problem.toStdString();
        for (const QByteArray& text : {made, *updated}) {
            EXPECT_TRUE(text.contains(QByteArray(c.dtstart) + "\r\n")) << text.toStdString();
            EXPECT_TRUE(text.contains(QByteArray(c.dtend) + "\r\n"));
            const auto [start, end] = instantsOf(text);
            EXPECT_EQ(start.libical, f.start);
            EXPECT_EQ(start.icu, f.start);
            EXPECT_EQ(end.libical, f.end);
            EXPECT_EQ(end.icu, f.end);
        }
    }
}
