/*
 * Asks the X server, over Qt's own xcb connection, how wide a frame the window manager draws and
 * where a window's inside lies. The constructor settles once whether the manager lists
 * _NET_FRAME_EXTENTS as supported; without that, RequestEstimate sends nothing and ExtentsOf gives
 * nothing. ClientAreaOf does not depend on that answer, only on a live connection. Each query
 * blocks until its reply comes, and the reply is the caller's to free.
 */
#include "window_frames.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sonvara::qt {
namespace {

constexpr xcb_atom_t kNoAtom = XCB_ATOM_NONE;
constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name)
{
    // The 0 has the server create an atom it does not know yet, so kNoAtom means the request
    // failed, not that the name is new.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : kNoAtom;
    std::free(reply);
    return atom;
}

xcb_window_t RootOf(xcb_connection_t* connection)
{
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : kNoWindow;
}

// The 32-bit values of a window's CARDINAL or ATOM property.
std::vector<std::uint32_t> CardinalsOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                       xcb_atom_t type)
{
    // Counted in 32-bit units, so up to 4096 bytes are read; a longer list is cut there.
    constexpr std::uint32_t kMaxValues = 1024;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, kMaxValues), nullptr);
    std::vector<std::uint32_t> values;
    // A property the window does not have comes back with format 0 and leaves the list empty.
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 16 bytes give 4 values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

}  // namespace

xcb_connection_t* DisplayConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Each initialiser relies on the one before, so the members must stay declared in this order.
WindowFrames::WindowFrames()
    : m_connection(DisplayConnection()),
      m_root(m_connection != nullptr ? RootOf(m_connection) : kNoWindow),
      m_extents(m_root != kNoWindow ? AtomNamed(m_connection, "_NET_FRAME_EXTENTS") : kNoAtom)
{
    if (m_extents == kNoAtom) {
        return;
    }
    const std::vector<std::uint32_t> supported =
        CardinalsOf(m_connection, m_root, AtomNamed(m_connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    m_told = std::find(supported.begin(), supported.end(), m_extents) != supported.end();
}

void WindowFrames::RequestEstimate(xcb_window_t window) const
{
    if (!m_told) {
        return;
    }
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = AtomNamed(m_connection, "_NET_REQUEST_FRAME_EXTENTS");
    // Sent to the root with the substructure masks, as that is where the window manager listens;
    // the window itself is named only inside the event.
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    // No reply is awaited here, so without the flush the request could stay in the output buffer.
    xcb_flush(m_connection);
}

std::optional<QMargins> WindowFrames::ExtentsOf(xcb_window_t window) const
{
    if (!m_told) {
        return std::nullopt;
    }
    const std::vector<std::uint32_t> values = CardinalsOf(m_connection, window, m_extents, XCB_ATOM_CARDINAL);
    // Values 4, 4, 30, 5 become left 4, top 30, right 4, bottom 5.
    if (values.size() != 4) {
        return std::nullopt;
    }
    // _NET_FRAME_EXTENTS lists left, right, top, bottom.
    return QMargins(static_cast<int>(values[0]), static_cast<int>(values[2]), static_cast<int>(values[1]),
                    static_cast<int>(values[3]));
}

std::optional<QRect> WindowFrames::ClientAreaOf(xcb_window_t window) const
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    // Geometry gives a position relative to the parent, which may be the manager's frame, so the
    // window's corner 0, 0 is translated to the root instead.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
    std::optional<QRect> area;
    if (geometry != nullptr && origin != nullptr) {
        area = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    std::free(geometry);
    std::free(origin);
    return area;
}

}  // namespace sonvara::qt
