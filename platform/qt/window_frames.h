// What the X11 window manager draws around the program's windows, read from
// the display as the manager tells it.
#pragma once

#include <QMargins>
#include <QRect>

#include <xcb/xcb.h>

#include <optional>

namespace sonvara::qt {

// Our connection to the X server, or null where the display is not X11's.
xcb_connection_t* DisplayConnection();

// The frames as the window manager tells them in _NET_FRAME_EXTENTS: only it
// knows, and only once it has framed the window or answered a request for the
// estimate. Every figure is in the display's pixels.
class WindowFrames {
public:
    WindowFrames();

    // False where no window manager tells the frames (or the display is not X11's).
    bool Told() const { return m_told; }
    // Asks for the frame that a window not shown yet will get.
    void RequestEstimate(xcb_window_t window) const;
    // Left, top, right and bottom; none until told.
    std::optional<QMargins> ExtentsOf(xcb_window_t window) const;
    // The window's own area on the screen as the server has it now.
    std::optional<QRect> ClientAreaOf(xcb_window_t window) const;

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_extents;
    bool m_told = false;
};

}  // namespace sonvara::qt
