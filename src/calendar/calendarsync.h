#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

#include "calendar/source.h"

class QSettings;

namespace moxiwell {

// The calendar link's controller: which calendars are imported, whether and where tasks
// are exported, and the Google calendars last listed. Built from the user defaults.
class CalendarSync : public QObject {
    Q_OBJECT

public:
    using Source = CalendarSource;

    // Reads "calendarImport", "calendarIds", "calendarExport", "calendarTarget" and
    // "googleCalendars" (an empty list when that cannot be read as a whole).
    explicit CalendarSync(QSettings& defaults, QObject* parent = nullptr);

    [[nodiscard]] bool enabled() const { return enabled_; }
    [[nodiscard]] const QSet<QString>& selected() const { return selected_; }
    [[nodiscard]] bool exporting() const { return exporting_; }
    [[nodiscard]] const std::optional<QString>& target() const { return target_; }
    [[nodiscard]] const QList<Source>& googleSources() const { return googleSources_; }

private:
    bool enabled_ = false;
    QSet<QString> selected_;
    bool exporting_ = false;
    std::optional<QString> target_;
    QList<Source> googleSources_;
};

} // namespace moxiwell
