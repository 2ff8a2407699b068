// The history panel of the real quillstack binary under the test session: the hot key shows it
// over a test window, typing filters, Return pastes into the window, Escape closes one layer at a
// time, Ctrl+click builds a multi-selection that pastes joined, and the paste queue pastes item by
// item. Keys and clicks are real X input from xdotool.
#include "HistoryPanelDriver.h"
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <Capture/PasteQueue.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

using HistoryPanelDriver::xdotool;
using TestSession::Child;

// The screen's pixels in `area`, as the X server has them (a 24-bit screen).
QImage screenArea(const QRect& area) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, qint16(area.x()), qint16(area.y()),
                      quint16(area.width()), quint16(area.height()), ~0u),
        nullptr);
    QImage image;
    if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) >= area.width() * area.height() * 4) {
        image = QImage(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32).copy();
    }
    std::free(reply);
    xcb_disconnect(c);
    return image;
}

// What the clipboard holds as text, read as another program reads it.
QByteArray clipboardText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    if (!xclip.waitForFinished(5000))
        return {};
    return xclip.readAllStandardOutput();
}

class HistoryPanelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(quillstack.start(settings())) << qPrintable(quillstack.log()); }
    virtual QByteArray settings() const {
        return R"({"hasCompletedOnboarding": true, "autoPaste": true, "windowPosition": "center"})";
    }

    // Copies `text` and waits until the history has it on top.
    void copyText(const QByteArray& text) {
        ASSERT_TRUE(RunningQuillstack::copyText(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 10000))
            << qPrintable(quillstack.log());
    }

    // The test window in front with the keyboard focus.
    void openWindow(const QStringList& arguments = {}, const QStringList& environment = {}) {
        window = std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW),
                                         QStringList{"--class", "qs-e2e,QsE2E"} + arguments, environment);
        windowId = window->waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
        ASSERT_NE(windowId, 0u);
        ASSERT_TRUE(TestSession::waitForInputFocus(windowId));
    }

    // Shows the panel with the hot key; the focus leaves the test window for it.
    void showPanel() {
        const qsizetype shownBefore = quillstack.log().count(QStringLiteral("panel shown"));
        xdotool({"key", "--clearmodifiers", "shift+super+v"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.log().count(QStringLiteral("panel shown")) > shownBefore; }, 5000))
            << qPrintable(quillstack.log());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TestSession::hasInputFocus(windowId); }, 5000));
        const HistoryPanelDriver::Shown shown = HistoryPanelDriver::lastShown(quillstack.log());
        shownFrame = shown.frame;
        available = shown.available;
        footer = shown.footer;
    }

    void waitForPanel(const std::function<bool(const HistoryPanelDriver::State&)>& expected) {
        ASSERT_TRUE(HistoryPanelDriver::waitForState(quillstack, expected)) << qPrintable(quillstack.log());
    }
    void waitForRows(int rows) {
        waitForPanel([rows](const HistoryPanelDriver::State& state) { return state.rows == rows; });
    }

    void ctrlClickRow(int row) {
        ASSERT_TRUE(HistoryPanelDriver::ctrlClickRow(quillstack, row)) << qPrintable(quillstack.log());
    }

    bool panelGone() { return static_cast<bool>(TestSession::waitForInputFocus(windowId)); }

    // Waits until the field shows exactly `text`.
    bool fieldShows(const QString& text) {
        const bool shown = QTest::qWaitFor(
            [&] {
                while (auto line = window->waitForLine(QStringLiteral("text "), 50))
                    fieldText = *line;
                return fieldText == text;
            },
            8000);
        return shown;
    }

    RunningQuillstack quillstack;
    std::unique_ptr<Child> window;
    quint32 windowId = 0;
    // The panel as it was shown.
    QRect shownFrame;
    // The available area of the panel's screen, and the footer shown (empty when it is not).
    QRect available;
    QRect footer;
    QString fieldText;
};

