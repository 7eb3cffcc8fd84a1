#pragma once

#include <QBitArray>
#include <QString>

namespace moxiwell {

// The user-perceived character boundaries of a text, by ICU's character break iterator (Qt's
// own finder splits some Indic, Myanmar and other clusters before a combining mark): bit i
// is set when a character starts or ends at code unit i, for i from 0 to the length.
[[nodiscard]] QBitArray characterBreaks(const QString& s);

// The text with every unpaired surrogate replaced by U+FFFD (UTF-8 has no form for one; Qt's
// encoder would write "?").
[[nodiscard]] QString wellFormed(const QString& s);

// The first `count` user-perceived characters of a text (all of it when it has fewer).
[[nodiscard]] QString firstCharacters(const QString& s, qsizetype count);

} // namespace moxiwell
