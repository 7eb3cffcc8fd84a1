#include "calendar/local/ics_reader.h"

#include "calendar/local/libical_util.h"

#include <QHash>

#include <libical/ical.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace moxiwell {

// A DATE or DATE-TIME value with the zone its wall time is read in: `time.zone` for UTC and
// for the zones libical reads (a VTIMEZONE of the file, a zone file of the system), `icu` for
// a zone ICU knows by name; neither for a floating time or a date.
struct Wall {
    icaltimetype time = icaltime_null_time();
    const Calendar* icu = nullptr;
};

struct IcsZones {
    // TZID (without libical's prefix) → ICU's zone of that name.
    std::map<std::string, std::unique_ptr<Calendar>> icu;
};

std::shared_ptr<IcsZones> newIcsZones()
{
    return std::make_shared<IcsZones>();
}

struct IcsFile::Series {
    Wall start;                             // DTSTART as written
    std::vector<icalproperty*> rules;       // its RRULEs that may occur, in the kept text
};

namespace {

constexpr qint64 dayMs = 86'400'000;

// The years searched for a day of a monthly or yearly rule: every pattern of week days and
// leap years comes back within them.
constexpr int yearsToFindADay = 60;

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

QString ruleText(icalrecurrencetype rule)
{
    return text(icalrecurrencetype_as_string(&rule));
}

// The TZID without the prefix libical writes before the names of the system's zones.
const char* zoneName(const char* tzid)
{
    static const char prefix[] = "/freeassociation.sourceforge.net/";
    return std::strncmp(tzid, prefix, sizeof prefix - 1) == 0 ? tzid + sizeof prefix - 1 : tzid;
}

// ICU's zone named by the TZID, made once; none when ICU knows no zone of that name (custom
// names such as "GMT+3" included: the system's zone files read them the other way round).
// Only the zones ICU knows are kept, so names made up by a file do not pile up.
const Calendar* icuZone(IcsZones& zones, const char* tzid)
{
    const std::string name = zoneName(tzid);
    if (const auto it = zones.icu.find(name); it != zones.icu.end())
        return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool system = false;
    icu::TimeZone::getCanonicalID(icu::UnicodeString::fromUTF8(name), canonical, system, status);
    if (U_FAILURE(status) || !system)
        return nullptr;
    return zones.icu.emplace(name, std::make_unique<Calendar>(QString::fromStdString(name)))
        .first->second.get();
}

// The UTC offset in seconds at the instant in a zone libical reads.
int offsetAt(icaltimezone* zone, qint64 seconds)
{
    icaltimetype utc =
        icaltime_from_timet_with_zone(time_t(seconds), 0, icaltimezone_get_utc_timezone());
    return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, nullptr);
}

