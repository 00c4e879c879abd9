#include "placement.h"

#include <algorithm>

namespace sonvara::platform {
namespace {

// The start of a span of `length` centred on [from, to) and kept inside [low, high)
// when that is not empty.
int CentredInside(int from, int to, int length, int low, int high)
{
    const int centred = from + (to - from) / 2 - length / 2;
    if (high <= low) {
        return centred;
    }
    return std::max(low, std::min(centred, high - length));
}

}  // namespace

ScreenPoint CentredInWorkArea(const ScreenRect& over, int width, int height, const ScreenRect& workArea)
{
    return {CentredInside(over.left, over.right, width, workArea.left, workArea.right),
            CentredInside(over.top, over.bottom, height, workArea.top, workArea.bottom)};
}

}  // namespace sonvara::platform
