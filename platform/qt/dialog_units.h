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

// Windows lays dialogs out at 96 dots per inch times the display's scale:
// 144 at 1.5, 192 at 2.
constexpr int kBaseDotsPerInch = 96;
int DotsPerInchAt(double pixelRatio);
// The font's character height (em) in device pixels, as Windows sizes a
// dialog font of `points` at `dotsPerInch`.
int FontEmPixels(int points, int dotsPerInch);

// A dialog's layout on a display of `pixelRatio` device pixels per Qt
// pixel: base units measured in device pixels, as Windows measures them at
// that display's dots per inch.
struct DialogScale {
    BaseUnits deviceBase;
    double pixelRatio = 1.0;
};

// The template rectangle in Qt's (logical) pixels: laid out in device pixels,
// then divided by the ratio, edges rounded so that neighbours stay neighbours.
PixelRect DialogUnitsToLogicalPixels(const DialogScale& scale, int x, int y, int cx, int cy);

}  // namespace sonvara::qt
