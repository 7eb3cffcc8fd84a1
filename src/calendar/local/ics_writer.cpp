#include "calendar/local/ics_writer.h"

#include "calendar/local/ics_text.h"
#include "calendar/local/libical_util.h"

#include <QHash>
#include <QSet>

#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/vtzone.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

namespace moxiwell {

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype utc(qint64 ms)
{
    return icaltime_from_timet_with_zone(time_t(ms / 1000), 0, icaltimezone_get_utc_timezone());
}

icaltimetype wall(qint64 ms, const Calendar& calendar, bool date)
{
    const DateFields f = calendar.fields(ms);
    icaltimetype t = icaltime_null_time();
    t.year = f.year;
    t.month = f.month;
    t.day = f.day;
    t.is_date = date ? 1 : 0;
    if (!date) {
        t.hour = f.hour;
        t.minute = f.minute;
        t.second = f.second;
    }
    return t;
}

icu::UnicodeString icuText(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// Whether the wall time of the instant (whole seconds) in the zone names that instant alone:
// false in the repeated hour of a clock change, where the same wall time comes twice and
// readers differ in which one they take.
bool wallTimeIsUnique(const QString& zone, qint64 ms)
{
    static QHash<QString, std::shared_ptr<icu::BasicTimeZone>> zones;
    auto it = zones.find(zone);
    if (it == zones.end()) {
        std::shared_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icuText(zone)));
        it = zones.insert(zone, std::dynamic_pointer_cast<icu::BasicTimeZone>(tz));
    }
    const std::shared_ptr<icu::BasicTimeZone>& tz = *it;
    if (!tz)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    tz->getOffset(UDate(ms), false, raw, dst, status);
    const UDate local = UDate(ms) + raw + dst;
    for (const UTimeZoneLocalOption option : {UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_LATTER}) {
        tz->getOffsetFromLocal(local, option, option, raw, dst, status);
        if (U_FAILURE(status) || local - raw - dst != UDate(ms))
            return false;
    }
    return true;
}

// The zone's rules of the instant's year as a VTIMEZONE (ICU's short form: the standard and
// daylight-saving rules in force at the start of that year), made once per zone and year.
icalcomponent* vtimezone(const QString& zone, qint64 ms, const Calendar& calendar)
{
    static QHash<QString, QByteArray> made;
    const int year = calendar.fields(ms).year;
    const QString key = zone + u'@' + QString::number(year);
    auto it = made.find(key);
    if (it == made.end()) {
        std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZoneByID(icuText(zone)));
        icu::UnicodeString out;
        UErrorCode status = U_ZERO_ERROR;
        if (vtz)
            vtz->writeSimple(UDate(calendar.dateFromYmd(year, 1, 1)), out, status);
        std::string text;
        if (vtz && U_SUCCESS(status))
            out.toUTF8String(text);
        it = made.insert(key, QByteArray::fromStdString(text));
    }
    if (it->isEmpty())
        return nullptr;
    icalcomponent* c = icalparser_parse_string(it->constData());
    if (c && icalcomponent_isa(c) != ICAL_VTIMEZONE_COMPONENT) {
        icalcomponent_free(c);
        return nullptr;
    }
    return c;
}

// Whether libical, reading the wall times of the instants under the VTIMEZONE, finds those
// instants again (the VTIMEZONE holds one year's rules; a zone whose rules change within
// the year would not).
bool readsBack(icalcomponent* vtimezone, std::initializer_list<qint64> instants,
               const Calendar& calendar)
{
    icaltimezone* zone = icaltimezone_new();
    icaltimezone_set_component(zone, icalcomponent_new_clone(vtimezone));
    bool same = true;
    for (const qint64 ms : instants) {
        icaltimetype t = wall(ms, calendar, false);
        t.zone = zone;
        same = same && qint64(icaltime_as_timet_with_zone(t, zone)) * 1000 == ms;
    }
    icaltimezone_free(zone, 1);
    return same;
}

