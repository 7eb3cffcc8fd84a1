/*
 * Offers the local calendar store through the LocalCalendars interface: makeLocalCalendars()
 * returns an adapter that owns a store, hands its calls on to it and passes the store's change
 * signal on as its own.
 */
#include "calendar/local_calendars.h"

#include "calendar/local/local_calendar.h"

#include <QSettings>

namespace moxiwell {

namespace {

class StoreCalendars final : public LocalCalendars {
public:
    // The store gets a function rather than a finished configuration, so each call of it reads the
    // settings as they are then. It holds `defaults` by reference, which therefore has to outlive
    // this object.
    StoreCalendars(QSettings& defaults, const Calendar& calendar)
        : store_([&defaults] { return LocalCalendarConfig::fromSettings(defaults); }, calendar)
    {
        connect(&store_, &LocalCalendarStore::changed, this, &LocalCalendars::changed);
    }

    QString accessStatus() const override { return store_.accessStatus(); }
    QCoro::Task<bool> requestAccess() override { return store_.requestAccess(); }
    QByteArray calendarsJSON() override { return store_.calendarsJSON(); }
    QByteArray incomingEventsJSON(const QStringList& calendars, int days, qint64 now) override
    {
        return store_.incomingEventsJSON(calendars, days, now);
    }
    QByteArray ownEventsJSON(const QString& target, qint64 from, qint64 to) override
    {
        return store_.ownEventsJSON(target, from, to);
    }
    void applyPlan(const QString& target, const QByteArray& json) override
    {
        store_.applyPlan(target, json);
    }
    void watch() override { store_.watch(); }

private:
    LocalCalendarStore store_;
};

} // namespace

std::unique_ptr<LocalCalendars> makeLocalCalendars(QSettings& defaults, const Calendar& calendar)
{
    return std::make_unique<StoreCalendars>(defaults, calendar);
}

} // namespace moxiwell
