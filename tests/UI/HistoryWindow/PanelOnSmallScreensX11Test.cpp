// The history panel on screens that offer fewer coordinate units than it asks for: this program runs
// at twice the scale, as a laptop at 200% does, on the test session's X server (1920 × 1080, so
// 960 × 540) and again on a server of its own (2048 × 1200, so 1024 × 600). For every panel-position
// setting the panel lies within the screen's available area, its footer shows, its list scrolls, and
// it stays within the area when the multi-selection bar makes it taller. Screenshots in light, dark
// and Polish, with the longest footer and the paused notice.
#include "HistoryFixture.h"
#include "Settle.h"
#include "TestSession.h"

#include <App/AppearanceManager.h>
#include <Platform/Fakes/FakeWorkspace.h>
#include <UI/HistoryWindow/HistoryPanelController.h>
#include <UI/HistoryWindow/HistoryView.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>

namespace {

// Read by Qt when the test main makes the application, after static initialisation.
const bool kTwiceTheScale = qputenv("QT_SCALE_FACTOR", "2");

// `inner`, a widget of the panel, in the panel's coordinates.
QRect inPanel(const QWidget& inner, const QWidget& panel) {
    return QRect(inner.mapTo(&panel, QPoint(0, 0)), inner.size());
}

class PanelOnSmallScreens : public HistoryFixture {
protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        ASSERT_TRUE(kTwiceTheScale);
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_TRUE(available.size().boundedTo(QSize(1024, 600)) == available.size())
            << "a small screen: " << available.width() << "x" << available.height();
        // Oldest first: "item 01" on top.
        for (int n = 40; n >= 1; --n)
            addText(QStringLiteral("item %1").arg(n, 2, 10, QLatin1Char('0')));
        workspace.frontmost = Platform::RunningApplication{
            QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), {}, 7, 4242};
    }
    void TearDown() override {
        controller.reset();
        HistoryFixture::TearDown();
    }

    void makeController(const QString& mode, std::function<QFuture<std::optional<QRect>>()> caret = {}) {
        defaults.setValue(QStringLiteral("windowPosition"), mode);
        HistoryPanelServices services = panelServices(pasting, workspace);
        services.focusedInputFrame = std::move(caret);
        services.accessibilityTrusted = [this] {
            return trusted;
        };
        services.showHistoryKeys = [] {
            return QStringLiteral("Shift+Super+V");
        };
        services.appIcon = [](const QString&) {
            return QIcon();
        };
        services.composited = false;
        controller = std::make_unique<HistoryPanelController>(services);
    }

    void showPanel() {
        controller->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->panel()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isAnimating(); }, Settle::kDeadlineMs));
        ASSERT_TRUE(Settle::untilAtRest({controller->panel()}));
    }

    // Until the multi-selection bar shows.
    void waitForMultiSelectionBar() {
        Settle::waitUntil([&] { return controller->view()->multiPasteBar()->isVisible(); });
        EXPECT_TRUE(Settle::untilAtRest({controller->panel()}));
    }

    void hidePanel() {
        controller->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->panel()->isVisible(); }, 5000));
    }

    // The panel within the available area, the footer whole within the panel and shown, the list
    // scrolling to its last row.
    void expectUsable(const char* what) {
        HistoryPanel& panel = *controller->panel();
        HistoryView& view = *controller->view();
        EXPECT_TRUE(available.contains(panel.frameGeometry()))
            << what << ": panel " << panel.x() << "," << panel.y() << " " << panel.width() << "x"
            << panel.height() << " in " << available.width() << "x" << available.height();
        EXPECT_TRUE(view.footer()->isVisible()) << what;
        EXPECT_TRUE(panel.rect().contains(inPanel(*view.footer(), panel))) << what << ": the footer";
        for (QWidget* part : view.footer()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!part->isVisible())
                continue;
            EXPECT_TRUE(view.footer()->rect().contains(part->geometry()))
                << what << ": a footer part reaches past it at " << part->x() << "+" << part->width();
        }
        QListView& list = *view.listView();
        EXPECT_GT(list.height(), 100) << what << ": room for rows";
        QScrollBar& bar = *list.verticalScrollBar();
        EXPECT_GT(bar.maximum(), 0) << what;
        bar.setValue(bar.maximum());
        const QRect last = list.visualRect(view.model().index(view.model().rowCount() - 1));
        EXPECT_TRUE(last.top() >= 0 && last.bottom() < list.viewport()->height())
            << what << ": the last row in reach, at " << last.y() << "+" << last.height() << " in "
            << list.viewport()->height();
        bar.setValue(0);
    }

    QRect available;
    bool trusted = true;
    Platform::FakeWorkspace workspace;
    RecordingPasting pasting;
    std::unique_ptr<HistoryPanelController> controller;
};