// The direct sub-components of a kind (ICAL_ANY_COMPONENT: all), collected first so that
// the caller may remove them (libical's iteration is one cursor per component).
std::vector<icalcomponent*> children(icalcomponent* c, icalcomponent_kind kind)
{
    std::vector<icalcomponent*> out;
    for (icalcomponent* child = icalcomponent_get_first_component(c, kind); child;
         child = icalcomponent_get_next_component(c, kind))
        out.push_back(child);
    return out;
}

std::vector<icalproperty*> properties(icalcomponent* c, icalproperty_kind kind)
{
    std::vector<icalproperty*> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, kind); p;
         p = icalcomponent_get_next_property(c, kind))
        out.push_back(p);
    return out;
}

QByteArray tzidOf(icalcomponent* vtimezone)
{
    icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
    const char* text = tzid ? icalproperty_get_tzid(tzid) : nullptr;
    return text ? QByteArray(text) : QByteArray();
}

// Calls `visit` for the component and every component below it, parents before their
// sub-components, in the order they are written; `visit` returns whether to go below the
// component it was given. One loop over an explicit path: no stack per level of nesting.
// Each component's own cursor walks its sub-components, so `visit` must not move one.
template <typename Visit>
void walk(icalcomponent* top, Visit&& visit)
{
    if (!visit(top))
        return;
    std::vector<icalcomponent*> path{top};
    icalcomponent* next = icalcomponent_get_first_component(top, ICAL_ANY_COMPONENT);
    for (;;) {
        if (next && visit(next)) {
            path.push_back(next);
            next = icalcomponent_get_first_component(next, ICAL_ANY_COMPONENT);
            continue;
        }
        if (!next) {
            path.pop_back();
            if (path.empty())
                return;
        }
        next = icalcomponent_get_next_component(path.back(), ICAL_ANY_COMPONENT);
    }
}

// Whether a property of the component or of its sub-components (zones left out) names the
// zone in a TZID parameter.
bool usesZone(icalcomponent* c, const QByteArray& zone)
{
    bool uses = false;
    walk(c, [&](icalcomponent* part) {
        if (uses || icalcomponent_isa(part) == ICAL_VTIMEZONE_COMPONENT)
            return false;
        for (icalproperty* p : properties(part, ICAL_ANY_PROPERTY)) {
            for (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
                 tzid; tzid = icalproperty_get_next_parameter(p, ICAL_TZID_PARAMETER)) {
                const char* name = icalparameter_get_tzid(tzid);
                uses = uses || (name && zone == name);
            }
        }
        return !uses;
    });
    return uses;
}

void removeAll(icalcomponent* event, icalproperty_kind kind)
{
    for (icalproperty* p : properties(event, kind)) {
        icalcomponent_remove_property(event, p);
        icalproperty_free(p);
    }
}

void removeComponent(icalcomponent* parent, icalcomponent* child)
{
    icalcomponent_remove_component(parent, child);
    icalcomponent_free(child);
}

// Writes the timed event's start and end: as wall times with the zone's TZID, when the zone
// has an IANA name, both wall times name their instants alone and nothing else in the
// calendar object `cal` uses that TZID; otherwise in UTC. So they read back as the same
// instants in any reader, and the end never comes before the start. Gives the program's
// definition of the zone for wall times, which the caller puts into the calendar object in
// place of any of its own under that TZID; none for UTC.
Component writeTimes(icalcomponent* cal, icalcomponent* event, qint64 start, qint64 end,
                     const Calendar& calendar)
{
    const std::optional<QString> zone = writtenZone(calendar);
    // The event's old start and end are gone already: any other use of the TZID is another's.
    if (zone && wallTimeIsUnique(*zone, start) && wallTimeIsUnique(*zone, end) &&
        !usesZone(cal, zone->toUtf8())) {
        const QByteArray tzid = zone->toUtf8();
        Component ours(vtimezone(*zone, start, calendar));
        if (ours && readsBack(ours.get(), {start, end}, calendar)) {
            icalproperty* dtstart = icalproperty_new_dtstart(wall(start, calendar, false));
            icalproperty* dtend = icalproperty_new_dtend(wall(end, calendar, false));
            icalproperty_add_parameter(dtstart, icalparameter_new_tzid(tzid.constData()));
            icalproperty_add_parameter(dtend, icalparameter_new_tzid(tzid.constData()));
            icalcomponent_add_property(event, dtstart);
            icalcomponent_add_property(event, dtend);
            return ours;
        }
    }
    icalcomponent_add_property(event, icalproperty_new_dtstart(utc(start)));
    icalcomponent_add_property(event, icalproperty_new_dtend(utc(end)));
    return nullptr;
}

