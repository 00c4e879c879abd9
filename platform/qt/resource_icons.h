// The program's icons, read from the resources embedded in it, behind HICON.
#pragma once

#include "winapi.h"

class QImage;

namespace sonvara::qt {

constexpr int kLargeIconSizePx = 32;
constexpr int kSmallIconSizePx = 16;

// The resource icon of `iconId`, loaded once; null when there is none.
HICON LoadIconImageFor(int iconId);
bool IsIcon(HICON icon);
// The icon's image of `size` pixels square, scaled when it has none; null for no icon.
QImage IconImage(HICON icon, int size);

}  // namespace sonvara::qt
