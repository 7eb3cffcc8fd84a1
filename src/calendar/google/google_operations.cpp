#include "calendar/google/google_calendar.h"

#include "model/app_log.h"

#include <QUrl>

namespace moxiwell {

namespace {

// Google's calendar id inside a path: every byte but A-Z a-z 0-9 - . _ ~ percent-encoded
// ("#" is %23, "@" %40, "/" %2F).
QString calendarSegment(const QString& googleId)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(googleId));
}

// An event id inside a path: every byte but letters and digits percent-encoded.
QString eventSegment(const QString& eventId)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(eventId, {}, "-._~"));
}

QString eventsPath(const QString& googleId)
{
    return QStringLiteral("/calendars/") + calendarSegment(googleId) + QStringLiteral("/events");
}

QString eventPath(const QString& googleId, const QString& eventId)
{
    return eventsPath(googleId) + u'/' + eventSegment(eventId);
}

} // namespace

QCoro::Task<QList<CalendarSource>> GoogleCalendar::calendars()
{
    if (!email_)
        co_return QList<CalendarSource>();
    QString path = QStringLiteral("/users/me/calendarList");
    Query query{{QStringLiteral("minAccessRole"), QStringLiteral("reader")}};
    const QList<QJsonObject> items = co_await getAll(std::move(path), std::move(query));
    // The e-mail of the account the list was read with (it is set while connected).
    const QString email = email_.value_or(QString());
    QList<CalendarSource> sources;
    sources.reserve(items.size());
    for (const QJsonObject& item : items)
        sources.append(source(item, email, config_.groupCalendarDomain));
    co_return sources;
}

QCoro::Task<QList<CalendarEvent>> GoogleCalendar::events(QStringList sources, qint64 from,
                                                         int days, QString defaultTitle)
{
    // Local midnights: the start of from's date and of the date `days` dates on, so a day of
    // 23 or 25 hours counts as one.
    const Calendar calendar = calendar_;
    const qint64 start = calendar.startOfDay(from);
    const qint64 end = calendar.startOfDayAfter(from, days);
    const Query query{{QStringLiteral("singleEvents"), QStringLiteral("true")},
                      {QStringLiteral("eventTypes"), QStringLiteral("default")},
                      {QStringLiteral("timeMin"), isoText(start)},
                      {QStringLiteral("timeMax"), isoText(end)},
                      {QStringLiteral("maxResults"), QStringLiteral("2500")}};
    QList<CalendarEvent> result;
    for (const QString& id : sources) {
        if (!isGoogleSourceId(id))
            continue;
        QList<QJsonObject> items;
        try {
            QString path = eventsPath(id.mid(2));
            Query asked = query;
            items = co_await getAll(std::move(path), std::move(asked));
        } catch (const GoogleFailure& failure) {
            // Without tokens every further calendar would fail the same way: Google refused
            // the grant, or no account is connected.
            if (!tokens_)
                throw;
            qCWarning(appLog, "google calendar skipped: %s", qUtf8Printable(failure.message()));
            continue;
        }
        for (const QJsonObject& item : items) {
            if (std::optional<CalendarEvent> event = importEvent(item, from, defaultTitle, calendar))
                result.append(std::move(*event));
        }
    }
    co_return result;
}

QCoro::Task<QList<CalendarExport::OwnEvent>> GoogleCalendar::ownEvents(QString calendar,
                                                                       qint64 from, qint64 to)
{
    const Calendar local = calendar_;
    QString path = eventsPath(calendar.mid(2));
    Query query{{QStringLiteral("singleEvents"), QStringLiteral("true")},
                {QStringLiteral("timeMin"), isoText(from)},
                {QStringLiteral("timeMax"), isoText(to)},
                {QStringLiteral("maxResults"), QStringLiteral("2500")}};
    const QList<QJsonObject> items = co_await getAll(std::move(path), std::move(query));
    QList<CalendarExport::OwnEvent> own;
    for (const QJsonObject& item : items) {
        // An exported event that began before from and still runs is not the window's.
        std::optional<CalendarExport::OwnEvent> event = ownEvent(item, local);
        if (event && event->due >= from)
            own.append(std::move(*event));
    }
    co_return own;
}

QCoro::Task<> GoogleCalendar::push(QString calendar, QList<CalendarExport::Draft> creates,
                                   QList<CalendarExport::Draft> updates, QStringList deletes)
{
    for (const CalendarExport::Draft& draft : updates) {
        if (!draft.eventId)
            throw Failure(QStringLiteral("Google Calendar update without an event id"));
    }
    const Calendar local = calendar_;
    const QString zone = zoneName(local);
    const QString googleId = calendar.mid(2);
    const QString post = QStringLiteral("POST");
    const QString put = QStringLiteral("PUT");
    const QString del = QStringLiteral("DELETE");
    for (const CalendarExport::Draft& draft : creates) {
        QString method = post;
        QString path = eventsPath(googleId);
        std::optional<QJsonObject> body = eventBody(draft, zone, local);
        Query query;
        co_await request(std::move(method), std::move(path), std::move(query), std::move(body));
    }
    for (const CalendarExport::Draft& draft : updates) {
        QString method = put;
        QString path = eventPath(googleId, *draft.eventId);
        std::optional<QJsonObject> body = eventBody(draft, zone, local);
        Query query;
        co_await request(std::move(method), std::move(path), std::move(query), std::move(body));
    }
    for (const QString& eventId : deletes) {
        // 404 and 410 (already gone) count as done in the request layer.
        QString method = del;
        QString path = eventPath(googleId, eventId);
        std::optional<QJsonObject> none;
        Query query;
        co_await request(std::move(method), std::move(path), std::move(query), std::move(none));
    }
}

} // namespace moxiwell