// The properties of an event that the program writes. An update replaces these and keeps
// every other line of the event as it is written.
constexpr icalproperty_kind programProperties[] = {
    ICAL_SUMMARY_PROPERTY,     ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY,
    ICAL_DURATION_PROPERTY,    ICAL_URL_PROPERTY,     ICAL_DESCRIPTION_PROPERTY,
    ICAL_DTSTAMP_PROPERTY,     ICAL_LASTMODIFIED_PROPERTY,
};

bool isProgramProperty(icalproperty_kind kind)
{
    return std::find(std::begin(programProperties), std::end(programProperties), kind) !=
           std::end(programProperties);
}

// Writes the fields into the event of the calendar object `cal`. Gives the VTIMEZONE its
// times name, as writeTimes().
Component write(icalcomponent* cal, icalcomponent* event, const CalendarExport::EventFields& fields,
                qint64 now, const Calendar& calendar)
{
    for (const icalproperty_kind kind : programProperties)
        removeAll(event, kind);
    for (icalcomponent* alarm : children(event, ICAL_VALARM_COMPONENT))
        removeComponent(event, alarm);

    icalcomponent_add_property(event, icalproperty_new_dtstamp(utc(now)));
    icalcomponent_add_property(event, icalproperty_new_lastmodified(utc(now)));
    icalcomponent_add_property(event, icalproperty_new_summary(fields.title.toUtf8().constData()));
    Component zone;
    if (fields.allDay) {
        icalcomponent_add_property(event,
                                   icalproperty_new_dtstart(wall(fields.start, calendar, true)));
        icalcomponent_add_property(event, icalproperty_new_dtend(wall(fields.end, calendar, true)));
    } else {
        zone = writeTimes(cal, event, fields.start, fields.end, calendar);
    }
    if (fields.url)
        icalcomponent_add_property(event, icalproperty_new_url(fields.url->toUtf8().constData()));
    icalcomponent_add_property(event,
                               icalproperty_new_description(fields.notes.toUtf8().constData()));
    return zone;
}

QByteArray textOf(icalcomponent* c)
{
    char* text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

std::optional<QString> textProperty(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (!p)
        return std::nullopt;
    const char* value =
        kind == ICAL_URL_PROPERTY ? icalproperty_get_url(p) : icalproperty_get_description(p);
    return QString::fromUtf8(value ? value : "");
}

// The task link of a VEVENT, by the reader's rule.
std::optional<CalendarExport::TaskLink> linkOf(icalcomponent* event)
{
    LocalEvent e;
    e.url = textProperty(event, ICAL_URL_PROPERTY);
    e.notes = textProperty(event, ICAL_DESCRIPTION_PROPERTY);
    return CalendarExport::taskLink(e);
}

QByteArray uidOf(icalcomponent* event)
{
    const char* uid = icalcomponent_get_uid(event);
    return uid ? QByteArray(uid) : QByteArray();
}

// Whether libical made out the component as what its BEGIN line names. libical takes a name
// for the first kind whose name it begins with ("VEVENTS" is a VEVENT, "X@Y" an experimental
// component, "FOO" none), and keeps no name for an experimental component ("X-…").
bool madeOutAs(icalcomponent* c, const QByteArray& name)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    const char* known = icalcomponent_kind_to_string(kind);
    if (known && name.compare(known, Qt::CaseInsensitive) == 0)
        return true;
    return kind == ICAL_X_COMPONENT && name.size() > 2 &&
           name.first(2).compare("X-", Qt::CaseInsensitive) == 0;
}

