#pragma once
// The JSON form of an incoming event (the record itself is the store's, model/calendar_link.h).

#include "model/calendar_link.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <optional>

namespace moxiwell {

// Reads one event: "id" and "title" strings, "due" and "changed" whole numbers within 64
// bits, all four required; other members are ignored.
[[nodiscard]] std::optional<CalendarEvent> eventFromJson(const QJsonObject& object);
// Reads a JSON array of events as a whole: one unreadable element makes it unreadable.
[[nodiscard]] std::optional<QList<CalendarEvent>> eventsFromJson(const QByteArray& json);

} // namespace moxiwell
