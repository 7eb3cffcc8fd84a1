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

// The most a message of the page may bring: its size as compact JSON (UTF-8 bytes) and how
// deep its arrays and objects nest (the message object itself is 1).
struct MessageBound {
    qsizetype bytes = 0;
    int depth = 0;
};

// The one bound of every message the page sends, whatever its type, checked before the message
// is acted on. Our page's largest are all four wonder spots (220 bytes, 3 deep) and log lines
// of a script error's message and place (a few hundred bytes); its style is 34 bytes, its
// figures and task ids less than a hundred. The bound leaves ten times that and a level of
// nesting more. Without it one message could fill the settings (style, wonder spots, sent back
// with every payload), the log, or memory (the figures' stage is kept, a task id handed on).
inline constexpr MessageBound pageMessageBound{.bytes = 4096, .depth = 4};

// How deep a JSON value nests: 0 for a text, number, Boolean or null, 1 for an array or object
// of those, and so on; counted no further than limit + 1, so that a value nested without end
// costs no more than one a little too deep.
[[nodiscard]] int jsonDepth(const QJsonValue& value, int limit);

// The text with every control character (C0, DEL, C1) written as \n, \r, \t or \u followed
// by four hexadecimal digits, so that a text from the page stays one line of the log.
[[nodiscard]] QString escapeControls(const QString& text);

} // namespace moxiwell
