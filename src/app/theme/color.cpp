/*
 * Parses hexadecimal colour text into an opaque QColor, and chooses between an entry's dark and
 * light text, applying the opacity to the light one only.
 */
#include "app/theme/color.h"

#include <limits>

namespace moxiwell {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Base-16 unsigned 32-bit value with an optional leading '+'; 0 for anything unreadable.
quint32 readHex(QStringView s)
{
    if (s.startsWith(u'+'))
        s = s.mid(1);
    if (s.isEmpty())
        return 0;
    quint64 value = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return 0;
        value = value * 16 + quint64(d);
        // Tested after each digit, so value stays below 2^36 and cannot wrap, however long the
        // text is.
        if (value > std::numeric_limits<quint32>::max())
            return 0;
    }
    return quint32(value);
}

} // namespace

QColor colorFromHex(QStringView hex)
{
    // "#3B82F6" becomes 0x3B82F6, which the shifts split into red 59, green 130 and blue 246.
    const quint32 v = readHex(hex.isEmpty() ? hex : hex.mid(1));
    return QColor::fromRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QColor dynamicColor(QStringView dark, QStringView light, double lightAlpha, bool lightAppearance)
{
    if (!lightAppearance)
        return colorFromHex(dark);
    QColor c = colorFromHex(light);
    c.setAlphaF(float(lightAlpha));
    return c;
}

} // namespace moxiwell
