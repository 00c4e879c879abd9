// A dialog centred over its owner stays inside the work area, wherever the
// owner is; a video's window stands beside the dialog without hiding it.
#include "placement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sonvara::platform::BesideInWorkArea;
using sonvara::platform::CentredInWorkArea;
using sonvara::platform::ScreenPoint;
using sonvara::platform::ScreenRect;

// Rectangles are written left, top, right, bottom, so this one is 800 wide and 800 high; on a
// second screen the right edge is not the width.
constexpr ScreenRect kWorkArea{0, 0, 800, 800};
constexpr int kWidth = 300;
constexpr int kHeight = 200;

// `over` is what the dialog is centred on, which may lie partly outside `workArea`; `expected` is
// the dialog's top left corner.
struct PlacementCase {
    const char* name;
    ScreenRect over;
    ScreenRect workArea;
    int width;
    int height;
    ScreenPoint expected;
};

// The expected corner is the middle of `over` less half the dialog's size, then moved onto the
// work area. For the owner at the bottom right the middle is (850, 800), which gives (700, 700),
// and the limits 800 - 300 and 800 - 200 pull it back to (500, 600).
TEST(Placement, CentresOverTheOwnerInsideTheWorkArea)
{
    // The last row has an empty work area and expects the plain centred corner, (-100, -50): with
    // no area known nothing is moved, whereas the same owner in the row for the top left corner
    // ends at (0, 0).
    const PlacementCase cases[] = {
        {"OwnerInTheMiddle", {200, 250, 600, 550}, kWorkArea, kWidth, kHeight, {250, 300}},
        {"WorkAreaItself", kWorkArea, kWorkArea, kWidth, kHeight, {250, 300}},
        {"OwnerAtTopLeftCorner", {-100, -50, 200, 150}, kWorkArea, kWidth, kHeight, {0, 0}},
        {"OwnerAtTopRightCorner", {700, -50, 1000, 150}, kWorkArea, kWidth, kHeight, {500, 0}},
        {"OwnerAtBottomLeftCorner", {-100, 700, 200, 900}, kWorkArea, kWidth, kHeight, {0, 600}},
        {"OwnerAtBottomRightCorner", {700, 700, 1000, 900}, kWorkArea, kWidth, kHeight, {500, 600}},
        {"OwnerSmallerThanTheDialogAtTheCorner", {0, 0, 100, 60}, kWorkArea, kWidth, kHeight, {0, 0}},
        {"OwnerLargerThanTheScreen", {-500, -300, 1300, 1300}, kWorkArea, kWidth, kHeight, {250, 400}},
        {"WorkAreaBelowAPanel", {-100, -50, 200, 150}, {0, 30, 800, 800}, kWidth, kHeight, {0, 30}},
        {"WorkAreaOnASecondScreen", {700, 700, 1000, 900}, {800, 0, 1600, 800}, kWidth, kHeight, {800, 600}},
        // The caption's corner stays reachable when nothing else can.
        {"DialogLargerThanTheWorkArea", {200, 250, 600, 550}, kWorkArea, 900, 1000, {0, 0}},
        {"NoWorkAreaKnown", {-100, -50, 200, 150}, {}, kWidth, kHeight, {-100, -50}},
    };
    for (const PlacementCase& each : cases) {
        // The owner's rectangle and the area are passed apart, so one size can be checked against
        // either.
        const ScreenPoint place = CentredInWorkArea(each.over, each.width, each.height, each.workArea);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name
        // tells which row failed.
        EXPECT_EQ(place.x, each.expected.x) << each.name;
        EXPECT_EQ(place.y, each.expected.y) << each.name;
    }
}

// Beside the dialog

// The frames of a window manager's decorations: the player's dialog (223 x 110
// with its caption and borders) and the frame it adds around a video's picture.
constexpr int kDialogFrameWidth = 223;
constexpr int kDialogFrameHeight = 110;
// These are totals of both sides: a 640 x 360 picture becomes a 642 x 385 frame, the size that is
// placed.
constexpr int kVideoFrameExtraWidth = 2;
constexpr int kVideoFrameExtraHeight = 25;
// The space left between the two frames: a dialog whose right edge is at 623 puts the video's left
// edge at 631.
constexpr int kGap = 8;