// The instant in seconds of a wall time in a zone libical reads, by the program's rule: a
// repeated wall time at its first pass, a skipped one at the end of the gap (libical itself
// gives the second pass and an hour before the gap's end).
qint64 wallSeconds(const icaltimetype& t, icaltimezone* zone)
{
    const qint64 wall = libical::fieldSeconds(t);
    // The offsets on either side of the time: no zone changes twice within two days.
    const int before = offsetAt(zone, wall - 86'400);
    const int after = offsetAt(zone, wall + 86'400);
    std::optional<qint64> first;
    for (const int offset : {before, after}) {
        const qint64 at = wall - offset;
        if (offsetAt(zone, at) == offset && (!first || at < *first))
            first = at;
    }
    if (first)
        return *first;
    // In a gap the zone moves from `before` to a larger `after`: the instant of the move lies
    // between the time read with either offset.
    qint64 low = wall - after;  // still `before` here
    qint64 high = wall - before; // `after` from here
    if (after <= before || offsetAt(zone, high) != after)
        return qint64(icaltime_as_timet_with_zone(t, zone));
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        (offsetAt(zone, middle) == after ? high : low) = middle;
    }
    return high;
}

// Reads the times of one file's events in their zones (see IcsFile).
class Times {
public:
    Times(const Calendar& calendar, IcsZones& zones) : calendar_(calendar), zones_(zones) {}

    // The value of a DATE or DATE-TIME property with its zone, or none with the reason.
    std::optional<Wall> zoned(icalcomponent* event, icalproperty* p, icaltimetype t,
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
            return Wall{t};
        icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        if (!tzid)
            return Wall{t}; // floating: the local wall time
        const char* id = icalparameter_get_tzid(tzid);
        if (!id)
            id = "";
        if (const Calendar* zone = icuZone(zones_, id))
            return Wall{t, zone};
        icaltimezone* zone = libical::zone(event, id);
        if (!zone) {
            *problem = QStringLiteral("%1 names an unknown time zone \"%2\"").arg(name(p), text(id));
            return std::nullopt;
        }
        if (t.year > lastZoneYear) {
            *problem = QStringLiteral("%1 lies past %2 in the time zone \"%3\"")
                           .arg(name(p))
                           .arg(lastZoneYear)
                           .arg(text(id));
            return std::nullopt;
        }
        t.zone = zone;
        return Wall{t};
    }

    std::optional<qint64> ms(icalcomponent* event, icalproperty* p, icaltimetype t,
                             QString* problem) const
    {
        const std::optional<Wall> z = zoned(event, p, t, problem);
        if (!z)
            return std::nullopt;
        return ms(*z);
    }

    // ms of a time read by zoned(): a date at its local midnight, a floating time at that
    // local wall time.
    qint64 ms(const Wall& w) const
    {
        const icaltimetype& t = w.time;
        if (t.is_date)
            return calendar_.dateFromYmd(t.year, t.month, t.day);
        if (w.icu)
            return w.icu->setTime(w.icu->dateFromYmd(t.year, t.month, t.day), t.hour, t.minute,
                                  t.second);
        if (icaltime_is_utc(t))
            return libical::fieldSeconds(t) * 1000;
        if (t.zone)
            return wallSeconds(t, const_cast<icaltimezone*>(t.zone)) * 1000;
        return calendar_.setTime(calendar_.dateFromYmd(t.year, t.month, t.day), t.hour, t.minute,
                                 t.second);
    }

    // The instant as a time of the same kind (date or date-time, zone) as `like`.
    icaltimetype like(qint64 ms, const Wall& like) const
    {
        const icaltimetype& l = like.time;
        if (l.zone)
            return icaltime_from_timet_with_zone(time_t(ms / 1000), l.is_date,
                                                 const_cast<icaltimezone*>(l.zone));
        const DateFields f = (like.icu ? *like.icu : calendar_).fields(ms);
        icaltimetype t = icaltime_null_time();
        t.year = f.year;
        t.month = f.month;
        t.day = f.day;
        t.is_date = l.is_date;
        if (!l.is_date) {
            t.hour = f.hour;
            t.minute = f.minute;
            t.second = f.second;
        }
        return t;
    }

    // The latest instant a rule's UNTIL lets a series start at, read like its DTSTART; none
    // when it is beyond what a zone libical reads is read for.
    std::optional<qint64> until(const icaltimetype& until, const Wall& start) const
    {
        if (until.is_date)
            return calendar_.startOfDayAfter(calendar_.dateFromYmd(until.year, until.month, until.day), 1);
        if (icaltime_is_utc(until))
            return libical::fieldSeconds(until) * 1000;
        if (start.time.zone && !icaltime_is_utc(start.time) && until.year > lastZoneYear)
            return std::nullopt;
        icaltimetype t = until;
        t.zone = start.time.zone;
        return ms(Wall{t, start.icu});
    }

    const Calendar& calendar() const { return calendar_; }

private:
    static QString name(icalproperty* p) { return text(icalproperty_get_property_name(p)); }

    const Calendar& calendar_;
    IcsZones& zones_;
};

// Why libical must not read the VTIMEZONE, or none: rules that repeat more often than
// yearly (a zone changing every minute makes libical work out millions of changes), or, for
// a zone libical reads, rules that never apply or more than maxZoneChanges changes up to
// lastZoneYear.
std::optional<QString> zoneProblem(icalcomponent* zone, IcsZones& zones,
                                   std::int64_t* work)
{
    icalproperty* tzidProperty = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    const char* tzidValue = tzidProperty ? icalproperty_get_tzid(tzidProperty) : nullptr;
    const char* tzid = tzidValue ? tzidValue : "";
    const auto problem = [&](const QString& what) {
        return QStringLiteral("its time zone \"%1\" %2").arg(text(tzid), what);
    };
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq != ICAL_YEARLY_RECURRENCE)
                return problem(QStringLiteral("repeats more often than yearly (%1)").arg(ruleText(rule)));
        }
    }
    if (icuZone(zones, tzid))
        return std::nullopt; // read through ICU: libical never works out its changes

    int changes = 0;
    for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part;
         part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(part);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        icalproperty* dtstart = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
        if (!dtstart)
            continue; // libical leaves it out
        const icaltimetype start = icalproperty_get_dtstart(dtstart);
        changes += 1 + icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY);
        for (icalproperty* p = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(part, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            switch (libical::mayOccur(rule, start, yearsToFindADay, work, recurrenceWork)) {
            case libical::Occurs::never:
                return problem(QStringLiteral("has a rule that never applies (%1)").arg(ruleText(rule)));
            case libical::Occurs::unknown:
                return problem(QStringLiteral("has more rules than can be checked"));
            case libical::Occurs::yes:
                break;
            }
            icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
            for (icaltimetype t = it ? icalrecur_iterator_next(it) : icaltime_null_time();
                 !icaltime_is_null_time(t) && t.year <= lastZoneYear + 5 && changes <= maxZoneChanges;
                 t = icalrecur_iterator_next(it))
                ++changes;
            if (it)
                icalrecur_iterator_free(it);
        }
        if (changes > maxZoneChanges)
            return problem(QStringLiteral("changes more than %1 times").arg(maxZoneChanges));
    }
    return std::nullopt;
}

