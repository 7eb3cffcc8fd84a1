#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

#include "calendar/records/calendar_source.h"

class QSettings;

namespace moxiwell {

class Store;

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

    static constexpr int refreshIntervalMs = 300'000;
    static constexpr int exportDelayMs = 2000;

    // Links the controller to the store once at launch (not in the screenshot mode): a
    // refresh every 300 s and an export 2 s after the last change of the store's tasks.
    void attach(Store& store, const QStringList& arguments);
    [[nodiscard]] Store* store() const { return store_; }
    [[nodiscard]] bool exportPending() const { return exportTimer_.isActive(); }
    [[nodiscard]] bool refreshing() const { return refreshTimer_.isActive(); }

private:
    Store* store_ = nullptr;
    QTimer refreshTimer_;
    QTimer exportTimer_;
    bool enabled_ = false;
    QSet<QString> selected_;
    bool exporting_ = false;
    std::optional<QString> target_;
    QList<Source> googleSources_;
};

} // namespace moxiwell
