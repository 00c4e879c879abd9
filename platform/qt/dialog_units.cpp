/*
 * Converts dialog units and font sizes to device pixels in integer arithmetic, then to Qt's pixels
 * on scaled displays. Measured text becomes base units, MulDiv scales a template rectangle by
 * them, and the display's ratio is divided out last. Nothing here holds state.
 */
#include "dialog_units.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace sonvara::qt {

int MulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Rounding works on magnitudes and the sign is put back afterwards: -5 * 1 / 2 gives (5 + 1) /
    // 2 = 3, so -3.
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

int DotsPerInchAt(double pixelRatio)
{
    return pixelRatio > 0 ? static_cast<int>(std::lround(kBaseDotsPerInch * pixelRatio)) : kBaseDotsPerInch;
}

int FontEmPixels(int points, int dotsPerInch)
{
    constexpr int kPointsPerInch = 72;
    // 8 points give 11 pixels at 96 dots per inch (10.67 rounded) and 16 at 144.
    return std::max(1, MulDiv(points, dotsPerInch, kPointsPerInch));
}

namespace {
// What a division by 1.5 or 1.25 leaves below a whole number is not a pixel.
constexpr double kSlack = 1e-9;
}  // namespace

PixelRect DialogUnitsToLogicalPixels(const DialogScale& scale, int x, int y, int cx, int cy)
{
    const PixelRect device = DialogUnitsToPixels(scale.deviceBase, x, y, cx, cy);
    const double ratio = scale.pixelRatio > 0 ? scale.pixelRatio : 1.0;
    // Outward: the control covers every device pixel of its template rectangle.
    const auto down = [ratio](int devicePixels) { return static_cast<int>(std::floor(devicePixels / ratio + kSlack)); };
    const auto up = [ratio](int devicePixels) { return static_cast<int>(std::ceil(devicePixels / ratio - kSlack)); };
    const int left = down(device.x);
    const int top = down(device.y);
    // Sizes come from the rounded edges, not from the rounded width. At ratio 1.5, x 10 and width
    // 12 give edges 6 and 15, so 9; 12 / 1.5 = 8 would stop short.
    return {left, top, up(device.x + device.width) - left, up(device.y + device.height) - top};
}

}  // namespace sonvara::qt