// What a file's parse or read left out, described up to a few times and then counted, so
// that a file made of thousands of such rules logs a few lines.
class Notes {
public:
    explicit Notes(QStringList* out) : out_(out) {}

    // Adds the count of those not described.
    void finish()
    {
        if (out_ && left_ > 0)
            out_->append(QStringLiteral("and %1 more like these").arg(left_));
        left_ = 0;
    }

    void note(const QString& what)
    {
        if (!out_)
            return;
        if (described_ < maxDescribed) {
            ++described_;
            out_->append(what);
        } else {
            ++left_;
        }
    }

private:
    static constexpr int maxDescribed = 10;
    QStringList* out_;
    int described_ = 0;
    int left_ = 0;
};

// One VEVENT, or none with the reason it is left out. Its rules that never occur are left
// out with a note in `notes`.
std::optional<IcsFile::Event> readEvent(icalcomponent* ev, const Times& times,
                                        std::int64_t* work, QString* problem, Notes* notes)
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
    const std::optional<Wall> start =
        times.zoned(ev, dtstart, icalproperty_get_dtstart(dtstart), problem);
    if (!start)
        return std::nullopt;
    b.allDay = start->time.is_date;
    b.start = times.ms(*start);

    const Calendar& cal = times.calendar();
    if (icalproperty* dtend = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
        const std::optional<Wall> end =
            times.zoned(ev, dtend, icalproperty_get_dtend(dtend), problem);
        if (!end)
            return std::nullopt;
        if (b.allDay && end->time.is_date)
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

    // Changed: the later of its two stamps (a program may move either).
    QString ignored;
    for (const icalproperty_kind kind : {ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY}) {
        if (icalproperty* p = icalcomponent_get_first_property(ev, kind)) {
            if (const std::optional<qint64> stamp = times.ms(
                    ev, p, icalvalue_get_datetime(icalproperty_get_value(p)), &ignored))
                b.lastModified = std::max(b.lastModified.value_or(*stamp), *stamp);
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
    auto series = std::make_shared<IcsFile::Series>();
    series->start = *start;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(p);
        switch (libical::mayOccur(rule, start->time, yearsToFindADay, work, recurrenceWork)) {
        case libical::Occurs::yes:
            series->rules.push_back(p);
            break;
        case libical::Occurs::never:
            notes->note(QStringLiteral("a rule of event %1 never occurs: %2")
                            .arg(b.externalId, ruleText(rule)));
            break;
        case libical::Occurs::unknown:
            notes->note(QStringLiteral("a rule of event %1 is not read: the file has more "
                                       "rules than can be checked: %2")
                            .arg(b.externalId, ruleText(rule)));
            break;
        }
    }
    e.series = std::move(series);
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        if (const std::optional<qint64> ms =
                times.ms(ev, p, icalproperty_get_exdate(p), &ignored))
            e.skipped.insert(*ms);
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

// Steps one rule of a series, calling `take` with each start before `to` until it answers
// false. Where the rule's occurrences do not depend on where libical begins, it begins near
// `lookFrom` instead of at DTSTART. Adds its work to `*work`; false when it stopped for the
// budget before the end of the range.
bool expand(icalrecurrencetype rule, const Wall& dtstart, qint64 seriesStart, qint64 lookFrom,
            qint64 to, const Times& times, std::int64_t* work,
            const std::function<bool(qint64)>& take)
{
    if (*work >= recurrenceWork)
        return false; // nothing left for this rule: libical is not even asked
    // COUNT is counted here: libical takes no UNTIL beside it.
    const int count = rule.count;
    rule.count = 0;
    // libical looks for the next occurrence up to UNTIL inside one call, also over the steps
    // its limits drop: UNTIL goes no further than a day past the range.
    const qint64 end = to + dayMs;
    const std::optional<qint64> until =
        icaltime_is_null_time(rule.until) ? std::nullopt : times.until(rule.until, dtstart);
    if (!until || *until > end)
        rule.until = times.like(end, dtstart);
    else if (dtstart.icu && icaltime_is_utc(rule.until))
        rule.until = times.like(*until, dtstart); // libical reads a zone of ICU as floating

    const std::int64_t step = libical::stepSeconds(rule.freq) * std::max<short>(1, rule.interval);
    icaltimetype first = dtstart.time; // where libical begins
    bool setStart = false;
    if (count == 0 && lookFrom > seriesStart) {
        if (rule.freq >= ICAL_DAILY_RECURRENCE || step == 0) {
            // Daily and longer rules jump to the range; libical keeps the time of day of
            // DTSTART there.
            setStart = true;
            first = times.like(lookFrom, dtstart);
        } else if (!dtstart.time.is_date && !libical::skipsLoseRhythm(rule)) {
            // Shorter ones begin afresh at the last step of their rhythm before the range:
            // the steps are counted on the wall clock, as libical counts them.
            const std::int64_t at = libical::fieldSeconds(dtstart.time);
            const std::int64_t near = libical::fieldSeconds(times.like(lookFrom, dtstart));
            first = libical::fromFieldSeconds(at + (near - at) / step * step);
            first.zone = dtstart.time.zone;
        }
    }
    // The steps libical may pass over without giving one, charged before it starts.
    if (step > 0 && libical::hasLimit(rule)) {
        const std::int64_t passed =
            (libical::fieldSeconds(rule.until) - libical::fieldSeconds(first)) / step + 1;
        if (passed > recurrenceWork - *work)
            return false;
        *work += std::max<std::int64_t>(0, passed);
    }

    icalrecur_iterator* it = icalrecur_iterator_new(rule, setStart ? dtstart.time : first);
    if (!it)
        return true;
    if (setStart)
        icalrecur_iterator_set_start(it, first);
    bool whole = true;
    for (int n = 0;; ++n) {
        if (*work >= recurrenceWork) {
            whole = false;
            break;
        }
        ++*work;
        icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t) || (count > 0 && n >= count))
            break;
        t.zone = dtstart.time.zone;
        t.is_date = dtstart.time.is_date;
        const qint64 start = times.ms(Wall{t, dtstart.icu});
        if (start >= to || !take(start))
            break;
    }
    icalrecur_iterator_free(it);
    return whole;
}

} // namespace

