#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace moxiwell {

// An id that begins with "g:" is a Google calendar (the rest is Google's calendar id, empty
// or not); any other is a calendar of the local calendar store.
[[nodiscard]] bool isGoogleSourceId(const QString& id);

// One calendar offered for import or export.
struct CalendarSource {
    QString id{};
    QString title{};
    QString source{}; // the account the calendar belongs to
    QString color{};  // "#RRGGBB"
    bool suggested = false;
    bool writable = false;
    bool isDefault = false; // JSON key "default"

    [[nodiscard]] bool isGoogle() const { return isGoogleSourceId(id); }

    friend bool operator==(const CalendarSource&, const CalendarSource&) = default;
};

// Reads one source: all seven members required, the first four strings, the rest Booleans;
// other members are ignored.
[[nodiscard]] std::optional<CalendarSource> sourceFromJson(const QJsonObject& object);
// Reads a JSON array of sources as a whole: one unreadable element makes it unreadable.
[[nodiscard]] std::optional<QList<CalendarSource>> sourcesFromJson(const QByteArray& json);
// The seven members.
[[nodiscard]] QJsonObject toJson(const CalendarSource& source);
// A compact JSON array of sources.
[[nodiscard]] QByteArray sourcesToJson(const QList<CalendarSource>& sources);

} // namespace moxiwell
