#pragma once
// The desktop's own calendars as the calendar link's controller uses them: the access
// status, the calendars on offer, the events to import, the events the export wrote, and
// writing an export plan; reading events and writing plans are awaited. The running program
// uses the local calendar store (`LocalCalendarStore`, vdir folders of .ics files); tests put
// a fake in its place.

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace moxiwell {

class LocalCalendars : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // "full", "denied" or "notDetermined".
    [[nodiscard]] virtual QString accessStatus() const = 0;
    // Asks for access (makes the calendar folder); true when granted. May throw.
    [[nodiscard]] virtual QCoro::Task<bool> requestAccess() = 0;
    // The sources JSON. Throws when the calendars cannot be listed.
    [[nodiscard]] virtual QByteArray calendarsJSON() = 0;
    // The incoming-events JSON of the listed calendars for `days` local days from `now`.
    // Fails when the calendars cannot be read.
    [[nodiscard]] virtual QCoro::Task<QByteArray> incomingEventsJSON(QStringList calendars,
                                                                     int days, qint64 now) = 0;
    // The own-events JSON of `target` in [from, to); "[]" when there is no such calendar.
    // Where the calendar could not read all of it, an event of each of `tasks` whose task
    // link it holds is there as one that could not be read ("unread"); the links of other
    // tasks are not looked at. Fails when it cannot be read.
    [[nodiscard]] virtual QCoro::Task<QByteArray> ownEventsJSON(QString target, qint64 from,
                                                                qint64 to, QSet<QString> tasks) = 0;
    // Writes a plan into `target`; gives the event ids of the removals it did not carry out
    // (the calendar may still hold those events). Fails on failure.
    [[nodiscard]] virtual QCoro::Task<QStringList> applyPlan(QString target, QByteArray json) = 0;
    // Starts watching the calendars: `changed` follows their changes from now on.
    virtual void watch() = 0;

signals:
    // The calendars or their events changed.
    void changed();
};

} // namespace moxiwell
