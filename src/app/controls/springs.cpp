/*
 * Converts a response and damping fraction into per-step spring parameters; Springs::of only
 * forwards to SpringParameters::of.
 */
#include "app/controls/springs.h"

#include <cmath>
#include <numbers>

namespace moxiwell {

namespace {
// QML's SpringAnimation steps every 16 ms.
constexpr double springStep = 0.016;
} // namespace

SpringParameters SpringParameters::of(double response, double dampingFraction, int delay)
{
    // Response 0.5 s and fraction 1 give stiffness 157.9 and friction 25.1, so spring ≈ 2.53 and
    // damping ≈ 0.40.
    const double stiffness = std::pow(2 * std::numbers::pi / response, 2);
    const double friction = 4 * std::numbers::pi * dampingFraction / response;
    return {.spring = stiffness * springStep, .damping = friction * springStep, .delay = delay};
}

SpringParameters Springs::of(double response, double dampingFraction, int delay)
{
    return SpringParameters::of(response, dampingFraction, delay);
}

} // namespace moxiwell
