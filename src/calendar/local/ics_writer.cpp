#include "calendar/local/ics_writer.h"

#include "calendar/local/libical_util.h"

#include <QHash>

#include <libical/ical.h>
#include <unicode/timezone.h>
#include <unicode/vtzone.h>

#include <memory>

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

// The zone's rules in force at the instant as a VTIMEZONE (ICU's short form: the current
// standard and daylight-saving rules), made once per zone and year.
icalcomponent* vtimezone(const QString& zone, qint64 ms, const Calendar& calendar)
{
    static QHash<QString, QByteArray> made;
    const QString key = zone + u'@' + QString::number(calendar.fields(ms).year);
    auto it = made.find(key);
    if (it == made.end()) {
        const icu::UnicodeString id(reinterpret_cast<const UChar*>(zone.utf16()), int32_t(zone.size()));
        std::unique_ptr<icu::VTimeZone> vtz(icu::VTimeZone::createVTimeZoneByID(id));
        icu::UnicodeString out;
        UErrorCode status = U_ZERO_ERROR;
        if (vtz)
            vtz->writeSimple(UDate(ms), out, status);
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

bool hasZone(icalcomponent* cal, const QByteArray& zone)
{
    for (icalcomponent* z = icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(cal, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty* tzid = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
        if (tzid && zone == icalproperty_get_tzid(tzid))
            return true;
    }
    return false;
}

void removeAll(icalcomponent* event, icalproperty_kind kind)
{
    while (icalproperty* p = icalcomponent_get_first_property(event, kind)) {
        icalcomponent_remove_property(event, p);
        icalproperty_free(p);
    }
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
    while (icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT)) {
        icalcomponent_remove_component(event, alarm);
        icalcomponent_free(alarm);
    }

    icalcomponent_add_property(event, icalproperty_new_dtstamp(utc(now)));
    icalcomponent_add_property(event, icalproperty_new_lastmodified(utc(now)));
    icalcomponent_add_property(event, icalproperty_new_summary(fields.title.toUtf8().constData()));
    icalproperty* start = nullptr;
    icalproperty* end = nullptr;
    if (fields.allDay) {
        start = icalproperty_new_dtstart(wall(fields.start, calendar, true));
        end = icalproperty_new_dtend(wall(fields.end, calendar, true));
    } else if (const std::optional<QString> zone = writtenZone(calendar)) {
        const QByteArray tzid = zone->toUtf8();
        start = icalproperty_new_dtstart(wall(fields.start, calendar, false));
        end = icalproperty_new_dtend(wall(fields.end, calendar, false));
        icalproperty_add_parameter(start, icalparameter_new_tzid(tzid.constData()));
        icalproperty_add_parameter(end, icalparameter_new_tzid(tzid.constData()));
        if (!hasZone(cal, tzid)) {
            if (icalcomponent* z = vtimezone(*zone, fields.start, calendar))
                icalcomponent_add_component(cal, z);
        }
    } else {
        start = icalproperty_new_dtstart(utc(fields.start));
        end = icalproperty_new_dtend(utc(fields.end));
    }
    icalcomponent_add_property(event, start);
    icalcomponent_add_property(event, end);
    if (fields.url)
        icalcomponent_add_property(event, icalproperty_new_url(fields.url->toUtf8().constData()));
    icalcomponent_add_property(event,
                               icalproperty_new_description(fields.notes.toUtf8().constData()));
}

QByteArray textOf(icalcomponent* cal)
{
    char* text = icalcomponent_as_ical_string_r(cal);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

} // namespace

std::optional<QString> writtenZone(const Calendar& calendar)
{
    const QString id = calendar.timeZoneId();
    const icu::UnicodeString uid(reinterpret_cast<const UChar*>(id.utf16()), int32_t(id.size()));
    icu::UnicodeString canonical;
    UBool system = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(uid, canonical, system, status);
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

std::optional<QByteArray> updatedEventText(const QByteArray& text,
                                           const CalendarExport::EventFields& fields, qint64 now,
                                           const Calendar& calendar)
{
    libical::init();
    Component root(icalparser_parse_string(text.constData()));
    if (!root)
        return std::nullopt;
    for (icalcomponent* cal : libical::calendars(root.get())) {
        for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
             ev; ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            if (icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY))
                continue;
            write(cal, ev, fields, now, calendar);
            return textOf(root.get());
        }
    }
    return std::nullopt;
}

} // namespace moxiwell
