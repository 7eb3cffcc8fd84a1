#include "sheets/settings/calendar_rows.h"

#include "app/settings/app_settings.h"
#include "calendar/calendarsync.h"
#include "calendar/local/local_calendar.h"
#include "sheets/settings/profile_tab.h"

#include <QMetaProperty>
#include <QVariantMap>

namespace moxiwell {

namespace CalendarRows {

QString importSubtitle(bool enabled, std::optional<qint64> lastRun, const Calendar& calendar)
{
    if (!enabled)
        return QStringLiteral("події з календарів комп'ютера (і Google) стають задачами");
    return QStringLiteral("події на %1 днів уперед стають задачами")
               .arg(CalendarSync::importDays)
           + (lastRun ? updatedSuffix(*lastRun, calendar) : QString());
}

QString exportSubtitle(bool exporting, std::optional<qint64> lastRun, const Calendar& calendar)
{
    if (!exporting)
        return QStringLiteral("задачі з датою з'являються в календарі");
    return QStringLiteral("задачі з датою на %1 днів з'являються в обраному календарі")
               .arg(CalendarSync::exportDays)
           + (lastRun ? updatedSuffix(*lastRun, calendar) : QString());
}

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
    if (settings_ == settings)
        return;
    settings_ = settings;
    setController(settings_ ? static_cast<QObject*>(&settings_->calendar()) : nullptr);
}

void CalendarRowsModel::setController(QObject* controller)
{
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    if (google_)
        disconnect(google_, nullptr, this, nullptr);
    controller_ = controller;
    google_ = controller_ ? controller_->property("google").value<QObject*>() : nullptr;
    follow(controller_);
    follow(google_);
    emit changed();
}

void CalendarRowsModel::follow(QObject* object)
{
    if (!object)
        return;
    // Every published property with a change signal redraws the rows.
    const QMetaObject* meta = object->metaObject();
    const QMetaMethod redraw = metaObject()->method(metaObject()->indexOfSignal("changed()"));
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.hasNotifySignal())
            connect(object, p.notifySignal(), this, redraw);
    }
}

void CalendarRowsModel::setFolder(const QString& folder)
{
    folder_ = folder;
    emit changed();
}

void CalendarRowsModel::setTimeCalendar(Calendar calendar)
{
    calendar_ = std::move(calendar);
    emit changed();
}

QVariant CalendarRowsModel::read(const char* name) const
{
    return controller_ ? controller_->property(name) : QVariant();
}

QObject* CalendarRowsModel::google() const
{
    return google_;
}

std::optional<qint64> CalendarRowsModel::lastRun() const
{
    const QVariant v = read("lastRun");
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

bool CalendarRowsModel::enabled() const
{
    return read("enabled").toBool();
}

bool CalendarRowsModel::exporting() const
{
    return read("exporting").toBool();
}

QString CalendarRowsModel::importSubtitle() const
{
    return CalendarRows::importSubtitle(enabled(), lastRun(), calendar_);
}

QString CalendarRowsModel::exportSubtitle() const
{
    return CalendarRows::exportSubtitle(exporting(), lastRun(), calendar_);
}

QVariantList CalendarRowsModel::chips(bool writableOnly) const
{
    const QStringList selected = read("selected").toStringList();
    const QString target = read("target").toString();
    QVariantList out;
    for (const QVariant& v : read("sources").toList()) {
        QVariantMap source = v.toMap();
        if (writableOnly && !source.value(QStringLiteral("writable")).toBool())
            continue;
        const QString id = source.value(QStringLiteral("id")).toString();
        source.insert(QStringLiteral("on"), writableOnly ? !target.isEmpty() && id == target
                                                         : selected.contains(id));
        out.append(source);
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
    return enabled() && !read("sources").toList().isEmpty();
}

bool CalendarRowsModel::exportChipsShown() const
{
    // Shown while export is on and calendars exist, even when none of them is writable.
    return exporting() && !read("sources").toList().isEmpty();
}

bool CalendarRowsModel::permissionShown() const
{
    return CalendarRows::permissionShown(enabled(), exporting(), read("status").toString());
}

QString CalendarRowsModel::folder() const
{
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
    return google_ && !google_->property("email").toString().isEmpty();
}

QString CalendarRowsModel::googleSubtitle() const
{
    return CalendarRows::googleSubtitle(google_ ? google_->property("email").toString() : QString(),
                                        read("message").toString());
}

void CalendarRowsModel::setEnabled(bool on)
{
    if (controller_)
        controller_->setProperty("enabled", on);
}

void CalendarRowsModel::setExporting(bool on)
{
    if (controller_)
        controller_->setProperty("exporting", on);
}

void CalendarRowsModel::toggleSource(const QString& id)
{
    if (!controller_)
        return;
    QStringList selected = read("selected").toStringList();
    if (selected.contains(id))
        selected.removeAll(id);
    else
        selected.append(id);
    controller_->setProperty("selected", selected);
}

void CalendarRowsModel::pickTarget(const QString& id)
{
    if (controller_)
        QMetaObject::invokeMethod(controller_, "setTarget", Q_ARG(QString, id));
}

void CalendarRowsModel::connectGoogle()
{
    if (controller_)
        QMetaObject::invokeMethod(controller_, "connectGoogle");
}

void CalendarRowsModel::disconnectGoogle()
{
    if (controller_)
        QMetaObject::invokeMethod(controller_, "disconnectGoogle");
}

void CalendarRowsModel::openFolder()
{
    const QString path = folder();
    if (!path.isEmpty()) // no settings: no folder to show
        files_.showItem(path);
}

} // namespace moxiwell