// Whether libical finds every line of the text readable, though it reports X-LIC-ERROR
// properties: each one it reports is then a line of that name in the text, which another
// program saved (libical-based programs write back the errors they met). libical reads such
// a line as any other property, so it reads the text again with those lines named
// DESCRIPTION: a text property whose name is as long (its reads of 79 bytes cut the same
// lines) and whose lines it reads as it reads X-LIC-ERROR lines, so the errors it then
// reports are the ones it finds in the text, those lines' own included (an empty value).
bool onlySavedErrors(const QByteArray& text)
{
    static const QByteArray name = "X-LIC-ERROR";
    static const QByteArray readAlike = "DESCRIPTION";
    static_assert(sizeof "X-LIC-ERROR" == sizeof "DESCRIPTION");
    QByteArray renamed = text;
    bool saved = false;
    for (const icsText::ContentLine& line : icsText::linesNamed(text, name)) {
        // A name folded across lines stays, and its X-LIC-ERROR counts as libical's own.
        if (text.sliced(line.begin, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            renamed.replace(line.begin, readAlike.size(), readAlike);
            saved = true;
        }
    }
    if (!saved)
        return false;
    const Component root(icalparser_parse_string(renamed.constData()));
    return root && icalcomponent_count_errors(root.get()) == 0;
}

// A file's text with libical's parse of it: each of libical's components beside the one
// found in the text at the same place.
struct ReadText {
    icsText::Structure structure{};
    Component root{};
    std::vector<icalcomponent*> parts{}; // parts[i] is structure.components[i]
    QString problem{};                   // empty when libical read the text in full
};

// Each component's sub-components in the order libical keeps them (index
// components.size() stands for the top level): libical puts every VTIMEZONE first as it adds
// it (so the zones come first, the last one written foremost) and the others after them in
// the order they are written. A BEGIN line's kind is taken as libical takes it.
std::vector<std::vector<qsizetype>> libicalOrder(const std::vector<icsText::Component>& components)
{
    std::vector<std::vector<qsizetype>> zones(components.size() + 1);
    std::vector<std::vector<qsizetype>> others(components.size() + 1);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const qsizetype parent = components[i].parent;
        const std::size_t slot = parent < 0 ? components.size() : std::size_t(parent);
        const bool zone = icalcomponent_string_to_kind(components[i].name.constData()) ==
                          ICAL_VTIMEZONE_COMPONENT;
        (zone ? zones : others)[slot].push_back(qsizetype(i));
    }
    for (std::size_t slot = 0; slot <= components.size(); ++slot) {
        std::reverse(zones[slot].begin(), zones[slot].end());
        zones[slot].insert(zones[slot].end(), others[slot].begin(), others[slot].end());
    }
    return zones;
}

