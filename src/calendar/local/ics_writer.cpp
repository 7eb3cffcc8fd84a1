#include "calendar/local/ics_writer.h"

#include "calendar/local/libical_util.h"

#include <QHash>

#include <libical/ical.h>
#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/vtzone.h>

#include <initializer_list>
#include <memory>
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

// Whether a property of the component or of its sub-components (zones left out) names the
// zone in a TZID parameter.
bool usesZone(icalcomponent* c, const QByteArray& zone)
{
    if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT)
        return false;
    for (icalproperty* p : properties(c, ICAL_ANY_PROPERTY)) {
        for (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER); tzid;
             tzid = icalproperty_get_next_parameter(p, ICAL_TZID_PARAMETER)) {
            const char* name = icalparameter_get_tzid(tzid);
            if (name && zone == name)
                return true;
        }
    }
    for (icalcomponent* child : children(c, ICAL_ANY_COMPONENT)) {
        if (usesZone(child, zone))
            return true;
    }
    return false;
}

// Whether libical left a mark of something it could not read (X-LIC-ERROR) in the tree:
// such a part would not be written back as it was.
bool hasParseErrors(icalcomponent* c)
{
    if (icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY))
        return true;
    for (icalcomponent* child : children(c, ICAL_ANY_COMPONENT)) {
        if (hasParseErrors(child))
            return true;
    }
    return false;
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

// Writes the timed event's start and end: as wall times with the zone's TZID, the calendar
// object holding the program's definition of that zone in place of any of its own, when the
// zone has an IANA name, both wall times name their instants alone and nothing else in the
// object uses that TZID; otherwise in UTC. So they read back as the same instants in any
// reader, and the end never comes before the start.
void writeTimes(icalcomponent* cal, icalcomponent* event, qint64 start, qint64 end,
                const Calendar& calendar)
{
    const std::optional<QString> zone = writtenZone(calendar);
    // The event's old start and end are gone already: any other use of the TZID is another's.
    if (zone && wallTimeIsUnique(*zone, start) && wallTimeIsUnique(*zone, end) &&
        !usesZone(cal, zone->toUtf8())) {
        const QByteArray tzid = zone->toUtf8();
        Component ours(vtimezone(*zone, start, calendar));
        if (ours && readsBack(ours.get(), {start, end}, calendar)) {
            for (icalcomponent* z : children(cal, ICAL_VTIMEZONE_COMPONENT)) {
                if (tzidOf(z) == tzid)
                    removeComponent(cal, z);
            }
            icalcomponent_add_component(cal, ours.release());
            icalproperty* dtstart = icalproperty_new_dtstart(wall(start, calendar, false));
            icalproperty* dtend = icalproperty_new_dtend(wall(end, calendar, false));
            icalproperty_add_parameter(dtstart, icalparameter_new_tzid(tzid.constData()));
            icalproperty_add_parameter(dtend, icalparameter_new_tzid(tzid.constData()));
            icalcomponent_add_property(event, dtstart);
            icalcomponent_add_property(event, dtend);
            return;
        }
    }
    icalcomponent_add_property(event, icalproperty_new_dtstart(utc(start)));
    icalcomponent_add_property(event, icalproperty_new_dtend(utc(end)));
}

// Writes the fields into the event of the calendar object `cal`.
void write(icalcomponent* cal, icalcomponent* event, const CalendarExport::EventFields& fields,
           qint64 now, const Calendar& calendar)
{
    for (const icalproperty_kind kind :
         {ICAL_SUMMARY_PROPERTY, ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY,
          ICAL_DURATION_PROPERTY, ICAL_URL_PROPERTY, ICAL_DESCRIPTION_PROPERTY,
          ICAL_DTSTAMP_PROPERTY, ICAL_LASTMODIFIED_PROPERTY})
        removeAll(event, kind);
    for (icalcomponent* alarm : children(event, ICAL_VALARM_COMPONENT))
        removeComponent(event, alarm);

    icalcomponent_add_property(event, icalproperty_new_dtstamp(utc(now)));
    icalcomponent_add_property(event, icalproperty_new_lastmodified(utc(now)));
    icalcomponent_add_property(event, icalproperty_new_summary(fields.title.toUtf8().constData()));
    if (fields.allDay) {
        icalcomponent_add_property(event,
                                   icalproperty_new_dtstart(wall(fields.start, calendar, true)));
        icalcomponent_add_property(event, icalproperty_new_dtend(wall(fields.end, calendar, true)));
    } else {
        writeTimes(cal, event, fields.start, fields.end, calendar);
    }
    if (fields.url)
        icalcomponent_add_property(event, icalproperty_new_url(fields.url->toUtf8().constData()));
    icalcomponent_add_property(event,
                               icalproperty_new_description(fields.notes.toUtf8().constData()));
}

