// Where the framework puts a dialog whose template leaves its place open:
// centred over its owner (or the work area) and kept inside the work area.
// One rule for every backend; each supplies the rectangles it knows.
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

}  // namespace sonvara::platform