ReadText readInFull(const QByteArray& text)
{
    ReadText r;
    r.structure = icsText::scan(text);
    const icsText::Structure& s = r.structure;
    const std::vector<icsText::Component>& components = s.components;
    if (s.firstNul >= 0)
        r.problem = QStringLiteral("it holds a NUL byte (at byte %1), and libical reads nothing "
                                   "after it")
                        .arg(s.firstNul);
    else if (s.tooDeep >= 0)
        r.problem = QStringLiteral("its components nest deeper than %1 levels (at byte %2)")
                        .arg(icsText::maxNesting)
                        .arg(s.tooDeep);
    else if (s.badLine >= 0)
        r.problem = QStringLiteral("its BEGIN and END lines do not pair up (at byte %1)")
                        .arg(s.badLine);
    else if (s.strayText >= 0)
        r.problem = QStringLiteral("it holds text outside its components (at byte %1), which "
                                   "libical passes over")
                        .arg(s.strayText);
    else if (components.empty())
        r.problem = QStringLiteral("it holds no calendar object");
    if (!r.problem.isEmpty())
        return r;

    libical::init();
    r.root.reset(icalparser_parse_string(text.constData()));
    // libical holds several top-level components in an XROOT that the text does not write.
    const bool several =
        std::count_if(components.begin(), components.end(),
                      [](const icsText::Component& c) { return c.depth == 1; }) > 1;
    icalcomponent* top = r.root.get();
    // libical's components are matched with the text's parent by parent: each of libical's
    // sub-components is the next one of its parent in libical's order.
    const std::vector<std::vector<qsizetype>> order = libicalOrder(components);
    std::vector<std::size_t> taken(order.size(), 0);
    QHash<icalcomponent*, qsizetype> indexOf;
    qsizetype mismatch = -1;
    std::size_t matched = 0;
    bool same = top && (!several || icalcomponent_isa(top) == ICAL_XROOT_COMPONENT);
    bool errors = false;
    if (same) {
        r.parts.assign(components.size(), nullptr);
        walk(top, [&](icalcomponent* c) {
            if (!same)
                return false;
            if (several && c == top)
                return true;
            std::size_t slot = components.size(); // the top level
            if (c != top && !(several && icalcomponent_get_parent(c) == top)) {
                const auto parent = indexOf.constFind(icalcomponent_get_parent(c));
                if (parent == indexOf.cend()) {
                    same = false;
                    return false;
                }
                slot = std::size_t(*parent);
            }
            const std::vector<qsizetype>& expected = order[slot];
            const std::size_t next = taken[slot]++;
            if (next >= expected.size() ||
                !madeOutAs(c, components[std::size_t(expected[next])].name)) {
                same = false;
                mismatch = next < expected.size() ? expected[next] : -1;
                return false;
            }
            const qsizetype i = expected[next];
            indexOf.insert(c, i);
            r.parts[std::size_t(i)] = c;
            ++matched;
            errors = errors || icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY);
            return true;
        });
        same = same && matched == components.size();
    }
    if (!same)
        r.problem = mismatch >= 0
                        ? QStringLiteral("libical does not make out its components as they are "
                                         "written (at byte %1)")
                              .arg(components[std::size_t(mismatch)].begin)
                        : QStringLiteral("libical does not make out its components as they are "
                                         "written");
    else if (errors && !onlySavedErrors(text))
        r.problem = QStringLiteral("libical cannot read all of it, so it would not be written "
                                   "back whole");
    return r;
}

icalcomponent_kind kindOf(const ReadText& r, qsizetype i)
{
    return icalcomponent_isa(r.parts[std::size_t(i)]);
}

// The top-level calendar objects.
std::vector<qsizetype> calendarsOf(const ReadText& r)
{
    std::vector<qsizetype> out;
    for (std::size_t i = 0; i < r.parts.size(); ++i) {
        if (r.structure.components[i].depth == 1 &&
            kindOf(r, qsizetype(i)) == ICAL_VCALENDAR_COMPONENT)
            out.push_back(qsizetype(i));
    }
    return out;
}

// The direct sub-components of component `i`, in their order.
std::vector<qsizetype> partsOf(const ReadText& r, qsizetype i)
{
    const std::vector<icsText::Component>& components = r.structure.components;
    std::vector<qsizetype> out;
    for (std::size_t j = std::size_t(i) + 1;
         j < components.size() && components[j].begin < components[std::size_t(i)].end; ++j) {
        if (components[j].parent == i)
            out.push_back(qsizetype(j));
    }
    return out;
}

// The VEVENTs of the top-level calendar objects, in their order.
std::vector<qsizetype> eventsOf(const ReadText& r)
{
    std::vector<qsizetype> out;
    for (const qsizetype cal : calendarsOf(r)) {
        for (const qsizetype i : partsOf(r, cal)) {
            if (kindOf(r, i) == ICAL_VEVENT_COMPONENT)
                out.push_back(i);
        }
    }
    return out;
}

QByteArray spanOf(const QByteArray& text, const icsText::Component& c)
{
    return text.sliced(c.begin, c.end - c.begin);
}

// A span of a text: [begin, end).
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
    [[nodiscard]] bool holds(qsizetype at) const { return at >= begin && at < end; }
};

