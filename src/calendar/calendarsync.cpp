#include "calendar/calendarsync.h"

#include "model/store.h"

#include "platform/defaults.h"

#include <QSettings>

namespace moxiwell {

CalendarSync::CalendarSync(QSettings& defaults, QObject* parent) : QObject(parent)
{
    enabled_ = storedBool(defaults, QStringLiteral("calendarImport")).value_or(false);
    const QStringList ids =
        storedStringList(defaults, QStringLiteral("calendarIds")).value_or(QStringList{});
    selected_ = QSet<QString>(ids.begin(), ids.end());
    exporting_ = storedBool(defaults, QStringLiteral("calendarExport")).value_or(false);
    target_ = storedString(defaults, QStringLiteral("calendarTarget"));
    const QVariant google = defaults.value(QStringLiteral("googleCalendars"));
    if (google.isValid())
        googleSources_ = sourcesFromJson(google.toByteArray()).value_or(QList<Source>{});
}

void CalendarSync::attach(Store& store, const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--snapshot")))
        return;
    store_ = &store;
    // Reading and writing calendars comes with the calendar link itself; until then the
    // timers only keep the schedule.
    refreshTimer_.setInterval(refreshIntervalMs);
    refreshTimer_.start();
    exportTimer_.setSingleShot(true);
    exportTimer_.setInterval(exportDelayMs);
    connect(&store, &Store::tasksChanged, &exportTimer_, qOverload<>(&QTimer::start));
}

} // namespace moxiwell
