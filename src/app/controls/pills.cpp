/*
 * Free functions hold the badge, shortcut and hit-test rules, and the QML-facing classes pass
 * their arguments on to them. Counts go through PillRules::count first, so an unreadable value and
 * an absent one both end as no count and an empty text.
 */
#include "app/controls/pills.h"

#include <algorithm>
#include <cmath>

namespace moxiwell {

bool showsCount(std::optional<int> count) { return count && *count >= 1; }

std::optional<int> shortcutDigit(int index, bool shortcuts)
{
    if (!shortcuts || index < 0 || index > 8)
        return std::nullopt;
    return index + 1;
}

QString shortcutSequence(int index, bool shortcuts)
{
    const std::optional<int> digit = shortcutDigit(index, shortcuts);
    return digit ? QStringLiteral("Ctrl+%1").arg(*digit) : QString();
}

bool capsuleContains(QSizeF size, QPointF point)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // The negated test also rejects a NaN size. With both sides positive, r is at most half of
    // each, which keeps the bounds of std::clamp below in order.
    if (!(w > 0 && h > 0) || point.x() < 0 || point.y() < 0 || point.x() > w || point.y() > h)
        return false;
    const qreal r = std::min(w, h) / 2;
    // The nearest point of the capsule's spine (the segment between the two end centres).
    const qreal cx = std::clamp(point.x(), r, w - r);
    // For a 100 by 20 capsule r is 10: (95, 2) is nearest to (90, 10), about 9.4 away and inside,
    // while (99, 2) is about 12 away and outside.
    const qreal cy = std::clamp(point.y(), r, h - r);
    return std::hypot(point.x() - cx, point.y() - cy) <= r;
}

std::optional<int> PillRules::count(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool PillRules::showsCount(const QVariant& count) { return moxiwell::showsCount(PillRules::count(count)); }

QString PillRules::countText(const QVariant& count)
{
    const std::optional<int> n = PillRules::count(count);
    return moxiwell::showsCount(n) ? QString::number(*n) : QString();
}

QString PillRules::shortcut(int index, bool shortcuts) { return shortcutSequence(index, shortcuts); }

bool CapsuleMask::contains(const QPointF& point) const
{
    return capsuleContains(QSizeF(width_, height_), point);
}

} // namespace moxiwell
