#include "placement.h"

#include <algorithm>
#include <array>

namespace sonvara::platform {
namespace {

// The start of a span of `length` from `start`, moved inside [low, high) when
// that is not empty; a span longer than the range starts at `low`.
int KeptInside(int start, int length, int low, int high)
{
    if (high <= low) {
        return start;
    }
    return std::max(low, std::min(start, high - length));
}

// The start of a span of `length` centred on [from, to) and kept inside [low, high).
int CentredInside(int from, int to, int length, int low, int high)
{
    return KeptInside(from + (to - from) / 2 - length / 2, length, low, high);
}

enum class Side { Right, Left, Below, Above };

constexpr std::array<Side, 4> kSidesInPreference{Side::Right, Side::Left, Side::Below, Side::Above};

// The pixels between `avoid`, `gap` away, and the work area's edge on `side`.
int RoomOn(Side side, const ScreenRect& avoid, int gap, const ScreenRect& workArea)
{
    switch (side) {
    case Side::Right: return workArea.right - (avoid.right + gap);
    case Side::Left: return avoid.left - gap - workArea.left;
    case Side::Below: return workArea.bottom - (avoid.bottom + gap);
    case Side::Above: return avoid.top - gap - workArea.top;
    }
    return 0;
}

// How far the window reaches out from `side`: its width beside, its height below or above.
int ReachFrom(Side side, int width, int height) { return side == Side::Right || side == Side::Left ? width : height; }

ScreenPoint NextTo(Side side, const ScreenRect& avoid, int width, int height, int gap)
{
    switch (side) {
    case Side::Right: return {avoid.right + gap, avoid.top};
    case Side::Left: return {avoid.left - gap - width, avoid.top};
    case Side::Below: return {avoid.left, avoid.bottom + gap};
    case Side::Above: return {avoid.left, avoid.top - gap - height};
    }
    return {};
}

// The first side in preference with room for the window, else the one where
// the largest share of its reach fits.
Side ChosenSide(const ScreenRect& avoid, int width, int height, int gap, const ScreenRect& workArea)
{
    for (const Side side : kSidesInPreference) {
        if (RoomOn(side, avoid, gap, workArea) >= ReachFrom(side, width, height)) {
            return side;
        }
    }
    // room / reach compared without dividing; a window that reaches nowhere has room anywhere.
    const auto fitsBetter = [&](Side a, Side b) {
        return static_cast<long long>(RoomOn(a, avoid, gap, workArea)) * ReachFrom(b, width, height) >
               static_cast<long long>(RoomOn(b, avoid, gap, workArea)) * ReachFrom(a, width, height);
    };
    Side best = kSidesInPreference.front();
    for (const Side side : kSidesInPreference) {
        if (fitsBetter(side, best)) {
            best = side;
        }
    }
    return best;
}

}  // namespace

ScreenPoint CentredInWorkArea(const ScreenRect& over, int width, int height, const ScreenRect& workArea)
{
    return {CentredInside(over.left, over.right, width, workArea.left, workArea.right),
            CentredInside(over.top, over.bottom, height, workArea.top, workArea.bottom)};
}

ScreenPoint BesideInWorkArea(const ScreenRect& avoid, int width, int height, int gap, const ScreenRect& workArea)
{
    if (workArea.right <= workArea.left || workArea.bottom <= workArea.top) {
        return NextTo(Side::Right, avoid, width, height, gap);
    }
    const ScreenPoint next = NextTo(ChosenSide(avoid, width, height, gap, workArea), avoid, width, height, gap);
    return {KeptInside(next.x, width, workArea.left, workArea.right),
            KeptInside(next.y, height, workArea.top, workArea.bottom)};
}

}  // namespace sonvara::platform