// Both screens start at (0, 0), so their right and bottom values are also their width and height;
// the test of sizes below depends on this.
constexpr ScreenRect k1024x768{0, 0, 1024, 768};
constexpr ScreenRect k1920x1080{0, 0, 1920, 1080};

// The corner positions put the dialog's frame flush with two edges of the work area, which leaves
// room on fewer sides.
enum class DialogAt { Centred, TopLeft, TopRight, BottomLeft, BottomRight };

// Works out the dialog's rectangle for a position. Top left is what remains when neither flag is
// set. Centred on 1024 x 768 the corner is (801 / 2, 658 / 2) = (400, 329), the odd pixel being
// dropped, and the opposite corner is (623, 439).
ScreenRect DialogFrame(DialogAt at, const ScreenRect& area)
{
    const bool right = at == DialogAt::TopRight || at == DialogAt::BottomRight;
    const bool bottom = at == DialogAt::BottomLeft || at == DialogAt::BottomRight;
    int left = right ? area.right - kDialogFrameWidth : area.left;
    int top = bottom ? area.bottom - kDialogFrameHeight : area.top;
    // Replaces both coordinates, since for this position the two flags are false and the values
    // above are those of the top left corner.
    if (at == DialogAt::Centred) {
        left = area.left + (area.right - area.left - kDialogFrameWidth) / 2;
        top = area.top + (area.bottom - area.top - kDialogFrameHeight) / 2;
    }
    return {left, top, left + kDialogFrameWidth, top + kDialogFrameHeight};
}

const char* NameOf(DialogAt at)
{
    // With no default case, compilers can warn when a new position lacks a name; the return after
    // the switch serves only values outside the list.
    switch (at) {
    case DialogAt::Centred: return "centred";
    case DialogAt::TopLeft: return "top left";
    case DialogAt::TopRight: return "top right";
    case DialogAt::BottomLeft: return "bottom left";
    case DialogAt::BottomRight: return "bottom right";
    }
    return "";
}

