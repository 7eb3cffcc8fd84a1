#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace moxiwell {

// One calendar offered for import or export. An id that begins with "g:" is a Google
// calendar; any other is a local one.
struct CalendarSource {
    QString id{};
    QString title{};
    QString source{}; // the account the calendar belongs to
    QString color{};  // "#RRGGBB"
    bool suggested = false;
    bool writable = false;
    bool isDefault = false; // JSON key "default"

    [[nodiscard]] bool isGoogle() const { return id.startsWith(QLatin1String("g:")); }

    friend bool operator==(const CalendarSource&, const CalendarSource&) = default;
};

// Reads one source: all seven members required, the first four strings, the rest Booleans.
[[nodiscard]] std::optional<CalendarSource> sourceFromJson(const QJsonObject& object);
// Reads a JSON array of sources as a whole: one unreadable element makes it unreadable.
[[nodiscard]] std::optional<QList<CalendarSource>> sourcesFromJson(const QByteArray& json);

} // namespace moxiwell
