// A dialog centred over its owner stays inside the work area, wherever the owner is.
#include "placement.h"

#include <gtest/gtest.h>

namespace {

using sonvara::platform::CentredInWorkArea;
using sonvara::platform::ScreenPoint;
using sonvara::platform::ScreenRect;

constexpr ScreenRect kWorkArea{0, 0, 800, 800};
constexpr int kWidth = 300;
constexpr int kHeight = 200;

struct PlacementCase {
    const char* name;
    ScreenRect over;
    ScreenRect workArea;
    int width;
    int height;
    ScreenPoint expected;
};

TEST(Placement, CentresOverTheOwnerInsideTheWorkArea)
{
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
        const ScreenPoint place = CentredInWorkArea(each.over, each.width, each.height, each.workArea);
        EXPECT_EQ(place.x, each.expected.x) << each.name;
        EXPECT_EQ(place.y, each.expected.y) << each.name;
    }
}

}  // namespace
