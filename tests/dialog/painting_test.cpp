// Painting the minimised window: the icon centred in the client area.
#include <gtest/gtest.h>

#include <QImage>

#include "mci_recorder.h"
#include "player_harness.h"
#include "qt_widgets.h"

namespace {

using namespace sonvara::test;

// Checks where the icon of a minimised player is drawn, first as arithmetic and then in pixels.
// Each row of the table gives a client rectangle, an icon size and the origin that
// CentredIconOrigin must return for them. The painting test relies on that same function to know
// where to look, so the table has to hold for its result to mean anything. A last test asks the
// window for its drag icon.
struct OriginCase {
    RECT client;
    int cxIcon;
    int cyIcon;
    int x;
    int y;
};

// Every row fits (extent - icon + 1) / 2 in C++ integer division, taken for each axis: 36 gives 5
// / 2 = 2, 37 gives 6 / 2 = 3, and an empty client gives -31 / 2 = -15.
TEST(CentredIconOrigin, CentresInSignedArithmeticTruncatingTowardZero)
{
    const OriginCase cases[] = {
        {{0, 0, 36, 36}, 32, 32, 2, 2},
        {{0, 0, 20, 20}, 32, 32, -5, -5},  // -11 / 2: toward zero, not -6
        {{0, 0, 30, 30}, 32, 32, 0, 0},    // -1 / 2
        {{0, 0, 37, 33}, 32, 32, 3, 1},    // odd sizes
        {{0, 0, 34, 35}, 32, 32, 1, 2},    // even and odd
        {{0, 0, 32, 32}, 32, 32, 0, 0},
        {{10, 20, 46, 56}, 32, 32, 2, 2},   // the rectangle's own origin does not count
        {{0, 0, 100, 40}, 32, 16, 34, 12},  // each axis with its own icon size
        {{0, 0, 0, 0}, 32, 32, -15, -15},
        {{0, 0, 1, 1}, 0, 0, 1, 1},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "client " << c.client.right - c.client.left << " x "
                                        << c.client.bottom - c.client.top << ", icon " << c.cxIcon << " x "
                                        << c.cyIcon);
        const IconOrigin origin = CentredIconOrigin(c.client, c.cxIcon, c.cyIcon);
        EXPECT_EQ(origin.x, c.x);
        EXPECT_EQ(origin.y, c.y);
    }
}

TEST(MinimisedPainting, DrawsTheIconAtTheCentreOfTheClientArea)
{
    Recorder().Reset();
    RunPlayer("", [](PlayerUnderTest& player) {
        QWidget* window = WidgetOf(player.m_hWnd);
        SendMessageA(player.m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        // The rest makes sense only for a minimised window, so the test stops here otherwise.
        ASSERT_TRUE(IsIconic(player.m_hWnd));

        // The dialog's own painting, without its controls over it.
        QImage painted(window->size(), QImage::Format_ARGB32);
        // Starts with alpha 0, so a spot that is never painted cannot match an opaque icon pixel.
        painted.fill(Qt::transparent);
        window->render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // A paint message outside of a paint event has no device to draw on.
        SendMessageA(player.m_hWnd, WM_PAINT, 0, 0);

        // Converted to the format of the painted image, so that pixels compare like for like.
        const QImage icon = QImage(":/sonvara/sonvara.ico").convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.width(), GetSystemMetrics(SM_CXICON));
        RECT client{};
        GetClientRect(player.m_hWnd, &client);
        const IconOrigin origin = CentredIconOrigin(client, icon.width(), icon.height());
        int opaque = 0;
        int matching = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb expected = icon.pixel(x, y);
                // Translucent pixels would blend with the background and differ from the icon, so
                // only fully opaque ones are compared.
                if (qAlpha(expected) == 255) {
                    ++opaque;
                    matching += painted.pixel(origin.x + x, origin.y + y) == expected ? 1 : 0;
                }
            }
        }
        // Without this an icon with no opaque pixel would pass as 0 of 0.
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(matching, opaque) << "the icon's pixels at the centred origin";

        SendMessageA(player.m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(IsIconic(player.m_hWnd));
    });
}

TEST(QueryDragIcon, AnswersTheApplicationIcon)
{
    Recorder().Reset();
    RunPlayer("", [](PlayerUnderTest& player) {
        const LRESULT icon = SendMessageA(player.m_hWnd, WM_QUERYDRAGICON, 0, 0);
        // Checked apart from the comparison below, which two null icons would also satisfy.
        EXPECT_NE(icon, 0);
        EXPECT_EQ(reinterpret_cast<HICON>(icon), player.m_hIcon);
    });
}

}  // namespace
