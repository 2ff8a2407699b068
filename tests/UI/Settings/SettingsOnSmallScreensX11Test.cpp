// The settings window on screens that offer fewer coordinate units than it asks for: this program
// runs at twice the scale, as a laptop at 200% does, on the test session's X server (1920 × 1080,
// so 960 × 540) and again on a server of its own (2048 × 1200, so 1024 × 600). The window with its
// frame lies within the screen's available area, every page is reachable and its texts fit.
// Screenshots of every page in light, dark and Polish.
#include "LiveRestyle.h"
#include "SettingsFixture.h"

#include <UI/Settings/SettingsTabButton.h>

#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using UI::SettingsTab;
using UI::SettingsView;

namespace {

// Read by Qt when the test main makes the application, after static initialisation.
const bool kTwiceTheScale = qputenv("QT_SCALE_FACTOR", "2");

class SettingsOnSmallScreens : public SettingsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kTwiceTheScale);
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_TRUE(available.size().boundedTo(QSize(1024, 600)) == available.size())
            << "a small screen: " << available.width() << "x" << available.height();
    }

    // The window within the screen's free area, each page with room and reachable to its end, no
    // text cut off.
    void expectUsable(const QString& what) {
        QWidget& window = *controller->window();
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << qPrintable(what) << ": " << window.frameGeometry().y() << "+"
            << window.frameGeometry().height() << " in " << available.y() << "+" << available.height();
        for (SettingsTab tab : SettingsView::tabs()) {
            const QString name = what + u' ' + SettingsView::rawValue(tab);
            controller->view()->selectTab(tab);
            finishMotion();
            QWidget* button = controller->view()->tabButton(tab);
            EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())))
                << qPrintable(name) << ": its tab";
            QWidget* page = controller->view()->page();
            EXPECT_GT(page->height(), 200) << qPrintable(name);
            if (auto* form = qobject_cast<QScrollArea*>(page)) {
                QScrollBar* bar = form->verticalScrollBar();
                bar->setValue(bar->maximum());
                QWidget* content = form->widget();
                EXPECT_LE(content->mapTo(form->viewport(), QPoint(0, content->height())).y(),
                          form->viewport()->height())
                    << qPrintable(name) << ": the end of the page in reach";
                bar->setValue(0);
            } else {
                EXPECT_LE(page->minimumSizeHint().height(), page->height()) << qPrintable(name);
            }
            EXPECT_EQ(LiveRestyle::clippedTexts(window).join(u'\n').toStdString(), "") << qPrintable(name);
        }
    }

    QRect available;
};

TEST_F(SettingsOnSmallScreens, TheWindowFitsTheScreenAndEveryPageIsReachable) {
    open(SettingsTab::General);
    QWidget& window = *controller->window();
    const QRect frame = window.frameGeometry();
    const QSize frameExtra = frame.size() - window.size();
    EXPECT_EQ(window.size(), QSize(640, 540).boundedTo(available.size() - frameExtra));
    EXPECT_LE((frame.center() - available.center()).manhattanLength(), 2) << "centred";
    expectUsable(QStringLiteral("English"));
    language.setSelection(QStringLiteral("pl"));
    expectUsable(QStringLiteral("Polish"));
}

TEST_F(SettingsOnSmallScreens, Screenshots) {
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString screen = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
    trusted = false;
    inEveryLook([&](const QString& suffix) {
        for (SettingsTab tab : SettingsView::tabs()) {
            controller->view()->selectTab(tab);
            finishMotion();
            // The whole screen, as the user sees the window on it.
            const QString path = QStringLiteral("%1/settings-small-%2-%3-%4.png")
                                     .arg(directory, screen, SettingsView::rawValue(tab), suffix);
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
        }
    });
}

} // namespace