// Whether libical reads the two components' properties alike: the same properties, each
// written by libical the same, in the same order; those the program writes into its events
// left out when `ownLeftOut`.
bool propertiesAlike(icalcomponent* a, icalcomponent* b, bool ownLeftOut)
{
    const auto next = [&](icalcomponent* c, icalproperty* p) {
        for (p = p ? icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)
                   : icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY);
             p && ownLeftOut && isProgramProperty(icalproperty_isa(p));
             p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        }
        return p;
    };
    icalproperty* p = next(a, nullptr);
    icalproperty* q = next(b, nullptr);
    for (; p && q; p = next(a, p), q = next(b, q)) {
        if (icalproperty_isa(p) != icalproperty_isa(q))
            return false;
        char* x = icalproperty_as_ical_string_r(p);
        char* y = icalproperty_as_ical_string_r(q);
        const bool same = std::strcmp(x, y) == 0;
        icalmemory_free_buffer(x);
        icalmemory_free_buffer(y);
        if (!same)
            return false;
    }
    return !p && !q;
}

// Whether libical reads every component that an update keeps, and every property line it
// keeps, as it read them before. `before` is the file's reading, with the fields written
// into its event `event` (whose program properties are left out of the comparison), less the
// components that begin inside the spans `dropped` (whose parts may be gone); `after` is the
// reading of the text written back, less the components that begin inside `added`. Lines
// are kept byte for byte, but libical could still read them otherwise: where a line ends
// depends on the line feeds that follow it.
bool keptAlike(const ReadText& before, const std::vector<Span>& dropped, qsizetype event,
               const ReadText& after, Span added)
{
    const std::vector<icsText::Component>& old = before.structure.components;
    const std::vector<icsText::Component>& now = after.structure.components;
    std::size_t j = 0;
    const auto skipAdded = [&] {
        while (j < now.size() && added.holds(now[j].begin))
            ++j;
    };
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (std::any_of(dropped.begin(), dropped.end(),
                        [&](const Span& s) { return s.holds(old[i].begin); }))
            continue;
        skipAdded();
        if (j == now.size())
            return false;
        icalcomponent* was = before.parts[i];
        icalcomponent* is = after.parts[j];
        if (old[i].name != now[j].name || icalcomponent_isa(was) != icalcomponent_isa(is) ||
            !propertiesAlike(was, is, qsizetype(i) == event))
            return false;
        ++j;
    }
    skipAdded();
    return j == now.size();
}

// A span of a text, [begin, end), and what takes its place.
struct Edit {
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArray with{};
};
Edit replaced(const icsText::Component& c, const QByteArray& with = {})
{
    return {c.begin, c.end, with};
}

// The text with the edits made, every other byte as it was. The spans do not overlap; an
// edit whose span is empty inserts its text.
QByteArray spliced(const QByteArray& text, std::vector<Edit> edits)
{
    // An insertion goes before a span that starts where it is made.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return std::tie(a.begin, a.end) < std::tie(b.begin, b.end);
    });
    QByteArray out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const Edit& e : edits) {
        out += QByteArrayView(text).sliced(at, e.begin - at);
        out += e.with;
        at = e.end;
    }
    out += QByteArrayView(text).sliced(at);
    return out;
}

} // namespace

std::optional<QString> writtenZone(const Calendar& calendar)
{
    const QString id = calendar.timeZoneId();
    icu::UnicodeString canonical;
    UBool system = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(icuText(id), canonical, system, status);
    if (U_FAILURE(status) || !system || id == u"Etc/Unknown")
        return std::nullopt;
    return id;
}

QByteArray newEventText(const CalendarExport::EventFields& fields, const QString& uid, qint64 now,
                        const Calendar& calendar)
{
    libical::init();
    Component cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Moxiwell//Moxiwell//EN"));
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
    if (Component zone = write(cal.get(), event, fields, now, calendar))
        icalcomponent_add_component(cal.get(), zone.release());
    icalcomponent_add_component(cal.get(), event);
    return textOf(cal.get());
}

