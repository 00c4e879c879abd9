/*
 * Maps keys to trackbar codes and codes to positions, keeping no state: a key's code goes with the
 * range and step sizes into the target computation, which holds the result inside the range.
 */
#include "trackbar.h"

#include "winapi.h"

#include <Qt>

#include <algorithm>
#include <cstdint>

namespace sonvara::qt {

std::optional<int> TrackbarCodeForKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Up: return TB_LINEUP;
    case Qt::Key_Right:
    case Qt::Key_Down: return TB_LINEDOWN;
    case Qt::Key_PageUp: return TB_PAGEUP;
    case Qt::Key_PageDown: return TB_PAGEDOWN;
    case Qt::Key_Home: return TB_TOP;
    case Qt::Key_End: return TB_BOTTOM;
    default: return std::nullopt;
    }
}

int TrackbarTargetPosition(int code, int position, int minimum, int maximum, int lineSize, int pageSize)
{
    // 64 bits wide, so that a step from near the end of int cannot overflow before the clamp.
    std::int64_t target = position;
    switch (code) {
    case TB_LINEUP: target -= lineSize; break;
    case TB_LINEDOWN: target += lineSize; break;
    case TB_PAGEUP: target -= pageSize; break;
    case TB_PAGEDOWN: target += pageSize; break;
    case TB_TOP: target = minimum; break;
    case TB_BOTTOM: target = maximum; break;
    default: break;
    }
    // From 95 in 0 to 100, a page of 20 gives 115, cut to 100. A maximum below the minimum yields
    // the minimum, as clamp needs ordered bounds.
    return static_cast<int>(std::clamp<std::int64_t>(target, minimum, std::max(minimum, maximum)));
}

int DefaultTrackbarPageSize(int minimum, int maximum)
{
    // Widened before subtracting, since the two ends can lie further apart than an int holds; 0 to
    // 3 gives 0, raised to 1.
    const std::int64_t fifth = (static_cast<std::int64_t>(maximum) - minimum) / 5;
    return static_cast<int>(std::clamp<std::int64_t>(fifth, 1, INT32_MAX));
}

}  // namespace sonvara::qt