TEST_F(HistoryPanelEndToEnd, HotKeyFilterAndReturnPasteIntoTheWindowInFront) {
    copyText("alpha apple");
    copyText("beta banana");
    copyText("gamma grape");
    openWindow();

    showPanel();
    xdotool({"type", "--delay", "40", "banana"});
    waitForRows(1);
    xdotool({"key", "Return"});
    ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
    EXPECT_TRUE(fieldShows(QStringLiteral("beta banana"))) << qPrintable(fieldText);

    // Escape closes one layer at a time: first the multi-selection, then the panel.
    showPanel();
    xdotool({"key", "ctrl+a", "BackSpace"});
    waitForRows(3);
    ctrlClickRow(0);
    xdotool({"key", "Escape"});
    waitForPanel([](const HistoryPanelDriver::State& state) { return state.multiSelected == 0; });
    EXPECT_FALSE(TestSession::hasInputFocus(windowId)) << "the first Escape only empties the selection";
    xdotool({"key", "Escape"});
    EXPECT_TRUE(panelGone());
    EXPECT_EQ(fieldText, QStringLiteral("beta banana")) << "Escape pastes nothing";
}

TEST_F(HistoryPanelEndToEnd, CtrlClickedItemsPasteJoinedWithNewlines) {
    copyText("one");
    copyText("two");
    copyText("three");
    openWindow();
    showPanel();
    // Rows: three, two, one. Picked out of order, pasted in list order.
    ctrlClickRow(2);
    ctrlClickRow(0);
    xdotool({"key", "Return"});
    ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
    // The field is one line: the pasted newline ends its text there.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            while (auto line = window->waitForLine(QStringLiteral("text "), 50))
                fieldText = *line;
            return fieldText.startsWith(QStringLiteral("three"));
        },
        8000))
        << qPrintable(fieldText);
    EXPECT_TRUE(quillstack.storedTexts().contains(QStringLiteral("three\none")))
        << qPrintable(quillstack.storedTexts().join(u'|'));
}

TEST_F(HistoryPanelEndToEnd, PasteQueueThroughThePanel) {
    copyText("first-");
    copyText("second-");
    openWindow();
    showPanel();
    // Rows: "second-", "first-". The queue pastes them in list order: the first at once, the next
    // after the user's own Ctrl+V.
    ctrlClickRow(0);
    ctrlClickRow(1);
    ASSERT_TRUE(HistoryPanelDriver::clickPasteQueue(quillstack)) << qPrintable(quillstack.log());
    ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
    EXPECT_TRUE(fieldShows(QStringLiteral("second-"))) << qPrintable(fieldText);
    // The automatic paste used "second-"; the queue then puts "first-" on the clipboard, and the
    // user's one Ctrl+V pastes it and ends the run.
    ASSERT_TRUE(QTest::qWaitFor([] { return clipboardText() == "first-"; }, 30000));
    // A person pastes a moment after the item arrives: a paste key within the quiet time after
    // placing it is not counted.
    QTest::qWait(int(PasteQueue::kPlacedQuietTime.count()) + 100);
    // Ctrl held around the V, as a user types it.
    xdotool({"keydown", "ctrl", "keydown", "v", "keyup", "v", "keyup", "ctrl"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            while (auto line = window->waitForLine(QStringLiteral("text "), 50))
                fieldText = *line;
            return fieldText == QStringLiteral("second-first-");
        },
        8000))
        << qPrintable(fieldText);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return quillstack.log().contains(QStringLiteral("paste queue ended")); }, 8000))
        << "the last paste ends the run" << qPrintable(quillstack.log());
}