TEST_F(PanelOnSmallScreens, EveryPositionSettingKeepsThePanelWithinTheScreen) {
    const QSize full(HistoryView::kWidth, HistoryView::kHeight);
    // The size the panel takes here: as large as the area leaves room for, 8 free on every side.
    const QSize fitted = full.boundedTo(available.size() - QSize(16, 16));
    // Where the pointer or the caret stands, in the screen's coordinates.
    const QPoint topLeft = available.topLeft() + QPoint(20, 20);
    const QPoint bottomRight = available.bottomRight() - QPoint(20, 20);
    struct Case {
        const char* name;
        QString mode;
        QPoint pointer;
        std::optional<QPoint> caret;
    };
    const Case cases[] = {
        {"centred", "center", available.center(), {}},
        {"centred, the pointer in a corner", "center", bottomRight, {}},
        {"by the pointer in the top-left corner", "cursor", topLeft, {}},
        {"by the pointer in the bottom-right corner", "cursor", bottomRight, {}},
        {"by the pointer in the middle", "cursor", available.center(), {}},
        {"by a caret at the bottom", "input", topLeft, bottomRight},
        {"by a caret at the top", "input", bottomRight, topLeft},
        {"input without a caret", "input", bottomRight, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPoint> caret = c.caret;
        // Other applications give the caret in device pixels.
        makeController(c.mode, [caret] {
            return QtFuture::makeReadyFuture(caret ? std::optional<QRect>(QRect(*caret * 2, QSize(2, 36)))
                                                   : std::optional<QRect>());
        });
        QCursor::setPos(c.pointer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == c.pointer; }, 2000));
        showPanel();
        EXPECT_EQ(controller->panel()->size(), fitted);
        EXPECT_EQ(controller->view()->findChild<QWidget*>(QStringLiteral("listColumn"))->width(),
                  qRound(HistoryView::kListWidth * fitted.width() / double(HistoryView::kWidth)))
            << "the list keeps its share";
        expectUsable(c.name);

        // The multi-selection bar takes its room within the panel, which keeps its size and place.
        HistoryView& view = *controller->view();
        const QRect frame = controller->panel()->frameGeometry();
        view.clickRow(view.model().visibleItem(0), true);
        view.clickRow(view.model().visibleItem(1), true);
        waitForMultiSelectionBar();
        EXPECT_EQ(controller->panel()->frameGeometry(), frame);
        EXPECT_TRUE(view.multiPasteBar()->isVisible());
        expectUsable("with the multi-selection bar");
        view.model().clearMultiSelection();
        hidePanel();
    }
}

TEST_F(PanelOnSmallScreens, Screenshots) {
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString screen = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    struct Variant {
        bool dark;
        bool inPolish;
        const char* suffix;
    };
    for (const Variant variant :
         {Variant{false, false, "light"}, Variant{true, false, "dark"}, Variant{false, true, "light-pl"}}) {
        if (variant.inPolish)
            QCoreApplication::installTranslator(&polish);
        QApplication::setPalette(variant.dark ? App::AppearanceManager::darkPalette()
                                              : App::AppearanceManager::lightPalette());
        // The longest header and footer: monitoring paused, automatic pasting unavailable.
        trusted = false;
        makeController(QStringLiteral("center"));
        controller->setMonitoringPaused(true);
        showPanel();
        HistoryView& view = *controller->view();
        view.clickRow(view.model().visibleItem(1), true);
        view.clickRow(view.model().visibleItem(2), true);
        waitForMultiSelectionBar();
        expectUsable(variant.suffix);
        const QRect frame = controller->panel()->frameGeometry();
        const QString path =
            QStringLiteral("%1/history-panel-small-%2-%3.png").arg(directory, screen, variant.suffix);
        // The whole screen, as the user sees the panel on it.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
        EXPECT_TRUE(available.contains(frame));
        hidePanel();
        if (variant.inPolish)
            QCoreApplication::removeTranslator(&polish);
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

} // namespace
