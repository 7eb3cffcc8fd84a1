#pragma once
// Text compared the way users read it: canonically equivalent spellings are equal, and order
// follows Unicode scalar values.

#include <QString>
#include <QStringView>

namespace moxiwell {

// The text in Normalization Form C (ASCII text is returned as it is).
[[nodiscard]] QString nfc(const QString& text);

// Negative, zero or positive as a sorts before, with or after b by code point. QString's own
// order compares UTF-16 units, which puts a character beyond U+FFFF (a surrogate pair) before
// U+E000…U+FFFF; here it comes after them.
[[nodiscard]] int compareCodePoints(QStringView a, QStringView b);

} // namespace moxiwell
