#include "calendar/local/ics_reader.h"

#include "calendar/local/libical_util.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>

namespace moxiwell {

namespace {

// A series whose rule takes this many steps before its occurrences end or leave the range
// is read no further (a rule of one event a second that began years ago).
constexpr int maxSteps = 100'000;

bool overlaps(qint64 start, qint64 end, qint64 from, qint64 to)
{
    return start < to && (end > from || (end == start && start >= from));
}

QString text(const char* value)
{
    return QString::fromUtf8(value ? value : "");
}

std::optional<QString> textOf(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (!p)
        return std::nullopt;
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
        return text(icalproperty_get_summary(p));
    case ICAL_DESCRIPTION_PROPERTY:
        return text(icalproperty_get_description(p));
    default:
        return text(icalproperty_get_url(p));
    }
}

// The user's address of an ATTENDEE value: "mailto:" dropped, lower case.
QString address(const char* value)
{
    QString a = text(value).trimmed();
    if (a.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        a = a.mid(7);
    return a.toLower();
}

// Reads the times of one file's events: a time's zone is the VTIMEZONE of the file that its
// TZID names, else the system's zone of that name.
class Times {
public:
    explicit Times(const Calendar& calendar) : calendar_(calendar) {}

    // The value of a DATE or DATE-TIME property with its zone, or none with the reason.
    std::optional<icaltimetype> zoned(icalcomponent* event, icalproperty* p, icaltimetype t,
                                      QString* problem) const
    {
        if (icaltime_is_null_time(t)) {
            *problem = QStringLiteral("%1 has no readable value").arg(name(p));
            return std::nullopt;
        }
        if (!libical::exists(t)) {
            *problem = QStringLiteral("%1 is a date or time that does not exist: %2")
                           .arg(name(p), text(icaltime_as_ical_string(t)));
            return std::nullopt;
        }
        if (t.is_date || icaltime_is_utc(t))
            return t;
        icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (!tzid)
            return t; // floating: the local wall time
        const char* id = icalparameter_get_tzid(tzid);
        icaltimezone* zone = libical::zone(event, id);
        if (!zone) {
            *problem = QStringLiteral("%1 names an unknown time zone \"%2\"").arg(name(p), text(id));
            return std::nullopt;
        }
        t.zone = zone;
        return t;
    }

    std::optional<qint64> ms(icalcomponent* event, icalproperty* p, icaltimetype t,
                             QString* problem) const
    {
        const std::optional<icaltimetype> z = zoned(event, p, t, problem);
        if (!z)
            return std::nullopt;
        return ms(*z);
    }

    // ms of a time read by zoned(): a date at its local midnight, a floating time at that
    // local wall time.
    qint64 ms(const icaltimetype& t) const
    {
        if (t.is_date)
            return calendar_.dateFromYmd(t.year, t.month, t.day);
        if (t.zone)
            return qint64(icaltime_as_timet_with_zone(t, t.zone)) * 1000;
        return calendar_.setTime(calendar_.dateFromYmd(t.year, t.month, t.day), t.hour, t.minute,
                                 t.second);
    }

    // The instant as a time of the same kind (date or date-time, zone) as `like`.
    icaltimetype like(qint64 ms, const icaltimetype& like) const
    {
        if (like.zone)
            return icaltime_from_timet_with_zone(time_t(ms / 1000), like.is_date, like.zone);
        const DateFields f = calendar_.fields(ms);
        icaltimetype t = icaltime_null_time();
        t.year = f.year;
        t.month = f.month;
        t.day = f.day;
        t.is_date = like.is_date;
        if (!like.is_date) {
            t.hour = f.hour;
            t.minute = f.minute;
            t.second = f.second;
        }
        return t;
    }

    const Calendar& calendar() const { return calendar_; }

private:
    static QString name(icalproperty* p) { return text(icalproperty_get_property_name(p)); }

    const Calendar& calendar_;
};

// One VEVENT, or none with the reason it is left out.
std::optional<IcsFile::Event> readEvent(icalcomponent* ev, const Times& times, QString* problem)
{
    IcsFile::Event e;
    LocalEvent& b = e.base;
    if (icalproperty* uid = icalcomponent_get_first_property(ev, ICAL_UID_PROPERTY))
        b.externalId = text(icalproperty_get_uid(uid));
    b.title = textOf(ev, ICAL_SUMMARY_PROPERTY);
    b.url = textOf(ev, ICAL_URL_PROPERTY);
    b.notes = textOf(ev, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty* status = icalcomponent_get_first_property(ev, ICAL_STATUS_PROPERTY))
        b.cancelled = icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_ATTENDEE_PROPERTY)) {
        icalparameter* partstat = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
        e.attendees.append({address(icalproperty_get_attendee(p)),
                            partstat && icalparameter_get_partstat(partstat) ==
                                            ICAL_PARTSTAT_DECLINED});
    }

    icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) {
        *problem = QStringLiteral("it has no DTSTART");
        return std::nullopt;
    }
    const std::optional<icaltimetype> start =
        times.zoned(ev, dtstart, icalproperty_get_dtstart(dtstart), problem);
    if (!start)
        return std::nullopt;
    b.allDay = start->is_date;
    b.start = times.ms(*start);

    const Calendar& cal = times.calendar();
    if (icalproperty* dtend = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
        const std::optional<icaltimetype> end =
            times.zoned(ev, dtend, icalproperty_get_dtend(dtend), problem);
        if (!end)
            return std::nullopt;
        if (b.allDay && end->is_date)
            e.days = int(std::max<qint64>(1, cal.daysBetween(b.start, times.ms(*end))));
        else if (!b.allDay)
            e.duration = std::max<qint64>(0, times.ms(*end) - b.start);
    } else if (icalproperty* duration =
                   icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
        const qint64 seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        if (b.allDay)
            e.days = int(std::max<qint64>(1, seconds / 86'400));
        else
            e.duration = std::max<qint64>(0, seconds * 1000);
    }
    b.end = b.allDay ? cal.startOfDayAfter(b.start, e.days) : b.start + e.duration;

    QString ignored;
    for (const icalproperty_kind kind : {ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY}) {
        if (icalproperty* p = icalcomponent_get_first_property(ev, kind)) {
            b.lastModified = times.ms(ev, p, icalvalue_get_datetime(icalproperty_get_value(p)),
                                      &ignored);
            if (b.lastModified)
                break;
        }
    }

    if (icalproperty* rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
        b.occurrenceDate = times.ms(ev, rid, icalproperty_get_recurrenceid(rid), problem);
        if (!b.occurrenceDate)
            return std::nullopt;
        b.detached = true;
        return e;
    }
    if (!icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY) &&
        !icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY))
        return e;
    b.hasRecurrenceRules = true;
    b.occurrenceDate = b.start;
    e.series = ev;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        if (const std::optional<qint64> ms =
                times.ms(ev, p, icalproperty_get_exdate(p), &ignored))
            e.skipped.append(*ms);
    }
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
        const icaltimetype t =
            icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        if (const std::optional<qint64> ms = times.ms(ev, p, t, &ignored))
            e.extra.append(*ms);
    }
    return e;
}

} // namespace