std::optional<QByteArray> updatedEventText(const QByteArray& text, const QString& taskId,
                                           bool exact, const CalendarExport::EventFields& fields,
                                           qint64 now, const Calendar& calendar, QString* problem)
{
    ReadText r = readInFull(text);
    if (!r.problem.isEmpty()) {
        *problem = r.problem;
        return std::nullopt;
    }
    if (calendarsOf(r).empty()) {
        *problem = QStringLiteral("it holds no calendar object");
        return std::nullopt;
    }
    const std::vector<icsText::Component>& components = r.structure.components;
    // The event of the task, else the first event of the program.
    qsizetype chosen = -1;
    bool ofTheTask = false;
    for (const qsizetype i : eventsOf(r)) {
        icalcomponent* ev = r.parts[std::size_t(i)];
        if (ofTheTask || icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY))
            continue;
        const std::optional<CalendarExport::TaskLink> link = linkOf(ev);
        if (link && (link->taskId == taskId || (!exact && chosen < 0))) {
            chosen = i;
            ofTheTask = link->taskId == taskId;
        }
    }
    if (chosen < 0) {
        *problem = exact ? QStringLiteral("it holds no event of the task")
                         : QStringLiteral("it holds no event of the program");
        return std::nullopt;
    }
    const qsizetype calIndex = components[std::size_t(chosen)].parent;
    icalcomponent* cal = r.parts[std::size_t(calIndex)];
    icalcomponent* event = r.parts[std::size_t(chosen)];
    // The event's sub-components other than its alarms stay as written.
    QByteArray ours;
    std::vector<Span> dropped; // the components that the text written back leaves out
    for (const qsizetype i : partsOf(r, chosen)) {
        const icsText::Component& c = components[std::size_t(i)];
        if (kindOf(r, i) != ICAL_VALARM_COMPONENT)
            ours += spanOf(text, c);
        else
            dropped.push_back({c.begin, c.end});
    }
    const std::vector<qsizetype> calParts = partsOf(r, calIndex);
    const Component zone = write(cal, event, fields, now, calendar);
    // From here on the event's alarms in r.parts are gone.

    // The event as written, but for the program's properties: its BEGIN line, the lines of
    // its other properties as they are (folds, escapes and parameters kept; libical would
    // write some of them with another meaning), the program's properties, its sub-components
    // other than its alarms as they are, and its END line.
    const std::vector<icsText::ContentLine> lines =
        icsText::ownLines(text, r.structure, std::size_t(chosen));
    const auto lineText = [&](const icsText::ContentLine& l) {
        return text.sliced(l.begin, l.end - l.begin);
    };
    QByteArray eventText = lineText(lines.front());
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        if (!isProgramProperty(icalproperty_string_to_kind(lines[i].name.constData())))
            eventText += lineText(lines[i]);
    }
    QByteArray written;
    for (icalproperty* p : properties(event, ICAL_ANY_PROPERTY)) {
        if (!isProgramProperty(icalproperty_isa(p)))
            continue;
        char* line = icalproperty_as_ical_string_r(p);
        written += line;
        icalmemory_free_buffer(line);
    }
    // What the program writes ends its lines as the lines after it in the text written back
    // end, where libical looks for the end of a line: with CR LF where a line feed follows,
    // else with a carriage return alone (one that a line feed follows is no line end for
    // libical, and a line feed put in would join the lines before it ended so).
    const auto fitted = [](QByteArray lines, bool lineFeedFollows) {
        if (!lineFeedFollows)
            lines.replace("\r\n", "\r");
        return lines;
    };
    const icsText::Component& ev = components[std::size_t(chosen)];
    const QByteArray rest = ours + lineText(lines.back());
    const bool lineFeedAfter =
        rest.contains('\n') || icsText::lineBreakAt(text, ev.end) == "\r\n";
    eventText += fitted(written, lineFeedAfter) + rest;

    std::vector<Edit> edits;
    if (zone) {
        // The program's definition of the zone replaces the calendar object's own of that
        // name.
        const QByteArray tzid = tzidOf(zone.get());
        for (const qsizetype i : calParts) {
            const icsText::Component& c = components[std::size_t(i)];
            if (i != chosen && kindOf(r, i) == ICAL_VTIMEZONE_COMPONENT &&
                tzidOf(r.parts[std::size_t(i)]) == tzid) {
                edits.push_back(replaced(c));
                dropped.push_back({c.begin, c.end});
            }
        }
    }
    edits.push_back(replaced(ev, eventText));
    QByteArray out = spliced(text, std::move(edits));
    Span added;
    if (zone) {
        // It goes to the front of the calendar object, where libical keeps the zones. No edit
        // comes before that place.
        const qsizetype front = components[std::size_t(calParts.front())].begin;
        const QByteArray zoneText =
            fitted(textOf(zone.get()), icsText::lineBreakAt(out, front) == "\r\n");
        out.insert(front, zoneText);
        added = {front, front + zoneText.size()};
    }
    // What is written back must read in full as the file did, and libical must read every
    // line it keeps as it read it in the file.
    const ReadText again = readInFull(out);
    if (!again.problem.isEmpty()) {
        *problem =
            QStringLiteral("the text written back would not read in full: %1").arg(again.problem);
        return std::nullopt;
    }
    if (!keptAlike(r, dropped, chosen, again, added)) {
        *problem = QStringLiteral("libical would read the lines kept in the text written back "
                                  "otherwise than in the file");
        return std::nullopt;
    }
    return out;
}

