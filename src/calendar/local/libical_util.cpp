#include "calendar/local/libical_util.h"

#include <cstring>

namespace moxiwell::libical {

void init()
{
    static const bool done = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)done;
}

bool exists(const icaltimetype& t)
{
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year))
        return false;
    return t.is_date ||
           (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
            t.second <= 60);
}

namespace {

bool zoneName(const char* name)
{
    if (!*name || *name == '/')
        return false;
    char previous = '/';
    for (const char* c = name; *c; previous = *c++) {
        const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                           (*c >= '0' && *c <= '9') || *c == '_' || *c == '+' || *c == '-';
        if (!plain && !(*c == '/' && previous != '/'))
            return false;
    }
    return previous != '/';
}

} // namespace

icaltimezone* zone(icalcomponent* event, const char* tzid)
{
    if (!tzid)
        return nullptr;
    for (icalcomponent* c = event; c; c = icalcomponent_get_parent(c)) {
        if (icaltimezone* z = icalcomponent_get_timezone(c, tzid))
            return z;
    }
    // libical names the system's zones with this prefix when it writes them.
    static const char prefix[] = "/freeassociation.sourceforge.net/";
    const char* name =
        std::strncmp(tzid, prefix, sizeof prefix - 1) == 0 ? tzid + sizeof prefix - 1 : tzid;
    return zoneName(name) ? icaltimezone_get_builtin_timezone(name) : nullptr;
}

std::vector<icalcomponent*> calendars(icalcomponent* root)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT)
        return {root};
    std::vector<icalcomponent*> out;
    if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT)
        return out;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        out.push_back(c);
    return out;
}

} // namespace moxiwell::libical
