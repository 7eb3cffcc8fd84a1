/*
 * Produces the texts, calendar chips and visibility flags of the calendar settings rows. The
 * functions in CalendarRows decide from plain values; the model collects those values from the
 * controller and its Google client, and falls back to empty or off when there is no controller.
 * setSettings() hands the settings' controller to setController(), which routes the change signals
 * of both objects into the single changed() signal. User actions are only forwarded to the
 * controller, so the rows follow once the controller reports a change.
 */
#include "sheets/settings/calendar_rows.h"

#include "app/settings/app_settings.h"
#include "calendar/calendarsync.h"
#include "calendar/local/local_calendar.h"
#include "sheets/settings/profile_tab.h"

#include <QVariantMap>

namespace moxiwell {

namespace {

// A failed run is not shown as an update: its message stands where the time would.
QString runSuffix(std::optional<qint64> lastRun, const QString& failure, const Calendar& calendar)
{
    if (!failure.isEmpty())
        return QStringLiteral(" · ") + failure;
    // A row that has neither failed nor run yet gets no suffix at all.
    return lastRun ? updatedSuffix(*lastRun, calendar) : QString();
}

} // namespace

namespace CalendarRows {

QString importSubtitle(bool enabled, std::optional<qint64> lastRun, const QString& failure,
                       const Calendar& calendar)
{
    // While import is off, neither the last run nor an old failure is mentioned.
    if (!enabled)
        return QStringLiteral("події з календарів комп'ютера (і Google) стають задачами");
    // The suffix is appended after arg() has run, so a percent sign in a failure message is not
    // taken for a placeholder.
    return QStringLiteral("події на %1 днів уперед стають задачами")
               .arg(CalendarSync::importDays)
           + runSuffix(lastRun, failure, calendar);
}

QString exportSubtitle(bool exporting, std::optional<qint64> lastRun, const QString& failure,
                       const Calendar& calendar)
{
    if (!exporting)
        return QStringLiteral("задачі з датою з'являються в календарі");
    return QStringLiteral("задачі з датою на %1 днів з'являються в обраному календарі")
               .arg(CalendarSync::exportDays)
           + runSuffix(lastRun, failure, calendar);
}

// The order sets the priority: while an account label exists it hides the controller's message,
// and the invitation appears only when both are empty.
QString googleSubtitle(const QString& email, const QString& message)
{
    if (!email.isEmpty())
        return email;
    if (!message.isEmpty())
        return message;
    return QStringLiteral("календарі Google прямо в Moxiwell");
}

bool permissionShown(bool enabled, bool exporting, const QString& status)
{
    // An unreadable folder matters only while one of the two directions is on, and no status other
    // than "denied" brings up the row.
    return (enabled || exporting) && status == u"denied";
}

QString permissionSubtitle(const QString& folder)
{
    return QStringLiteral("не вдається прочитати теку %1; Google працює й без цього").arg(folder);
}

} // namespace CalendarRows

CalendarRowsModel::CalendarRowsModel(QObject* parent) : QObject(parent) {}

void CalendarRowsModel::setSettings(AppSettings* settings)
{
    // Setting the same settings again leaves a controller given through setController() in place.
    if (settings_ == settings)
        return;
    settings_ = settings;
    // settings_ is already updated here because setController() emits changed(), and the getters
    // read in response take the folder from settings_. Null settings detach the old controller.
    setController(settings_ ? &settings_->calendar() : nullptr);
}

void CalendarRowsModel::setController(CalendarSync* controller)
{
    // Drops every connection from the old controller to this model. Without it the old one would
    // go on redrawing the rows, and passing the same controller twice would double each signal. A
    // controller already destroyed reads as null here and needs no disconnecting.
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    if (google_)
        disconnect(google_, nullptr, this, nullptr);
    controller_ = controller;
    // The client is taken from the controller once, at this point, and followed through its own
    // signal, since the email label comes from it and not from the controller.
    google_ = controller_ ? controller_->googlePtr() : nullptr;
    if (controller_) {
        // Every change of what the rows show redraws them.
        for (const auto signal :
             {&CalendarSync::enabledChanged, &CalendarSync::selectedChanged,
              &CalendarSync::exportingChanged, &CalendarSync::targetChanged,
              &CalendarSync::statusChanged, &CalendarSync::sourcesChanged,
              &CalendarSync::lastRunChanged, &CalendarSync::messageChanged,
              &CalendarSync::importMessageChanged, &CalendarSync::exportMessageChanged})
            connect(controller_, signal, this, &CalendarRowsModel::changed);
    }
    if (google_)
        connect(google_, &GoogleCalendar::emailChanged, this, &CalendarRowsModel::changed);
    // Emitted for a null controller too, so that the rows drop the old values and show their
    // fallbacks.
    emit changed();
}

void CalendarRowsModel::setFolder(const QString& folder)
{
    folder_ = folder;
    emit changed();
}

void CalendarRowsModel::setTimeCalendar(Calendar calendar)
{
    // Affects only the time of the last run in the import and export subtitles.
    calendar_ = std::move(calendar);
    emit changed();
}

std::optional<qint64> CalendarRowsModel::lastRun() const
{
    // Import and export share this one time, whereas their failure messages are separate. One row
    // can therefore show a failure while the other shows the time.
    return controller_ ? controller_->lastRun() : std::nullopt;
}

bool CalendarRowsModel::hasSources() const
{
    return controller_ && !controller_->sources().isEmpty();
}

QString CalendarRowsModel::email() const
{
    return google_ ? google_->emailLabel() : QString();
}

bool CalendarRowsModel::enabled() const
{
    return controller_ && controller_->enabled();
}

bool CalendarRowsModel::exporting() const
{
    return controller_ && controller_->exporting();
}

QString CalendarRowsModel::importSubtitle() const
{
    return CalendarRows::importSubtitle(enabled(), lastRun(),
                                        controller_ ? controller_->importMessageText() : QString(),
                                        calendar_);
}

QString CalendarRowsModel::exportSubtitle() const
{
    return CalendarRows::exportSubtitle(exporting(), lastRun(),
                                        controller_ ? controller_->exportMessageText() : QString(),
                                        calendar_);
}

// Builds both chip rows in the order of the controller's sources. The flag does two things: it
// leaves out read-only calendars, and it decides what "on" means.
QVariantList CalendarRowsModel::chips(bool writableOnly) const
{
    QVariantList out;
    if (!controller_)
        return out;
    const QString target = controller_->targetText();
    for (const CalendarSource& source : controller_->sources()) {
        if (writableOnly && !source.writable)
            continue;
        // Import allows many selected calendars, export a single target. With target "b" and
        // writable calendars "a" and "b", only "b" is on in the export row, whatever the import
        // selection holds. An empty target turns no chip on.
        const bool on = writableOnly ? !target.isEmpty() && source.id == target
                                     : controller_->selected().contains(source.id);
        out.append(QVariantMap{{QStringLiteral("id"), source.id},
                               {QStringLiteral("title"), source.title},
                               {QStringLiteral("source"), source.source},
                               {QStringLiteral("color"), source.color},
                               {QStringLiteral("on"), on}});
    }
    return out;
}

QVariantList CalendarRowsModel::importChips() const
{
    return chips(false);
}

QVariantList CalendarRowsModel::exportChips() const
{
    return chips(true);
}

bool CalendarRowsModel::importChipsShown() const
{
    return enabled() && hasSources();
}

bool CalendarRowsModel::exportChipsShown() const
{
    // Shown while export is on and calendars exist, even when none of them is writable.
    return exporting() && hasSources();
}

bool CalendarRowsModel::permissionShown() const
{
    // Without a controller both switches read as off, so the row stays hidden.
    return CalendarRows::permissionShown(enabled(), exporting(),
                                         controller_ ? controller_->status() : QString());
}

QString CalendarRowsModel::folder() const
{
    // Tests for a value being set, not for a non-empty one: an empty folder passed to setFolder()
    // still overrides the settings' folder, and openFolder() then does nothing.
    if (folder_)
        return *folder_;
    // The folder the local calendar store reads: "calendarFolder" of the settings shown.
    return settings_ ? LocalCalendarConfig::fromSettings(settings_->defaults()).root : QString();
}

QString CalendarRowsModel::permissionSubtitle() const
{
    return CalendarRows::permissionSubtitle(folder());
}

bool CalendarRowsModel::googleConnected() const
{
    // Being connected is judged by the label alone, which keeps this flag in step with
    // googleSubtitle(), where the same label comes first.
    return !email().isEmpty();
}

QString CalendarRowsModel::googleSubtitle() const
{
    return CalendarRows::googleSubtitle(email(),
                                        controller_ ? controller_->messageText() : QString());
}

void CalendarRowsModel::setEnabled(bool on)
{
    if (controller_)
        controller_->setEnabled(on);
}

void CalendarRowsModel::setExporting(bool on)
{
    if (controller_)
        controller_->setExporting(on);
}

void CalendarRowsModel::toggleSource(const QString& id)
{
    if (!controller_)
        return;
    // Works on a copy and hands it back in one call, so the controller sees one change. remove()
    // returns false when the id was absent, and that is when it is added: toggling "b" turns {a,
    // b} into {a}, and toggling it again restores {a, b}.
    QSet<QString> selected = controller_->selected();
    if (!selected.remove(id))
        selected.insert(id);
    controller_->setSelected(std::move(selected));
}

void CalendarRowsModel::pickTarget(const QString& id)
{
    if (controller_)
        controller_->setTarget(id);
}

void CalendarRowsModel::connectGoogle()
{
    if (controller_)
        controller_->connectGoogle();
}

void CalendarRowsModel::disconnectGoogle()
{
    if (controller_)
        controller_->disconnectGoogle();
}

void CalendarRowsModel::openFolder()
{
    const QString path = folder();
    if (!path.isEmpty()) // no settings: no folder to show
        files_.showItem(path);
}

} // namespace moxiwell