IcsFile IcsFile::parse(const QByteArray& bytes, const Calendar& calendar)
{
    libical::init();
    IcsFile file;
    icalcomponent* root = icalparser_parse_string(bytes.constData());
    if (!root) {
        file.problems_ << QStringLiteral("it is no iCalendar text");
        return file;
    }
    std::shared_ptr<void> owner(root, [](void* c) { icalcomponent_free(static_cast<icalcomponent*>(c)); });
    const std::vector<icalcomponent*> calendars = libical::calendars(root);
    if (calendars.empty()) {
        file.problems_ << QStringLiteral("it holds no VCALENDAR");
        return file;
    }
    file.parsed_ = true;

    const Times times(calendar);
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
             ev; ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            QString problem;
            if (std::optional<Event> e = readEvent(ev, times, &problem)) {
                file.events_.push_back(std::move(*e));
                continue;
            }
            const char* uid = icalcomponent_get_uid(ev);
            file.problems_ << QStringLiteral("event %1 left out: %2")
                                  .arg(uid ? text(uid) : QStringLiteral("without UID"), problem);
        }
    }

    // A series leaves out the occurrences that its overrides in the file replace.
    for (Event& e : file.events_) {
        file.first_ = std::min(file.first_, e.base.start);
        file.last_ = std::max(file.last_, e.base.end);
        if (!e.series)
            continue;
        file.hasSeries_ = true;
        for (const Event& o : file.events_) {
            if (o.base.detached && o.base.externalId == e.base.externalId)
                e.skipped.append(*o.base.occurrenceDate);
        }
    }
    if (file.hasSeries_)
        file.root_ = std::move(owner);
    return file;
}

void IcsFile::occurrences(qint64 from, qint64 to, const Calendar& calendar,
                          const QStringList& addresses, const QString& eventId,
                          const QString& itemId, const std::function<void(LocalEvent&&)>& onEvent,
                          bool* capped) const
{
    const Times times(calendar);
    for (const Event& e : events_) {
        LocalEvent event = e.base;
        event.eventId = eventId;
        event.itemId = itemId;
        for (const auto& [address, declined] : e.attendees)
            event.attendees.append({addresses.contains(address), declined});
        const auto endOf = [&](qint64 start) {
            return event.allDay ? calendar.startOfDayAfter(start, e.days) : start + e.duration;
        };

        if (!e.series) {
            if (overlaps(event.start, event.end, from, to))
                onEvent(std::move(event));
            continue;
        }

        // The series' starts that overlap the range, from each rule and each RDATE.
        const qint64 lookFrom = event.allDay ? calendar.startOfDayAfter(from, -(e.days + 1))
                                             : from - e.duration - 86'400'000;
        QList<qint64> starts;
        const auto take = [&](qint64 start) {
            if (!e.skipped.contains(start) && overlaps(start, endOf(start), from, to))
                starts.append(start);
        };
        QString ignored;
        icalproperty* dtstartProp = icalcomponent_get_first_property(e.series, ICAL_DTSTART_PROPERTY);
        const icaltimetype dtstart =
            *times.zoned(e.series, dtstartProp, icalproperty_get_dtstart(dtstartProp), &ignored);
        for (icalproperty* p = icalcomponent_get_first_property(e.series, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(e.series, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
            if (!it)
                continue;
            // Daily and longer rules jump to the range; libical keeps the time of day of
            // DTSTART there, which shorter rules would lose.
            if (rule.count == 0 && rule.freq >= ICAL_DAILY_RECURRENCE && lookFrom > event.start)
                icalrecur_iterator_set_start(it, times.like(lookFrom, dtstart));
            const qsizetype before = starts.size();
            for (int step = 0; step < maxSteps && starts.size() - before <= maxOccurrences;
                 ++step) {
                icaltimetype t = icalrecur_iterator_next(it);
                if (icaltime_is_null_time(t))
                    break;
                t.zone = dtstart.zone;
                t.is_date = dtstart.is_date;
                const qint64 start = times.ms(t);
                if (start >= to)
                    break;
                take(start);
            }
            icalrecur_iterator_free(it);
        }
        take(event.start); // DTSTART always begins the series, whether its rule matches or not
        for (const qint64 start : e.extra)
            take(start);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        if (starts.size() > maxOccurrences) {
            starts.resize(maxOccurrences);
            if (capped)
                *capped = true;
        }
        for (const qint64 start : starts) {
            LocalEvent occurrence = event;
            occurrence.start = start;
            occurrence.end = endOf(start);
            occurrence.occurrenceDate = start;
            onEvent(std::move(occurrence));
        }
    }
}

} // namespace moxiwell
