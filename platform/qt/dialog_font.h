// The dialog font: its face, chosen from what the machine has, and its size
// and base units as Windows computes them.
#pragma once

#include <QFont>

#include "dialog_units.h"
#include "resource_script.h"

namespace sonvara::qt {

// The dialog font for a display of `pixelRatio` device pixels per Qt pixel:
// the Windows-metric face when present and the display unscaled, else a
// common sans; sized as Windows sizes it at that display's dots per inch,
// with the base units it gives there.
struct ScaledDialogFont {
    QFont font;
    DialogScale scale;
};
ScaledDialogFont DialogFontAt(const res::DialogTemplate& dialogTemplate, double pixelRatio);

}  // namespace sonvara::qt
