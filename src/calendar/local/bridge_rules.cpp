/*
 * Translates between calendar events and the JSON objects of the bridge, in both directions.
 * draftFields writes a task link into each event it describes, and taskLink finds it again; that
 * link decides whether an event read back goes to ownEventDictionary or may be imported by
 * importDictionary. The functions keep no state, and the current time and the calendar are passed
 * in.
 */
#include "calendar/local/bridge_rules.h"

#include "calendar/export/helpers.h"
#include "calendar/records/json_read.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace moxiwell::CalendarExport {

namespace {

// The identity that an imported task's id is made from: the UID (else "folder/file"), and
// for an occurrence of a series the local date it was scheduled for, so that moving one
// occurrence keeps its task.
QString identity(const LocalEvent& event, const Calendar& calendar)
{
    // A detached occurrence is tested as well as the rules, since it may carry none itself. With
    // the UID "abc", an occurrence scheduled for 3 March and moved to 5 March keeps the key of 3
    // March. Without an occurrence date the start's day is used, so moving it then changes the id.
    QString id = event.externalId.isEmpty() ? event.itemId : event.externalId;
    if (event.hasRecurrenceRules || event.detached)
        id += u'|' + dayKey(event.occurrenceDate.value_or(event.start), calendar);
    return id;
}

// An all-day event is due at the end of its first day, even when it spans several.
qint64 dueOf(const LocalEvent& event, const Calendar& calendar)
{
    return event.allDay ? endOfDay(event.start, calendar) : event.start;
}

} // namespace

std::optional<TaskLink> taskLink(const LocalEvent& event)
{
    return findTaskLink(event.url && event.url->startsWith(QStringLiteral("moxiwell://"))
                            ? *event.url
                            : event.notes.value_or(QString()));
}

std::optional<QJsonObject> importDictionary(const LocalEvent& event, qint64 from, qint64 now,
                                            const Calendar& calendar)
{
    // Leaving out linked events keeps an exported task from coming back as a second, imported one.
    if (taskLink(event) || event.cancelled)
        return std::nullopt;
    for (const LocalAttendee& attendee : event.attendees) {
        if (!attendee.currentUser)
            continue;
        if (attendee.declined)
            return std::nullopt;
        // The first attendee marked as the current user decides; later entries are not looked at.
        break;
    }
    // Timed events are judged by their end, so one still running is imported. At 10:00 a meeting
    // from 9:30 to 10:30 stays, while one ending at exactly 10:00 is dropped.
    if (event.allDay ? event.start < from : event.end <= now)
        return std::nullopt;
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("cal") + hashId(identity(event, calendar))},
        {QStringLiteral("title"), event.title.value_or(QString()).trimmed()},
        {QStringLiteral("due"), dueOf(event, calendar)},
        {QStringLiteral("changed"), event.lastModified.value_or(now)},
    };
}

std::optional<QJsonObject> ownEventDictionary(const LocalEvent& event, qint64 from,
                                              const Calendar& calendar)
{
    const std::optional<TaskLink> link = taskLink(event);
    // Here the start decides for timed events too, so an exported event that began before `from`
    // and still runs is left out.
    if (!link || event.start < from)
        return std::nullopt;
    // The title is passed on untrimmed, unlike that of an imported event.
    return QJsonObject{
        {QStringLiteral("eventId"), event.eventId},
        {QStringLiteral("uid"), event.externalId.isEmpty() ? event.itemId : event.externalId},
        {QStringLiteral("taskId"), link->taskId},
        {QStringLiteral("v"), link->v},
        {QStringLiteral("title"), event.title.value_or(QString())},
        {QStringLiteral("due"), dueOf(event, calendar)},
    };
}

// The empty title and the due of 0 are placeholders, so a reader must check "unread" before using
// them; the task id and version are real.
QJsonObject unreadOwnEvent(const QString& eventId, const TaskLink& link)
{
    return QJsonObject{
        {QStringLiteral("eventId"), eventId}, {QStringLiteral("uid"), QString()},
        {QStringLiteral("taskId"), link.taskId}, {QStringLiteral("v"), link.v},
        {QStringLiteral("title"), QString()}, {QStringLiteral("due"), 0},
        {QStringLiteral("unread"), true},
    };
}

QJsonObject sourceDictionary(const LocalCalendarInfo& calendar,
                             const std::optional<QString>& defaultId)
{
    return QJsonObject{
        {QStringLiteral("id"), calendar.id},
        {QStringLiteral("title"), calendar.title},
        {QStringLiteral("source"), QString()},
        {QStringLiteral("color"), hexColor(calendar.color)},
        {QStringLiteral("suggested"), calendar.writable},
        {QStringLiteral("writable"), calendar.writable},
        {QStringLiteral("default"), defaultId.has_value() && *defaultId == calendar.id},
    };
}

QString hexColor(const std::optional<QString>& color)
{
    // The last two digits are matched but not captured: " #ff8800cc " gives "#FF8800", while the
    // short form "#f80" gives the grey below.
    static const QRegularExpression pattern(
        QStringLiteral("^#([0-9A-Fa-f]{6})(?:[0-9A-Fa-f]{2})?$"));
    if (color) {
        const QRegularExpressionMatch match = pattern.match(color->trimmed());
        if (match.hasMatch())
            return u'#' + match.captured(1).toUpper();
    }
    return QStringLiteral("#8E8E93");
}

QByteArray jsonText(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<EventFields> draftFields(const QJsonObject& draft, const Calendar& calendar)
{
    const std::optional<QString> taskId = json::string(draft, QLatin1String("taskId"));
    const std::optional<qint64> due = json::integer(draft, QLatin1String("due"));
    if (!taskId || !due)
        return std::nullopt;
    EventFields fields;
    fields.title = eventTitle(json::string(draft, QLatin1String("title")).value_or(QString()));
    // Integer division drops the milliseconds: 1700000000999 becomes 1700000000000. hasTime still
    // gets the full due, because a date-only due is the last millisecond of its day and the cut
    // would lose that.
    const qint64 start = *due / 1000 * 1000;
    if (hasTime(*due, calendar)) {
        fields.start = start;
        fields.end = start + 1'800'000;
    } else {
        // Both ends come from the calendar rather than from adding 24 hours, so a day of 23 or 25
        // hours is covered exactly.
        fields.allDay = true;
        fields.start = calendar.startOfDay(start);
        fields.end = calendar.startOfNextDay(start);
    }
    const QString link =
        taskLinkText(*taskId, json::integer(draft, QLatin1String("v")).value_or(0));
    // The URL is left unset when the link does not pass strict parsing. The notes carry the link
    // in either case, so taskLink can still look there.
    if (QUrl(link, QUrl::StrictMode).isValid())
        fields.url = link;
    fields.notes = QStringLiteral("Moxiwell: ") + link;
    return fields;
}

} // namespace moxiwell::CalendarExport
