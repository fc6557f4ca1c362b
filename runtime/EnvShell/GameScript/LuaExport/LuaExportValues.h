#pragma once
// The value types' script members that the native structs (QoTypes.h) do not
// carry, as free functions the binding calls with the object first
// (Values.pkg). They bear the entries' script names: tolua++ names a null
// receiver's error after the function it calls. Header only, no state; any
// thread.

#include "QoTypes.h"

#include <cmath>
#include <cstdint>

// Distance from `self` to `other`, to the nearest integer with halves away
// from zero. The sum is formed in single precision from dx * dx as a float and
// dy * dy as an integer, as the scripts have always been answered: near a half
// the float rounding decides (0,0) to (1694,1166) is 2057, not 2056. The
// differences and products are taken in 64 bits, so far points do not
// overflow.
inline float Dist(const QoPoint* self, const QoPoint& other)
{
    const int64_t dx = static_cast<int64_t>(self->x) - other.x;
    const int64_t dy = static_cast<int64_t>(self->y) - other.y;
    const float sum = static_cast<float>(dx) * static_cast<float>(dx) + static_cast<float>(dy * dy);
    return std::round(std::sqrt(sum));
}

// Whether (x, y) lies in the rectangle, all four edges included. The binding
// has already truncated the script's numbers; an inverted rectangle holds
// nothing.
inline bool IsIn(const QoRect* self, int32_t x, int32_t y)
{
    return self->l <= x && x <= self->r && self->t <= y && y <= self->b;
}
