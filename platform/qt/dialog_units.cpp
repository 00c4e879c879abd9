#include "dialog_units.h"

#include <cstdint>
#include <cstdlib>

namespace sonvara::qt {

int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

BaseUnits BaseUnitsFromFont(int width52, int height)
{
    // The rounding of Windows' average character width.
    return {(width52 / 26 + 1) / 2, height};
}

PixelRect DialogUnitsToPixels(BaseUnits base, int x, int y, int cx, int cy)
{
    return {MulDiv(x, base.x, 4), MulDiv(y, base.y, 8), MulDiv(cx, base.x, 4), MulDiv(cy, base.y, 8)};
}

}  // namespace sonvara::qt
