#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace moxiwell {

// The world page's address: "orbel://world/index.html?top=" and the top inset truncated to a
// whole number, then "&check" for the world check.
[[nodiscard]] QString worldPageUrl(double topInset, bool check);

// A number as the script calls write it: the shortest decimal form that reads back the same
// double, with at least one digit after the point ("1.05", "1.0", "-0.017453292519943295");
// nothing for an infinity or NaN, which a script cannot take as a number literal.
[[nodiscard]] std::optional<QString> scriptNumber(double value);

// The calls of a pinch and a rotation: "orbel.zoom(" magnification + 1 ")", and
// "orbel.turn(" −degrees × π ÷ 180 ")" for a rotation in degrees, counter-clockwise positive;
// nothing for a number that cannot be written.
[[nodiscard]] std::optional<QString> zoomCall(double magnification);
[[nodiscard]] std::optional<QString> turnCall(double degreesCounterClockwise);

// Compact JSON written straight into a text (the payload of 10,000 journal entries goes
// through here on the main thread): strings with ", \ and control characters escaped, U+2028
// and U+2029 escaped too and an unpaired surrogate written as U+FFFD; whole numbers below 2^53
// without a fraction; a number that is not finite as null.
void appendJsonString(QString& out, QStringView text);
void appendJsonInteger(QString& out, qint64 value);
void appendJson(QString& out, const QJsonValue& value);

// The text with every control character (C0, DEL, C1) written as \n, \r, \t or \u followed
// by four hexadecimal digits, so that a text from the page stays one line of the log.
[[nodiscard]] QString escapeControls(const QString& text);

} // namespace moxiwell