QByteArray textOf(icalcomponent* c)
{
    // libical writes a text of several objects as one XROOT object, which no reader takes
    // for a calendar: each object is written as it came.
    if (icalcomponent_isa(c) == ICAL_XROOT_COMPONENT) {
        QByteArray out;
        for (icalcomponent* child : children(c, ICAL_ANY_COMPONENT))
            out += textOf(child);
        return out;
    }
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
    write(cal.get(), event, fields, now, calendar);
    icalcomponent_add_component(cal.get(), event);
    return textOf(cal.get());
}

std::optional<QByteArray> updatedEventText(const QByteArray& text, const QString& taskId,
                                           const CalendarExport::EventFields& fields, qint64 now,
                                           const Calendar& calendar, QString* problem)
{
    libical::init();
    Component root(icalparser_parse_string(text.constData()));
    const std::vector<icalcomponent*> calendars =
        root ? libical::calendars(root.get()) : std::vector<icalcomponent*>{};
    if (calendars.empty()) {
        *problem = QStringLiteral("it holds no calendar object");
        return std::nullopt;
    }
    if (hasParseErrors(root.get())) {
        *problem = QStringLiteral("libical cannot read all of it, so it would not be written "
                                  "back whole");
        return std::nullopt;
    }
    // The event of the task, else the first event of the program.
    icalcomponent* chosenCal = nullptr;
    icalcomponent* chosen = nullptr;
    bool exact = false;
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* ev : children(cal, ICAL_VEVENT_COMPONENT)) {
            if (exact || icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY))
                continue;
            const std::optional<CalendarExport::TaskLink> link = linkOf(ev);
            if (link && (!chosen || link->taskId == taskId)) {
                chosenCal = cal;
                chosen = ev;
                exact = link->taskId == taskId;
            }
        }
    }
    if (!chosen) {
        *problem = QStringLiteral("it holds no event of the program");
        return std::nullopt;
    }
    write(chosenCal, chosen, fields, now, calendar);
    return textOf(root.get());
}

RemovedEvents withoutOwnEvents(const QByteArray& text)
{
    libical::init();
    Component root(icalparser_parse_string(text.constData()));
    const std::vector<icalcomponent*> calendars =
        root ? libical::calendars(root.get()) : std::vector<icalcomponent*>{};
    if (calendars.empty())
        return {RemovedEvents::Kind::Keep, {}, QStringLiteral("it holds no calendar object")};

    // The program's events, and the occurrences that override them.
    QList<QByteArray> uids;
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* ev : children(cal, ICAL_VEVENT_COMPONENT)) {
            if (linkOf(ev))
                uids.append(uidOf(ev));
        }
    }
    // Objects outside any calendar object stay as they are.
    bool othersLeft = icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT &&
                      children(root.get(), ICAL_ANY_COMPONENT).size() > calendars.size();
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* c : children(cal, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind == ICAL_VEVENT_COMPONENT &&
                (linkOf(c) ||
                 (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) &&
                  uids.contains(uidOf(c)))))
                removeComponent(cal, c);
            else if (kind != ICAL_VTIMEZONE_COMPONENT)
                othersLeft = true;
        }
    }
    if (hasParseErrors(root.get()))
        return {RemovedEvents::Kind::Keep, {},
                QStringLiteral("libical cannot read all of what else it holds, so it would not "
                               "be written back whole")};
    if (!othersLeft)
        return {};
    // Calendar objects that held nothing but the program's events go with them.
    if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* cal : calendars) {
            bool empty = true;
            for (icalcomponent* c : children(cal, ICAL_ANY_COMPONENT))
                empty = empty && icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT;
            if (empty)
                removeComponent(root.get(), cal);
        }
    }
    return {RemovedEvents::Kind::Rewrite, textOf(root.get()), {}};
}

} // namespace moxiwell
