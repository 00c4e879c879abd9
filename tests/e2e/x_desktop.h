// The X display the tests run on, seen and driven as a user would, through
// xdotool, wmctrl, xprop and ImageMagick's import.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::e2e {

using WindowId = unsigned long;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// Visible windows of process `pid` whose title matches the regular expression.
std::vector<WindowId> FindWindows(pid_t pid, const std::string& titleRegex);
std::optional<WindowId> WaitForWindow(pid_t pid, const std::string& titleRegex, std::chrono::milliseconds deadline);
// For a window that FindWindows did not find: the window manager, the whole
// window tree, and every window of `pid` or with such a title, hidden or not,
// with its properties and those of the frame it was put in.
std::string DescribeWindowsOf(pid_t pid, const std::string& titleRegex);

// The client area in screen coordinates, and the same grown by the window
// manager's frame (its title bar and borders).
std::optional<Rect> ClientGeometry(WindowId window);
std::optional<Rect> FrameGeometry(WindowId window);
// The part of the screen that windows are placed in.
std::optional<Rect> WorkArea();

void PressKey(WindowId window, const std::string& key);
// Typed into whatever has the keyboard now, such as a menu that has just opened.
void PressKeyOnFocus(const std::string& key);
void Activate(WindowId window);
// Moves the window's frame as a user dragging it would, to `x`, `y` of the screen.
void MoveWindow(WindowId window, int x, int y);
// What the caption's close button does: the window manager asks the client to close.
void RequestClose(WindowId window);

// A window's property as xprop reads it: its values split at commas, blanks
// trimmed (atoms by name, numbers and windows as written); empty when unset.
std::vector<std::string> PropertyValues(WindowId window, const std::string& property);
// The root window, for PropertyValues of the desktop's own properties.
WindowId DefaultRootWindowId();
// The flags, functions and decorations of the Motif hints; empty when unset.
std::vector<unsigned long> MotifHints(WindowId window);
std::optional<WindowId> TransientFor(WindowId window);
// Mapped and not minimised: the user can see it (unless another window covers it).
bool IsViewable(WindowId window);

// What the minimise button and the task list's entry do.
void Minimise(WindowId window);
void Restore(WindowId window);
void ClickAt(int x, int y, int button);
// Presses the left button at the first point, moves to the second and lets go there.
void DragWithMouse(int fromX, int fromY, int toX, int toY);

bool SaveScreenshot(const std::string& path, const std::optional<Rect>& crop = std::nullopt);

// An image's grey levels, 0 black to 255 white, row by row.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> levels;
    int At(int x, int y) const { return levels[static_cast<std::size_t>(y) * width + x]; }
};
std::optional<GreyImage> ReadGreyImage(const std::string& path);

// The X resources of the display (what xrdb sets), read by programs at their start.
void SetXResources(const std::string& resources);

}  // namespace sonvara::e2e
