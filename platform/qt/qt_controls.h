// The template's control classes over Qt widgets.
#pragma once

#include <memory>

#include "dialog_units.h"
#include "window.h"

namespace sonvara::qt {

// The low four bits of a button style are its kind.
constexpr std::uint32_t kButtonKindMask = 0x0F;

// The control for one template entry, a child of `parent` at its pixel
// rectangle; null for a class this backend does not build.
std::unique_ptr<ControlWindow> CreateControlWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                   QWidget* parent, const DialogScale& scale);

// The controls of each class the templates use.
std::unique_ptr<ControlWindow> CreateButtonWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                  QWidget* parent);
std::unique_ptr<ControlWindow> CreateLabelWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                 QWidget* parent);
std::unique_ptr<ControlWindow> CreateTrackbarWindow(DialogWindow& dialog, const res::ControlTemplate& control,
                                                    QWidget* parent);

// Whether a static control of `style` shows an icon, at the icon's size.
bool StaticTakesIconSize(std::uint32_t style);

// The text a static control shows: "&" marks an access key and "&&" is a
// literal ampersand, unless SS_NOPREFIX.
std::string StaticDisplayText(const std::string& text, bool noPrefix);

}  // namespace sonvara::qt