IcsFile IcsFile::parse(const QByteArray& bytes, const Calendar& calendar,
                       std::shared_ptr<IcsZones> zones,
                       const std::function<void(const Event&)>& onRead)
{
    libical::init();
    IcsFile file;
    file.zones_ = zones ? std::move(zones) : newIcsZones();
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
    std::int64_t work = 0;
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* z = icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT);
             z; z = icalcomponent_get_next_component(cal, ICAL_VTIMEZONE_COMPONENT)) {
            if (const std::optional<QString> problem = zoneProblem(z, *file.zones_, &work)) {
                file.problems_ << *problem;
                return file;
            }
        }
    }
    file.parsed_ = true;

    const Times times(calendar, *file.zones_);
    Notes notes(&file.problems_);
    for (icalcomponent* cal : calendars) {
        for (icalcomponent* ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
             ev; ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            QString problem;
            if (std::optional<Event> e = readEvent(ev, times, &work, &problem, &notes)) {
                if (onRead)
                    onRead(*e);
                file.events_.push_back(std::move(*e));
                continue;
            }
            const char* uid = icalcomponent_get_uid(ev);
            notes.note(QStringLiteral("event %1 left out: %2")
                           .arg(uid ? text(uid) : QStringLiteral("without UID"), problem));
        }
    }
    notes.finish();

    // A series leaves out the occurrences that the overrides of its UID in the file replace:
    // one set per UID, shared by the series of that UID (a file may repeat a UID many times).
    QHash<QString, std::shared_ptr<QSet<qint64>>> overrides;
    for (const Event& o : file.events_) {
        if (o.base.detached) {
            std::shared_ptr<QSet<qint64>>& set = overrides[o.base.externalId];
            if (!set)
                set = std::make_shared<QSet<qint64>>();
            set->insert(*o.base.occurrenceDate);
        }
    }
    for (Event& e : file.events_) {
        if (!e.series)
            continue;
        file.hasSeries_ = true;
        e.overridden = overrides.value(e.base.externalId);
    }
    if (file.hasSeries_)
        file.root_ = std::move(owner);
    return file;
}