// Once the picked items are pasted, or the queue has taken them, they are picked no more: the next
// panel lists no multi-selection, and its Return pastes the one row it selects, not the items again.
TEST_F(HistoryPanelEndToEnd, AfterAMultiPasteTheNextPanelPastesOneRow) {
    const struct {
        const char* what;
        std::function<bool()> paste;
        bool queue;
    } cases[] = {
        {"Return",
         [] {
             xdotool({"key", "Return"});
             return true;
         },
         false},
        {"Paste All", [&] { return HistoryPanelDriver::clickPasteAll(quillstack); }, false},
        {"Paste Queue", [&] { return HistoryPanelDriver::clickPasteQueue(quillstack); }, true},
    };
    openWindow();
    // The field in front emptied, and then until its text begins with `text` (a one-line field ends
    // a pasted text at its first line break).
    const auto emptyField = [&] {
        xdotool({"key", "ctrl+a", "BackSpace"});
        return fieldShows(QString());
    };
    const auto fieldBegins = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                while (auto line = window->waitForLine(QStringLiteral("text "), 50))
                    fieldText = *line;
                return fieldText.startsWith(text);
            },
            8000);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int number = int(&c - cases);
        const QString first = QStringLiteral("first %1").arg(number);
        const QString second = QStringLiteral("second %1").arg(number);
        // Rows: first, second, then what earlier cases left.
        copyText(second.toUtf8());
        copyText(first.toUtf8());
        ASSERT_TRUE(emptyField());
        showPanel();
        ASSERT_EQ(HistoryPanelDriver::lastState(quillstack.log()).multiSelected, 0)
            << qPrintable(quillstack.log());
        ctrlClickRow(0);
        ctrlClickRow(1);
        ASSERT_TRUE(c.paste()) << qPrintable(quillstack.log());
        ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
        // The automatic paste has reached the field (all items joined, or the queue's first).
        ASSERT_TRUE(fieldBegins(first)) << qPrintable(fieldText);
        if (c.queue) {
            // The user's Ctrl+V pastes the second and ends the run.
            ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == second.toUtf8(); }, 30000));
            QTest::qWait(int(PasteQueue::kPlacedQuietTime.count()) + 100);
            xdotool({"keydown", "ctrl", "keydown", "v", "keyup", "v", "keyup", "ctrl"});
            ASSERT_TRUE(fieldShows(first + second)) << qPrintable(fieldText);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return quillstack.log().count(QStringLiteral("paste queue ended")) == 1; }, 8000))
                << qPrintable(quillstack.log());
        }
        // What was pasted last is on top of the history once the program has seen its own copy.
        const QString pastedLast = c.queue ? second : first + u'\n' + second;
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == pastedLast; }, 10000))
            << qPrintable(quillstack.storedTexts().join(u'|'));

        // The panel says what it lists as it is shown: nothing picked.
        ASSERT_TRUE(emptyField());
        showPanel();
        EXPECT_EQ(HistoryPanelDriver::lastState(quillstack.log()).multiSelected, 0)
            << qPrintable(quillstack.log());
        // Return pastes the second row, alone.
        xdotool({"key", "Down"});
        waitForPanel([](const HistoryPanelDriver::State& state) { return state.selectedRow == 1; });
        const QString row = quillstack.storedTexts().value(1);
        xdotool({"key", "Return"});
        ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
        EXPECT_TRUE(fieldShows(row)) << "the row: " << qPrintable(row)
                                     << "; pasted: " << qPrintable(fieldText);
    }
}

// A row is drawn within itself: a letter carrying ten thousand marks above it leaves the two rows
// above it as they are without it.
TEST(HistoryPanelRows, ALetterWithThousandsOfMarksStaysInItsRow) {
    // The rows above it as the panel shows them, with a plain letter or the marked one last.
    const auto rowsAbove = [](const QString& oldest) {
        RunningQuillstack quillstack;
        EXPECT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
        for (const QString& text : {oldest, QStringLiteral("row one"), QStringLiteral("row zero")}) {
            EXPECT_TRUE(quillstack.copyIntoHistory(text.toUtf8())) << qPrintable(quillstack.log());
        }
        // No row under the pointer.
        xdotool({"mousemove", "0", "0"});
        xdotool({"key", "--clearmodifiers", "shift+super+v"});
        // Shown and painted, and on the screen: the window manager has given it the keyboard.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return quillstack.log().contains(QStringLiteral("panel painted")) &&
                       quillstack.log().contains(QStringLiteral("panel shown")) &&
                       xdotool({"getwindowfocus", "getwindowname"}) == QLatin1String("Quillstack");
            },
            10000))
            << qPrintable(quillstack.log());
        const HistoryPanelDriver::Shown shown = HistoryPanelDriver::lastShown(quillstack.log());
        const QRect rows(shown.frame.left(), shown.firstRow.y() - shown.rowPitch / 2, shown.frame.width(),
                         2 * shown.rowPitch);
        // Once the panel is drawn there (the window is black until its first picture reaches the
        // server) and the screen has stopped changing.
        const auto drawn = [](const QImage& image) {
            return !image.isNull() && image.pixel(0, 0) != qRgb(0, 0, 0) &&
                   image.pixel(image.width() / 2, image.height() / 2) != qRgb(0, 0, 0);
        };
        QImage before;
        QImage settled;
        // A screen that never settles leaves `settled` null, which the caller checks.
        (void)QTest::qWaitFor(
            [&] {
                const QImage now = screenArea(rows);
                if (drawn(now) && now == before)
                    settled = now;
                before = now;
                return !settled.isNull();
            },
            10000);
        return settled;
    };
    const QImage plain = rowsAbove(QStringLiteral("e"));
    const QImage marked = rowsAbove(u'e' + QString(10000, QChar(0x0301)));
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(marked.isNull());
    ASSERT_EQ(plain.size(), marked.size());
    // Letters are drawn from a cache that may hold them at a slightly other place: a level or two
    // apart at their edges. A mark drawn over a row is ink on its background.
    const auto apart = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))}) > 16;
    };
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x)
            differing += apart(plain.pixel(x, y), marked.pixel(x, y));
    }
    EXPECT_EQ(differing, 0) << "pixels of the rows above drawn by the marked letter";
}