// Right and bottom edges are exclusive: frames that merely touch, such as one ending at 400 and
// one starting there, do not overlap.
bool Overlap(const ScreenRect& a, const ScreenRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges count as inside, since a window moved onto the work area often ends flush with its
// border.
bool Inside(const ScreenRect& inner, const ScreenRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// `videoWidth` and `videoHeight` are the picture's size without its frame, while `expected` is the
// frame's top left corner.
struct BesideCase {
    ScreenRect workArea;
    DialogAt dialog;
    int videoWidth;
    int videoHeight;
    ScreenPoint expected;
    bool clear;  // some side has room: the frames do not overlap
};

// Right, left, below, above: the first side with room; where none has room,
// the side where most of the window fits, moved onto the work area.
TEST(Placement, AVideoStandsBesideTheDialogOnTheFirstSideWithRoom)
{
    // The dialog centred on 1024 x 768 shows both outcomes. A 322 wide frame at 631 ends at 953
    // and fits on the right. A 642 wide one fits on no side: below it would start at (400, 447),
    // and is moved back to (1024 - 642, 768 - 385) = (382, 383). At the bottom left, the side is
    // the right but the height is limited too: a 115 high frame starts at 768 - 115 = 653, not at
    // the dialog's 658.
    const BesideCase cases[] = {
        {k1024x768, DialogAt::Centred, 160, 90, {631, 329}, true},         // Right
        {k1024x768, DialogAt::Centred, 320, 180, {631, 329}, true},        // Right
        {k1024x768, DialogAt::Centred, 640, 360, {382, 383}, false},       // Below, overlapping
        {k1024x768, DialogAt::Centred, 1280, 720, {0, 23}, false},         // Below, overlapping
        {k1024x768, DialogAt::Centred, 1920, 1080, {0, 0}, false},         // Below, overlapping
        {k1024x768, DialogAt::TopLeft, 160, 90, {231, 0}, true},           // Right
        {k1024x768, DialogAt::TopLeft, 320, 180, {231, 0}, true},          // Right
        {k1024x768, DialogAt::TopLeft, 640, 360, {231, 0}, true},          // Right
        {k1024x768, DialogAt::TopLeft, 1280, 720, {0, 23}, false},         // Below, overlapping
        {k1024x768, DialogAt::TopLeft, 1920, 1080, {0, 0}, false},         // Below, overlapping
        {k1024x768, DialogAt::TopRight, 160, 90, {631, 0}, true},          // Left
        {k1024x768, DialogAt::TopRight, 320, 180, {471, 0}, true},         // Left
        {k1024x768, DialogAt::TopRight, 640, 360, {151, 0}, true},         // Left
        {k1024x768, DialogAt::TopRight, 1280, 720, {0, 23}, false},        // Below, overlapping
        {k1024x768, DialogAt::TopRight, 1920, 1080, {0, 0}, false},        // Below, overlapping
        {k1024x768, DialogAt::BottomLeft, 160, 90, {231, 653}, true},      // Right
        {k1024x768, DialogAt::BottomLeft, 320, 180, {231, 563}, true},     // Right
        {k1024x768, DialogAt::BottomLeft, 640, 360, {231, 383}, true},     // Right
        {k1024x768, DialogAt::BottomLeft, 1280, 720, {0, 0}, false},       // Above, overlapping
        {k1024x768, DialogAt::BottomLeft, 1920, 1080, {0, 0}, false},      // Above, overlapping
        {k1024x768, DialogAt::BottomRight, 160, 90, {631, 653}, true},     // Left
        {k1024x768, DialogAt::BottomRight, 320, 180, {471, 563}, true},    // Left
        {k1024x768, DialogAt::BottomRight, 640, 360, {151, 383}, true},    // Left
        {k1024x768, DialogAt::BottomRight, 1280, 720, {0, 0}, false},      // Above, overlapping
        {k1024x768, DialogAt::BottomRight, 1920, 1080, {0, 0}, false},     // Above, overlapping
        {k1920x1080, DialogAt::Centred, 160, 90, {1079, 485}, true},       // Right
        {k1920x1080, DialogAt::Centred, 320, 180, {1079, 485}, true},      // Right
        {k1920x1080, DialogAt::Centred, 640, 360, {1079, 485}, true},      // Right
        {k1920x1080, DialogAt::Centred, 1280, 720, {638, 335}, false},     // Right, overlapping
        {k1920x1080, DialogAt::Centred, 1920, 1080, {0, 0}, false},        // Right, overlapping
        {k1920x1080, DialogAt::TopLeft, 160, 90, {231, 0}, true},          // Right
        {k1920x1080, DialogAt::TopLeft, 320, 180, {231, 0}, true},         // Right
        {k1920x1080, DialogAt::TopLeft, 640, 360, {231, 0}, true},         // Right
        {k1920x1080, DialogAt::TopLeft, 1280, 720, {231, 0}, true},        // Right
        {k1920x1080, DialogAt::TopLeft, 1920, 1080, {0, 0}, false},        // Right, overlapping
        {k1920x1080, DialogAt::TopRight, 160, 90, {1527, 0}, true},        // Left
        {k1920x1080, DialogAt::TopRight, 320, 180, {1367, 0}, true},       // Left
        {k1920x1080, DialogAt::TopRight, 640, 360, {1047, 0}, true},       // Left
        {k1920x1080, DialogAt::TopRight, 1280, 720, {407, 0}, true},       // Left
        {k1920x1080, DialogAt::TopRight, 1920, 1080, {0, 0}, false},       // Left, overlapping
        {k1920x1080, DialogAt::BottomLeft, 160, 90, {231, 965}, true},     // Right
        {k1920x1080, DialogAt::BottomLeft, 320, 180, {231, 875}, true},    // Right
        {k1920x1080, DialogAt::BottomLeft, 640, 360, {231, 695}, true},    // Right
        {k1920x1080, DialogAt::BottomLeft, 1280, 720, {231, 335}, true},   // Right
        {k1920x1080, DialogAt::BottomLeft, 1920, 1080, {0, 0}, false},     // Right, overlapping
        {k1920x1080, DialogAt::BottomRight, 160, 90, {1527, 965}, true},   // Left
        {k1920x1080, DialogAt::BottomRight, 320, 180, {1367, 875}, true},  // Left
        {k1920x1080, DialogAt::BottomRight, 640, 360, {1047, 695}, true},  // Left
        {k1920x1080, DialogAt::BottomRight, 1280, 720, {407, 335}, true},  // Left
        {k1920x1080, DialogAt::BottomRight, 1920, 1080, {0, 0}, false},    // Left, overlapping
    };
    for (const BesideCase& each : cases) {
        // The dialog is computed from the row's own work area, so a position stands for different
        // coordinates on the two screens.
        const ScreenRect dialog = DialogFrame(each.dialog, each.workArea);
        const int width = each.videoWidth + kVideoFrameExtraWidth;
        const int height = each.videoHeight + kVideoFrameExtraHeight;
        const std::string name = std::to_string(each.videoWidth) + " wide on " + std::to_string(each.workArea.right) +
                                 "x" + std::to_string(each.workArea.bottom) + ", dialog " + NameOf(each.dialog);
        const ScreenPoint place = BesideInWorkArea(dialog, width, height, kGap, each.workArea);
        EXPECT_EQ(place.x, each.expected.x) << name;
        EXPECT_EQ(place.y, each.expected.y) << name;
        // Rebuilds the video's frame from the returned corner, so the checks below hold for the
        // actual placement and not for the table's numbers.
        const ScreenRect video{place.x, place.y, place.x + width, place.y + height};
        // Checked in both directions: a row marked clear must not overlap, and one marked
        // otherwise must, which catches a wrong mark in the table.
        EXPECT_EQ(Overlap(video, dialog), !each.clear) << name;
        // A frame larger than the work area cannot lie inside it; 1920 x 1080 is skipped on its
        // own screen too, as its frame is 1922 x 1105.
        if (width <= each.workArea.right && height <= each.workArea.bottom) {
            EXPECT_TRUE(Inside(video, each.workArea)) << name;
        }
    }
}

// Unlike the table above, these rows give the dialog's rectangle outright and the video's size
// with its frame already added, so dialogs partly off the screen can be described.
struct BesideEdgeCase {
    const char* name;
    ScreenRect workArea;
    ScreenRect dialog;
    int width;
    int height;
    ScreenPoint expected;
};

// Covers sides and areas that the table above does not: room only below or only above, and work
// areas that do not start at (0, 0).
TEST(Placement, AVideoBesideTheDialogAtTheEdgesOfTheWorkArea)
{
    // With the dialog partly off the bottom, right and left are too narrow for 642, so the video
    // goes above: 700 - 8 - 385 = 307, and x moves from 400 to 1024 - 642 = 382. On the second
    // screen it goes left, to 2721 - 8 - 322 = 2391, still past that screen's left edge at 1920.
    // With no work area known the right side is used unchecked.
    const BesideEdgeCase cases[] = {
        // The display where a 640 x 360 video once opened half under the dialog.
        {"CentredOn1280x1024GoesBelow", {0, 0, 1280, 1024}, {528, 457, 751, 567}, 642, 385, {528, 575}},
        {"WorkAreaBelowAPanel", {0, 30, 1024, 768}, {0, 30, 223, 140}, 162, 115, {231, 30}},
        {"DialogPartlyOffTheLeftEdge", k1024x768, {-100, 300, 123, 410}, 642, 385, {131, 300}},
        {"DialogPartlyOffTheBottomEdge", k1024x768, {400, 700, 623, 810}, 642, 385, {382, 307}},
        {"WorkAreaOnASecondScreen", {1920, 0, 2944, 768}, {2721, 0, 2944, 110}, 322, 205, {2391, 0}},
        {"NoWorkAreaKnown", {}, {400, 329, 623, 439}, 642, 385, {631, 329}},
    };
    for (const BesideEdgeCase& each : cases) {
        // The sizes go in as they stand; adding the frame's extra here would count it twice.
        const ScreenPoint place = BesideInWorkArea(each.dialog, each.width, each.height, kGap, each.workArea);
        EXPECT_EQ(place.x, each.expected.x) << each.name;
        EXPECT_EQ(place.y, each.expected.y) << each.name;
    }
}

}  // namespace
