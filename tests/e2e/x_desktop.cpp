/*
 * Drives and inspects an X display by running command-line tools and parsing the text they print.
 * Each query builds a command, runs it through CommandOutput and picks values out after a label or
 * separator; as error output is dropped, a window that has gone mostly shows up as missing text
 * and an empty result. The actions return nothing, so a caller confirms their effect with a query
 * such as ClientGeometry or IsViewable. Window ids go out in decimal and come back in decimal from
 * xdotool but in hexadecimal from xprop and xwininfo.
 */
#include "x_desktop.h"

#include "poll_until.h"
#include "shell_command.h"
#include "sound_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

namespace sonvara::e2e {
namespace {

using test_support::PollUntil;

// Collects each run of digits, with a minus sign only at its start: "1, 25, -3" gives 1, 25 and
// -3, and a lone minus is dropped.
std::vector<long> Numbers(const std::string& text)
{
    std::vector<long> numbers;
    std::string digits;
    // The added blank ends a number that stands last in the text; without it that number would be
    // lost.
    for (const char c : text + " ") {
        if ((c >= '0' && c <= '9') || (c == '-' && digits.empty())) {
            digits += c;
        } else if (!digits.empty()) {
            if (digits != "-") numbers.push_back(std::stol(digits));
            digits.clear();
        }
    }
    return numbers;
}

// xprop prints "NAME(CARDINAL) = 1, 2, 3, 4"; the numbers after the "=".
std::vector<long> CardinalProperty(const std::string& xpropArguments)
{
    const std::string output = CommandOutput("xprop " + xpropArguments);
    const auto equals = output.find('=');
    // For an unset property xprop prints a message without "=", which becomes an empty list.
    if (equals == std::string::npos) return {};
    return Numbers(output.substr(equals + 1));
}

// xdotool prints one decimal id per line; reading stops at the end or at the first text that is
// not a number.
std::vector<WindowId> WindowIds(const std::string& xdotoolOutput)
{
    std::istringstream lines(xdotoolOutput);
    std::vector<WindowId> windows;
    for (WindowId window = 0; lines >> window;) windows.push_back(window);
    return windows;
}

// xwininfo -tree prints "  Parent window id: 0x20000b (has no name)".
std::optional<WindowId> ParentOf(WindowId window)
{
    const std::string output = CommandOutput("xwininfo -tree -id " + std::to_string(window));
    constexpr const char* kLabel = "Parent window id:";
    const auto at = output.find(kLabel);
    if (at == std::string::npos) return std::nullopt;
    // Base 0 accepts the 0x prefix, and the conversion stops by itself at the blank after the id.
    return std::stoul(output.substr(at + std::strlen(kLabel)), nullptr, 0);
}

std::string DescribeWindow(WindowId window)
{
    const std::string id = std::to_string(window);
    return "--- window " + id + "\n" + CommandOutput("xwininfo -id " + id) + CommandOutput("xprop -id " + id);
}

}  // namespace

// With --all a window must match both the process and the title; xdotool otherwise accepts either
// one.
std::vector<WindowId> FindWindows(pid_t pid, const std::string& titleRegex)
{
    return WindowIds(CommandOutput("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " +
                                   Quoted(titleRegex)));
}

std::string DescribeWindowsOf(pid_t pid, const std::string& titleRegex)
{
    // Its errors too: a search that fails under load says so only on its error output.
    const std::string search =
        "xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " + Quoted(titleRegex);
    // The parentheses group the search with the echo, and the 2>&1 inside them takes effect before
    // the 2>/dev/null that CommandOutput appends, so the error text survives.
    std::string text = "$ " + search + "\n" + CommandOutput("(" + search + " 2>&1; echo \"exit status $?\")");
    // The check window lives as long as the window manager does.
    text += "--- window manager\n" + CommandOutput("xprop -root _NET_SUPPORTING_WM_CHECK _NET_ACTIVE_WINDOW");
    // Without a window manager the property is normally unset, and the loop adds nothing.
    for (const std::string& check : PropertyValues(DefaultRootWindowId(), "_NET_SUPPORTING_WM_CHECK"))
        text += DescribeWindow(std::stoul(check, nullptr, 0));
    // Two separate searches, neither limited to visible windows: one finds windows of the process
    // under another title, the other finds the title under another process. The check below keeps
    // a window found by both from being described twice.
    auto windows = WindowIds(CommandOutput("xdotool search --all --pid " + std::to_string(pid)));
    for (const WindowId titled : WindowIds(CommandOutput("xdotool search --name " + Quoted(titleRegex))))
        if (std::find(windows.begin(), windows.end(), titled) == windows.end()) windows.push_back(titled);
    for (const WindowId window : windows) {
        text += DescribeWindow(window);
        if (const auto parent = ParentOf(window)) text += "(its parent)\n" + DescribeWindow(*parent);
    }
    return text + "--- tree\n" + CommandOutput("xwininfo -root -tree");
}

std::optional<WindowId> WaitForWindow(pid_t pid, const std::string& titleRegex, std::chrono::milliseconds deadline)
{
    std::vector<WindowId> found;
    // The condition stores each search in `found`, so the ids that ended the wait are the ones
    // used below, with no second search that could differ.
    PollUntil([&] { return !(found = FindWindows(pid, titleRegex)).empty(); }, deadline);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// xwininfo, not xdotool: xdotool counts the frame's offset twice for a window
// that the window manager has reparented.
std::optional<Rect> ClientGeometry(WindowId window)
{
    std::istringstream lines(CommandOutput("xwininfo -id " + std::to_string(window)));
    const std::pair<const char*, int Rect::*> kFields[] = {
        {"Absolute upper-left X:", &Rect::x},
        {"Absolute upper-left Y:", &Rect::y},
        {"Width:", &Rect::width},
        {"Height:", &Rect::height},
    };
    Rect rect;
    std::size_t found = 0;
    for (std::string line; std::getline(lines, line);) {
        // The match is case sensitive and includes "Absolute", so xwininfo's "Border width:" and
        // "Relative upper-left X:" lines are passed over.
        for (const auto& [label, field] : kFields) {
            const auto at = line.find(label);
            if (at == std::string::npos) continue;
            rect.*field = std::atoi(line.c_str() + at + std::strlen(label));
            ++found;
        }
    }
    // All four fields must have been seen; a window closed meanwhile prints none of them, and a
    // default Rect would look like a real one.
    if (found != std::size(kFields)) return std::nullopt;
    return rect;
}

std::optional<Rect> FrameGeometry(WindowId window)
{
    auto rect = ClientGeometry(window);
    const auto extents = CardinalProperty("-id " + std::to_string(window) + " _NET_FRAME_EXTENTS");
    // A window without the property, as before the window manager has framed it, has no known
    // frame; that is not taken as a frame of zero width.
    if (!rect || extents.size() != 4) return std::nullopt;
    // The property's order is left, right, top, bottom. A 200 x 150 client at (100, 125) with
    // extents 1, 1, 24, 1 has a 202 x 175 frame at (99, 101).
    const auto left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
    const auto top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
    return Rect{rect->x - left, rect->y - top, rect->width + left + right, rect->height + top + bottom};
}

std::optional<Rect> WorkArea()
{
    const auto area = CardinalProperty("-root _NET_WORKAREA");
    // The property holds x, y, width and height for each virtual desktop in turn; only the first
    // desktop's four are used.
    if (area.size() < 4) return std::nullopt;
    return Rect{static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                static_cast<int>(area[3])};
}

// Typed on the keyboard into the activated window, not sent to the window: a
// sent release fails once the key has closed the window, the server keeps the
// key held, and its auto-repeat then reaches the next window that gets focus.
void PressKey(WindowId window, const std::string& key)
{
    // One xdotool run does both steps, and --sync holds the key back until the window is active,
    // so the key does not go to the window focused before.
    CommandOutput("xdotool windowactivate --sync " + std::to_string(window) + " key " + Quoted(key));
}

void PressKeyOnFocus(const std::string& key) { CommandOutput("xdotool key " + Quoted(key)); }

void Activate(WindowId window) { CommandOutput("xdotool windowactivate --sync " + std::to_string(window)); }

void MoveWindow(WindowId window, int x, int y)
{
    // The -e list is gravity, x, y, width, height: 0 keeps the window's own gravity and -1 leaves
    // a size unchanged. With -i the window is given by id, not by title.
    CommandOutput("wmctrl -i -r " + std::to_string(window) + " -e 0," + std::to_string(x) + "," + std::to_string(y) +
                  ",-1,-1");
}

void RequestClose(WindowId window) { CommandOutput("wmctrl -i -c " + std::to_string(window)); }

std::vector<std::string> PropertyValues(WindowId window, const std::string& property)
{
    const std::string output = CommandOutput("xprop -id " + std::to_string(window) + " " + property);
    // "NAME(ATOM) = A, B", or for windows "NAME(WINDOW): window id # 0x1, 0x2".
    auto start = output.find('=');
    // "=" is looked for first, as a value after it may itself contain "#".
    if (start == std::string::npos) start = output.find('#');
    std::vector<std::string> values;
    if (start == std::string::npos) return values;
    std::istringstream parts(output.substr(start + 1));
    for (std::string part; std::getline(parts, part, ',');) {
        const auto first = part.find_first_not_of(" \t\n");
        const auto last = part.find_last_not_of(" \t\n");
        // Trimming also removes the newline that ends xprop's output; a part of blanks alone is
        // skipped. The split knows nothing of quotes, so a string value with a comma comes back in
        // pieces.
        if (first != std::string::npos) values.push_back(part.substr(first, last - first + 1));
    }
    return values;
}

// xwininfo -root prints "xwininfo: Window id: 0x1d5 (the root window) ...".
WindowId DefaultRootWindowId()
{
    const std::string output = CommandOutput("xwininfo -root");
    const auto at = output.find("Window id:");
    if (at == std::string::npos) return 0;
    return std::stoul(output.substr(at + std::strlen("Window id:")), nullptr, 0);
}

std::vector<unsigned long> MotifHints(WindowId window)
{
    std::vector<unsigned long> hints;
    for (const std::string& value : PropertyValues(window, "_MOTIF_WM_HINTS"))
        hints.push_back(std::stoul(value, nullptr, 0));
    // Only the first three values are kept, and a shorter list counts as unset, so a non-empty
    // result can be indexed from 0 to 2.
    if (hints.size() < 3) return {};
    hints.resize(3);
    return hints;
}

// xprop prints "WM_TRANSIENT_FOR(WINDOW): window id # 0x400006".
std::optional<WindowId> TransientFor(WindowId window)
{
    const std::string output = CommandOutput("xprop -id " + std::to_string(window) + " WM_TRANSIENT_FOR");
    const auto hash = output.find('#');
    if (hash == std::string::npos) return std::nullopt;
    return std::stoul(output.substr(hash + 1), nullptr, 0);
}

// Needs both checks: a window manager may keep a minimised window mapped and mark it only with the
// hidden state. A window that no longer exists prints no map state and is not viewable.
bool IsViewable(WindowId window)
{
    const bool mapped = CommandOutput("xwininfo -id " + std::to_string(window)).find("IsViewable") != std::string::npos;
    const auto states = PropertyValues(window, "_NET_WM_STATE");
    const bool hidden = std::find(states.begin(), states.end(), "_NET_WM_STATE_HIDDEN") != states.end();
    return mapped && !hidden;
}

void Minimise(WindowId window) { CommandOutput("xdotool windowminimize --sync " + std::to_string(window)); }

void Restore(WindowId window) { CommandOutput("wmctrl -i -a " + std::to_string(window)); }

void ClickAt(int x, int y, int button)
{
    CommandOutput("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click " +
                  std::to_string(button));
}

void DragWithMouse(int fromX, int fromY, int toX, int toY)
{
    // At a hand's pace: the drag protocol's source and target answer each move
    // before the next, and the drop comes only once the target has said whether it takes it.
    constexpr int kSteps = 8;
    constexpr const char* kPauseS = "0.15";
    std::string command = "xdotool mousemove --sync " + std::to_string(fromX) + " " + std::to_string(fromY) +
                          " mousedown 1 sleep " + kPauseS;
    for (int step = 1; step <= kSteps; ++step) {
        // Multiplying before dividing spreads the rounding and lands the last step exactly on the
        // target: from 100 to 110 the stops are 101, 102, 103, 105, 106, 107, 108 and 110.
        const int x = fromX + (toX - fromX) * step / kSteps;
        const int y = fromY + (toY - fromY) * step / kSteps;
        command += " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep " + kPauseS;
    }
    // The whole drag is one xdotool command, with nine pauses that add up to 1.35 seconds.
    CommandOutput(command + " mouseup 1");
}

bool SaveScreenshot(const std::string& path, const std::optional<Rect>& crop)
{
    std::error_code ignored;
    // An older picture at this path must go first, or the size check at the end would report
    // success for a failed capture.
    std::filesystem::remove(path, ignored);
    std::string command = "import -window root";
    if (crop) {
        command += " -crop " + std::to_string(crop->width) + "x" + std::to_string(crop->height) + "+" +
                   std::to_string(crop->x) + "+" + std::to_string(crop->y) + " +repage";
    }
    CommandOutput(command + " " + Quoted(path));
    return FileBytes(path) > 0;
}

std::optional<GreyImage> ReadGreyImage(const std::string& path)
{
    std::istringstream size(CommandOutput("identify -format '%w %h' " + Quoted(path)));
    GreyImage image;
    if (!(size >> image.width >> image.height) || image.width <= 0 || image.height <= 0) return std::nullopt;
    // Read through its own pipe, because CommandOutput appends C strings and would lose bytes
    // after a black pixel's 0.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(
        popen(("convert " + Quoted(path) + " -colorspace Gray -depth 8 gray:- 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return std::nullopt;
    image.levels.resize(static_cast<std::size_t>(image.width) * image.height);
    // One byte per pixel is expected, so a shorter stream means the conversion failed and no
    // partly filled image is returned.
    if (std::fread(image.levels.data(), 1, image.levels.size(), pipe.get()) != image.levels.size()) return std::nullopt;
    return image;
}

void SetXResources(const std::string& resources)
{
    // Empty text removes the property altogether, so programs find it unset and not set to
    // nothing.
    if (resources.empty()) {
        CommandOutput("xprop -root -remove RESOURCE_MANAGER");
    } else {
        CommandOutput("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER " + Quoted(resources));
    }
}

}  // namespace sonvara::e2e
