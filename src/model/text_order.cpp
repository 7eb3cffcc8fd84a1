#include "model/text_order.h"

#include <algorithm>

namespace moxiwell {

namespace {

bool isAscii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A UTF-16 unit moved so that unit order is code point order: surrogates (U+D800…U+DFFF)
// go above U+E000…U+FFFF, which move down to make room.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return static_cast<char16_t>(unit - 0x800);
    if (unit >= 0xD800)
        return static_cast<char16_t>(unit + 0x2000);
    return unit;
}

} // namespace

QString nfc(const QString& text)
{
    return isAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
}

int compareCodePoints(QStringView a, QStringView b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end())
        return ib == b.end() ? 0 : -1;
    if (ib == b.end())
        return 1;
    return codePointRank(ia->unicode()) < codePointRank(ib->unicode()) ? -1 : 1;
}

} // namespace moxiwell