// The search kept from the last showing is selected when the panel comes back: what is typed then
// is a new search, and the arrow keys move through the kept search's rows.
TEST_F(HistoryPanelEndToEnd, AReopenedPanelTakesANewSearchInPlaceOfTheKeptOne) {
    copyText("Hello one");
    copyText("plain text sample");
    copyText("Hello two");
    openWindow();

    // Typing, then a key once the panel has searched for what was typed: `rows` are listed.
    const auto typeThenPress = [&](const QString& text, int rows, const QString& key) {
        xdotool({"type", "--delay", "40", text});
        waitForRows(rows);
        xdotool({"key", key});
    };
    showPanel();
    typeThenPress(QStringLiteral("Hello"), 2, QStringLiteral("Escape"));
    ASSERT_TRUE(panelGone());
    showPanel();
    // Typed onto the old query, this would be "Helloplain text", which matches nothing.
    typeThenPress(QStringLiteral("plain text"), 1, QStringLiteral("Return"));
    ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
    EXPECT_TRUE(fieldShows(QStringLiteral("plain text sample"))) << qPrintable(fieldText);

    showPanel();
    typeThenPress(QStringLiteral("Hello"), 2, QStringLiteral("Escape"));
    ASSERT_TRUE(panelGone());
    showPanel();
    // Rows of the kept search: "Hello two", "Hello one". Without it the second row would be another.
    xdotool({"key", "Down"});
    waitForPanel([](const HistoryPanelDriver::State& state) { return state.selectedRow == 1; });
    xdotool({"key", "Return"});
    ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
    EXPECT_TRUE(fieldShows(QStringLiteral("plain text sampleHello one"))) << qPrintable(fieldText);
}

// Without a tray, pausing from the command line shows in the panel, also while it is open.
TEST_F(HistoryPanelEndToEnd, ThePanelShowsThatMonitoringIsPausedWhileItIsOpen) {
    copyText("something");
    openWindow();
    showPanel();
    ASSERT_EQ(quillstack.launchAgain({"--toggle-monitoring"}).exitCode, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quillstack.log().contains(QStringLiteral("paused notice on")); }, 5000))
        << qPrintable(quillstack.log());
    EXPECT_FALSE(TestSession::hasInputFocus(windowId)) << "the panel stays open";
    ASSERT_EQ(quillstack.launchAgain({"--toggle-monitoring"}).exitCode, 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return quillstack.log().contains(QStringLiteral("paused notice off")); }, 5000))
        << qPrintable(quillstack.log());
    EXPECT_FALSE(TestSession::hasInputFocus(windowId));
}

// A 1080p laptop at 200%: the screen is 960 × 540 in the panel's coordinates, less than the panel
// asks for. Centred or by the pointer in a corner, it lies within the screen with its footer shown.
class HistoryPanelOnALaptopAtTwiceTheScale : public HistoryPanelEndToEnd,
                                             public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        quillstack.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        HistoryPanelEndToEnd::SetUp();
    }
    QByteArray settings() const override {
        return QByteArray(R"({"hasCompletedOnboarding": true, "windowPosition": ")") + GetParam() + "\"}";
    }
};

