// Dialog units to pixels, computed from the dialog font as Windows does.
#pragma once

namespace sonvara::qt {

// Windows' MulDiv: a * b / c in 64 bits, rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

struct BaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels (ascent + descent)
};

// `width52` is the pixel width of the 52 letters A-Z a-z in the dialog font.
BaseUnits BaseUnitsFromFont(int width52, int height);

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

PixelRect DialogUnitsToPixels(BaseUnits base, int x, int y, int cx, int cy);

}  // namespace sonvara::qt
