/*
 * Tests three pieces of window chrome, each on real widgets under GoogleTest and QTest. The panel
 * background and the thin-scrollbar list are first set up with the light palette from
 * AppearanceManager and then with the dark one, and the test measures them after each step. So the
 * palette has to be in place before each measurement. The drag-handle test sends hand-built press,
 * move and release events to the strip and checks the top-level window's position after each step.
 */
#include <App/AppearanceManager.h>
#include <UI/Design/ThinScrollbarConfigurator.h>
#include <UI/Design/VisualEffectBackground.h>
#include <UI/Design/WindowDragHandle.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Fills the image with transparent first, so any pixel the widget leaves unpainted keeps alpha 0;
// the corner checks below rely on that.
QImage renderOf(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The swap happens on the same object through setPalette alone, with no rebuild between the light
// and dark checks.
TEST(PanelBackground, SwitchingAppearanceSwapsMaterialAndTintInPlace) {
    PanelBackground background;
    background.resize(200, 120);
    background.setPalette(App::AppearanceManager::lightPalette());
    EXPECT_EQ(background.material(), VisualEffectBackground::Material::Popover);
    EXPECT_EQ(background.tint().rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(background.tint().alphaF(), 0.65, 0.01);
    const QImage light = renderOf(background);

    background.setPalette(App::AppearanceManager::darkPalette());
    EXPECT_EQ(background.material(), VisualEffectBackground::Material::Menu);
    EXPECT_EQ(background.tint().rgb(), App::AppearanceManager::darkPalette().color(QPalette::Window).rgb());
    EXPECT_NEAR(background.tint().alphaF(), 0.35, 0.01);
    const QImage dark = renderOf(background);

    // (100, 60) is the middle of the 200x120 panel, well away from any rounded corner.
    const QPoint centre(100, 60);
    EXPECT_GT(light.pixelColor(centre).lightness(), 200);
    EXPECT_LT(dark.pixelColor(centre).lightness(), 70);
    for (const QImage* image : {&light, &dark}) {
        // An opaque card, as nothing blurs what lies behind it; rounded corners through which the
        // desktop shows.
        EXPECT_EQ(image->pixelColor(centre).alpha(), 255);
        // (0, 0) and (199, 119) are the outermost top-left and bottom-right pixels of the 200x120
        // panel.
        EXPECT_EQ(image->pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image->pixelColor(199, 119).alpha(), 0);
    }
}

TEST(WindowDragHandle, PressingAndMovingMovesTheWholeWindow) {
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* handle = new WindowDragHandle;
    handle->setFixedHeight(16);
    layout->addWidget(handle);
    layout->addStretch();
    window.setGeometry(100, 100, 300, 200);
    window.show();
    // Events and positions are only checked once the window is really shown, so mapToGlobal and
    // pos() describe an actual placement.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(handle->cursor().shape(), Qt::OpenHandCursor);

    const QPoint start = window.pos();
    // The press at (50, 8) lies inside the 16-pixel strip; the move to (90, 33) ends below the
    // strip, so the drag has to carry on once the pointer leaves it.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 8));
    // Built by hand as a drag move: no button changed, LeftButton held, with the global position
    // mapped from the handle.
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 33), handle->mapToGlobal(QPointF(90, 33)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(90, 33));
    // The pointer travelled 90 - 50 = 40 across and 33 - 8 = 25 down, and the window must move by
    // exactly that.
    EXPECT_EQ(window.pos(), start + QPoint(40, 25));

    // Moving without a press in the strip leaves the window where it is.
    const QPoint after = window.pos();
    // The left button is reported as held, but the earlier release ended the press, so the button
    // flag alone must not start a drag.
    QMouseEvent stray(QEvent::MouseMove, QPointF(10, 10), handle->mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &stray);
    EXPECT_EQ(window.pos(), after);
}

TEST(ThinScrollbarConfigurator, NoHorizontalBarAndAThinVerticalOneThatFollowsTheScheme) {
    QListWidget list;
    list.setPalette(App::AppearanceManager::lightPalette());
    // 200 long lines overflow both the 120-pixel width and the 200-pixel height, so each bar would
    // have content to scroll.
    for (int i = 0; i < 200; ++i)
        list.addItem(QStringLiteral("A long enough line of text to overflow the list's width: %1").arg(i));
    list.resize(120, 200);
    // Applied before show; after the palette changes it is applied again by hand, because the
    // restyle is not expected to happen on its own.
    ThinScrollbarConfigurator::apply(list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    ASSERT_TRUE(list.verticalScrollBar()->isVisible());
    // The vertical bar asks for at most 8 pixels of width.
    EXPECT_LE(list.verticalScrollBar()->sizeHint().width(), 8);
    const QString lightStyle = list.verticalScrollBar()->styleSheet();

    list.setPalette(App::AppearanceManager::darkPalette());
    ThinScrollbarConfigurator::apply(list);
    // Compared as style-sheet text rather than pixels; the dark palette must give a different
    // sheet.
    EXPECT_NE(list.verticalScrollBar()->styleSheet(), lightStyle) << "a light knob on a dark list";
}

} // namespace