TEST_P(HistoryPanelOnALaptopAtTwiceTheScale, ThePanelAndItsFooterLieWithinTheScreen) {
    for (int n = 1; n <= 12; ++n)
        copyText(QByteArray("clip ") + QByteArray::number(n));
    openWindow();
    // The pointer in the bottom-right corner, in the X screen's pixels.
    xdotool({"mousemove", "1900", "1060"});
    showPanel();
    EXPECT_EQ(available, QRect(0, 0, 960, 540)) << qPrintable(quillstack.log());
    EXPECT_EQ(shownFrame.size(), QSize(860, 540 - 16));
    EXPECT_TRUE(available.contains(shownFrame))
        << shownFrame.x() << "," << shownFrame.y() << " " << shownFrame.width() << "x" << shownFrame.height();
    EXPECT_FALSE(footer.isEmpty()) << "the footer is shown";
    EXPECT_TRUE(shownFrame.contains(footer)) << footer.y() << "+" << footer.height();
    // The panel works as on any screen.
    xdotool({"key", "Return"});
    ASSERT_TRUE(panelGone()) << qPrintable(quillstack.log());
    EXPECT_TRUE(fieldShows(QStringLiteral("clip 12"))) << qPrintable(fieldText);
}

INSTANTIATE_TEST_SUITE_P(EveryPosition, HistoryPanelOnALaptopAtTwiceTheScale,
                         ::testing::Values("center", "cursor", "input"));

// "input": the panel opens by the caret of the field the user types in.
class HistoryPanelNearTheCaret : public HistoryPanelEndToEnd {
protected:
    QByteArray settings() const override {
        return R"({"hasCompletedOnboarding": true, "windowPosition": "input"})";
    }

    // The test window with its field holding "caret here" and the caret at `cursor`, its accessible
    // tree on the accessibility bus of the binary's session.
    void openAccessibleWindow(int cursor) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("a11y"));
        const QDBusMessage reply = bus.call(
            QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
        openWindow(
            {"--text", "caret here", "--cursor", QString::number(cursor)},
            {"DBUS_SESSION_BUS_ADDRESS=" + quillstack.bus().address(), "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    }
};

TEST_F(HistoryPanelNearTheCaret, OpensByTheCaretOfTheFieldInFront) {
    copyText("near the caret");
    openAccessibleWindow(3);
    // The window fills the screen; its field, half-way down, has the caret near its left end. The
    // pointer rests in the far corner.
    xdotool({"mousemove", "1900", "1060"});
    // The window's accessible tree appears on the bus a moment after the window.
    QTest::qWait(1500);

    showPanel();
    // Centred on the caret, kept 8 pixels inside the screen's left edge; no room above the caret, so
    // below it, kept 8 pixels above the bottom. By the pointer the panel would be at 1052,488, by the
    // window's frame or the whole field at 530,512.
    EXPECT_EQ(shownFrame.topLeft(), QPoint(8, 1080 - 560 - 8)) << qPrintable(quillstack.log());
}

// At twice the scale Qt places the panel in coordinates half the X screen's pixels, while the
// accessibility bus reports the field in those pixels.
class HistoryPanelNearTheCaretAtTwiceTheScale : public HistoryPanelNearTheCaret {
protected:
    void SetUp() override {
        quillstack.setEnvironment(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        HistoryPanelNearTheCaret::SetUp();
    }
};

TEST_F(HistoryPanelNearTheCaretAtTwiceTheScale, OpensByTheFieldInFront) {
    copyText("near the field");
    // Behind the last character the caret has no bounds of its own: the field is the anchor. It spans
    // the window, which fills the 1920 × 1080 screen: 960 × 540 in the panel's coordinates.
    openAccessibleWindow(10);
    xdotool({"mousemove", "1900", "1060"});
    QTest::qWait(1500);

    showPanel();
    // Centred on the field's middle (480 across) and kept 8 inside the top: the panel, 524 high to fit
    // the screen, fits neither above nor below the field. Read as Qt's coordinates, the field's middle would
    // be 960 and the panel pushed against the right edge, at 960 - 860 - 8 = 92.
    EXPECT_NEAR(shownFrame.x(), 480 - 860 / 2, 1) << qPrintable(quillstack.log());
    EXPECT_EQ(shownFrame.y(), 8);
}

} // namespace
