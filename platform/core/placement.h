// Where windows open: a dialog whose template leaves its place open, centred
// over its owner (or the work area) and kept inside the work area; and a
// window that stands beside a dialog without hiding it. One rule for every
// backend; each supplies the rectangles it knows, frames included.
#pragma once

namespace sonvara::platform {

// Screen pixels; right and bottom lie just outside, as in a Windows RECT.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// The top-left corner of a `width` x `height` window centred over `over` and
// moved inside `workArea`; a window larger than the work area keeps its
// caption's corner at the work area's top-left. An empty work area (no
// screen known) leaves the centred place as it is.
ScreenPoint CentredInWorkArea(const ScreenRect& over, int width, int height, const ScreenRect& workArea);

// The top-left corner of a `width` x `height` window that stands `gap` away
// from `avoid` without overlapping it: right of it, left, below or above, on
// the first side with room for it between `avoid` and the work area's edge,
// level with `avoid`'s top (or left) and moved along that edge to stay on the
// work area. Where no side has room, on the side where the largest share of
// the window fits, moved to stay on the work area: it then overlaps `avoid`,
// which must stay above it. A window larger than the work area keeps its
// caption's corner on it. An empty work area leaves the window right of `avoid`.
ScreenPoint BesideInWorkArea(const ScreenRect& avoid, int width, int height, int gap, const ScreenRect& workArea);

}  // namespace sonvara::platform
