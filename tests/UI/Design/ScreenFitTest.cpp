// Windows fitted to the free area of a screen: sizes between the minimum and what there is room
// for, and frames moved within the area.
#include <UI/Design/ScreenFit.h>

#include <gtest/gtest.h>

namespace {

// Each side is the preferred size capped by the room left after a margin on both edges, then
// raised to the minimum. At 960x540 with 8: 960 - 16 = 944 keeps 860 and 540 - 16 = 524 is used.
// At 640x360: 624 and 344 both fall short and give 720x400.
TEST(ScreenFitTest, SizesShrinkToTheRoomAndNoFurtherThanTheMinimum) {
    struct Case {
        const char* name;
        QRect available;
        int margin;
        QSize expected;
    };
    const QSize preferred(860, 560);
    const QSize minimum(720, 400);
    // The top panel shrinks the height to 513 - 16 = 497; 800x500 gives 784x484, which is still
    // above the minimum.
    const Case cases[] = {
        {"room to spare", QRect(0, 0, 1920, 1080), 8, QSize(860, 560)},
        {"exactly the room with the margins", QRect(0, 0, 876, 576), 8, QSize(860, 560)},
        {"a 1080p laptop at twice the scale", QRect(0, 0, 960, 540), 8, QSize(860, 524)},
        {"a panel at the top takes its share", QRect(0, 27, 960, 513), 8, QSize(860, 497)},
        {"narrow and low", QRect(0, 0, 800, 500), 8, QSize(784, 484)},
        {"without a margin", QRect(0, 0, 960, 540), 0, QSize(860, 540)},
        {"smaller than the minimum", QRect(0, 0, 640, 360), 8, QSize(720, 400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::fit(preferred, minimum, c.available, c.margin), c.expected) << c.name;
}

// Returns a top-left corner that keeps the frame inside the area, inset by the margin. For (900,
// 500, 400x300) with no margin: x = 1024 - 400 = 624 and y = 30 + 570 - 300 = 300. A frame too big
// for a side falls back to the area's near edge plus the margin, such as y = 30 + 8 = 38.
TEST(ScreenFitTest, FramesMoveIntoTheAreaAndALargeOneKeepsItsTopLeftCorner) {
    struct Case {
        const char* name;
        QRect frame;
        int margin;
        QPoint expected;
    };
    const QRect available(0, 30, 1024, 570);
    const Case cases[] = {
        {"inside stays", QRect(100, 100, 400, 300), 0, QPoint(100, 100)},
        {"past the right and bottom edges", QRect(900, 500, 400, 300), 0, QPoint(624, 300)},
        {"past the left and top edges, with a margin", QRect(-50, 0, 400, 300), 8, QPoint(8, 38)},
        {"taller than the area", QRect(100, 200, 400, 700), 8, QPoint(100, 38)},
        {"larger than the area both ways", QRect(-100, 300, 1200, 700), 0, QPoint(0, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenFit::clampInto(c.frame, available, c.margin), c.expected) << c.name;
}

} // namespace