LocalEvent IcsFile::localEvent(const Event& e, const QStringList& addresses)
{
    LocalEvent event = e.base;
    for (const auto& [address, declined] : e.attendees)
        event.attendees.append({addresses.contains(address), declined});
    return event;
}

void IcsFile::occurrences(qint64 from, qint64 to, const Calendar& calendar,
                          const QStringList& addresses, const QString& eventId,
                          const QString& itemId, const std::function<void(LocalEvent&&)>& onEvent,
                          QStringList* cut) const
{
    const auto named = [&](LocalEvent&& event) {
        event.eventId = eventId;
        event.itemId = itemId;
        onEvent(std::move(event));
    };
    for (const Event& e : events_) {
        if (!e.series && overlaps(e.base.start, e.base.end, from, to))
            named(localEvent(e, addresses));
    }
    seriesOccurrences(from, to, calendar, addresses, named, cut);
}

void IcsFile::seriesOccurrences(qint64 from, qint64 to, const Calendar& calendar,
                                const QStringList& addresses,
                                const std::function<void(LocalEvent&&)>& onEvent,
                                QStringList* cut) const
{
    const Times times(calendar, *zones_);
    std::int64_t work = 0;
    Notes notes(cut);
    for (const Event& e : events_) {
        if (!e.series)
            continue;
        const LocalEvent event = localEvent(e, addresses);
        const auto endOf = [&](qint64 start) {
            return event.allDay ? calendar.startOfDayAfter(start, e.days) : start + e.duration;
        };

        // The series' starts that overlap the range, from each rule and each RDATE.
        const qint64 lookFrom = event.allDay ? calendar.startOfDayAfter(from, -(e.days + 1))
                                             : from - e.duration - dayMs;
        QList<qint64> starts;
        const auto take = [&](qint64 start) {
            if (!e.skipped.contains(start) && !(e.overridden && e.overridden->contains(start)) &&
                overlaps(start, endOf(start), from, to))
                starts.append(start);
        };
        for (icalproperty* p : e.series->rules) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            const qsizetype before = starts.size();
            const bool whole = expand(rule, e.series->start, event.start, lookFrom, to, times,
                                      &work, [&](qint64 start) {
                                          take(start);
                                          return starts.size() - before <= maxOccurrences;
                                      });
            if (!whole)
                notes.note(QStringLiteral("event %1: its rule %2 is read only in part, the "
                                          "work on one file is bounded")
                               .arg(event.externalId, ruleText(rule)));
        }
        take(event.start); // DTSTART always begins the series, whether its rule matches or not
        for (const qint64 start : e.extra)
            take(start);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        if (starts.size() > maxOccurrences) {
            starts.resize(maxOccurrences);
            notes.note(QStringLiteral("event %1 is read up to %2 occurrences")
                           .arg(event.externalId)
                           .arg(maxOccurrences));
        }
        for (const qint64 start : starts) {
            LocalEvent occurrence = event;
            occurrence.start = start;
            occurrence.end = endOf(start);
            occurrence.occurrenceDate = start;
            onEvent(std::move(occurrence));
        }
    }
    notes.finish();
}

} // namespace moxiwell
