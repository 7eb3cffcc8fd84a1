#pragma once

#include <QColor>
#include <QStringView>

namespace moxiwell {

// A colour from text such as "#3B82F6": the first character is dropped whatever it is, the
// rest is read as an unsigned 32-bit hexadecimal number and its low 24 bits give red, green
// and blue. Text that cannot be read gives opaque black; eight digits keep the last six.
[[nodiscard]] QColor colorFromHex(QStringView hex);

// The colour a two-appearance entry shows: the dark colour (always opaque) in the dark
// appearance, the light colour at the given opacity in the light one.
[[nodiscard]] QColor dynamicColor(QStringView dark, QStringView light, double lightAlpha,
                                  bool lightAppearance);

} // namespace moxiwell