RemovedEvents withoutOwnEvents(const QByteArray& text, const std::optional<QString>& taskId)
{
    const ReadText r = readInFull(text);
    if (!r.problem.isEmpty())
        return {RemovedEvents::Kind::Keep, {}, r.problem};
    const std::vector<qsizetype> calendars = calendarsOf(r);
    if (calendars.empty())
        return {RemovedEvents::Kind::Keep, {}, QStringLiteral("it holds no calendar object")};
    const std::vector<icsText::Component>& components = r.structure.components;

    // The task's events (without a task: the program's), and the occurrences that override
    // them.
    const std::vector<qsizetype> events = eventsOf(r);
    std::vector<bool> removed(components.size(), false);
    QSet<QByteArray> uids;
    for (const qsizetype i : events) {
        const std::optional<CalendarExport::TaskLink> link = linkOf(r.parts[std::size_t(i)]);
        if (link && (!taskId || link->taskId == *taskId)) {
            removed[std::size_t(i)] = true;
            uids.insert(uidOf(r.parts[std::size_t(i)]));
        }
    }
    for (const qsizetype i : events) {
        icalcomponent* ev = r.parts[std::size_t(i)];
        if (icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY) &&
            uids.contains(uidOf(ev)))
            removed[std::size_t(i)] = true;
    }

    // Objects outside any calendar object stay as they are.
    std::size_t tops = 0;
    bool othersLeft = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (components[i].depth == 1) {
            ++tops;
            othersLeft = othersLeft || kindOf(r, qsizetype(i)) != ICAL_VCALENDAR_COMPONENT;
        }
    }
    std::vector<Edit> edits;
    for (const qsizetype cal : calendars) {
        bool left = false;
        std::vector<Edit> gone;
        for (const qsizetype i : partsOf(r, cal)) {
            const icsText::Component& c = components[std::size_t(i)];
            if (removed[std::size_t(i)])
                gone.push_back(replaced(c));
            else if (kindOf(r, i) != ICAL_VTIMEZONE_COMPONENT)
                left = true;
        }
        othersLeft = othersLeft || left;
        // A calendar object left with nothing but zones goes, unless it is the only object.
        if (!left && tops > 1)
            edits.push_back(replaced(components[std::size_t(cal)]));
        else
            edits.insert(edits.end(), gone.begin(), gone.end());
    }
    if (!othersLeft)
        return {};
    return {RemovedEvents::Kind::Rewrite, spliced(text, std::move(edits)), {}};
}

} // namespace moxiwell
