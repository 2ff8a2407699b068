// The real quillstack binary in a Wayland session of a real compositor run headless with XWayland
// (scripts/with-wayland-session.sh sway|kwin): it finds data control at start-up and keeps what
// Wayland programs copy, with no window in front, beside what X11 programs copy, each once. Under
// KWin its shortcuts are KWin's own: keys typed into KWin reach them whichever window is in front,
// and the paste one of them leads to is typed into a Wayland window through KWin's fake input. And
// the paste queue started from the panel moves on with each paste the user types in a Wayland app,
// while another clipboard manager reads every item it puts on the clipboard. Installed as a user
// installs it, the program gets KWin's grants through its own installed desktop entry.
#include "EvdevKeys.h"
#include "HistoryPanelDriver.h"
#include "InstallBuildTree.h"
#include "RunningQuillstack.h"
#include "SettingsWindowDriver.h"
#include "TestSession.h"

#include <DesktopShortcutService.h>
#include <WaylandCompositor.h>

#include <Capture/PasteQueue.h>
#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/WaylandKeys/WaylandKeyboard.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeySequence>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// Readable failure messages for frames and colours.
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
inline void PrintTo(const QColor& colour, std::ostream* out) {
    *out << colour.name(QColor::HexArgb).toStdString();
}

namespace {

using TestSession::Child;

enum class Side { x11, wayland };

const char* nameOf(Side side) {
    return side == Side::x11 ? "X11" : "Wayland";
}

const char* windowOf(Side side) {
    return side == Side::x11 ? "an X11 window" : "a Wayland window";
}

// Starts the test's text field as a window of that side and waits until it has the keyboard.
void startFieldInFront(Child& field, Side side, const Platform::Wayland::ActiveWindowWatcher& activeWindow) {
    if (side == Side::wayland) {
        field.start(QStringLiteral(QS_TEST_WINDOW), {}, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
        ASSERT_EQ(field.waitForLine(QStringLiteral("window ")).value_or(QString()), QStringLiteral("0"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return activeWindow.activeAppId() == QStringLiteral("qs-test-window"); }, 20000));
    } else {
        field.start(QStringLiteral(QS_TEST_WINDOW), {});
        const std::optional<QString> id = field.waitForLine(QStringLiteral("window "));
        ASSERT_TRUE(id.has_value());
        ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
    }
}

class WaylandEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "run under scripts/with-wayland-session.sh";
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    }

    // A copy of `text` in a program of that side: wl-copy, or xclip, which then owns the selection.
    void copyIn(Side side, const QByteArray& text) {
        const QString path = writeFile(text);
        if (side == Side::wayland)
            owners.push_back(std::make_unique<Child>(
                QStringLiteral("sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("exec wl-copy --foreground --type text/plain < '%1'").arg(path)}));
        else
            owners.push_back(std::make_unique<Child>(
                QStringLiteral("xclip"),
                QStringList{QStringLiteral("-quiet"), QStringLiteral("-selection"),
                            QStringLiteral("clipboard"), QStringLiteral("-i"), path}));
    }

    // A text field of that side, with the keyboard: the compositor hands an X11 copy to Wayland
    // only while an X11 window has it.
    void focusWindowOf(Side side) {
        if (!connection) {
            connection = Platform::Wayland::WaylandConnection::open();
            ASSERT_TRUE(connection);
            activeWindow = Platform::Wayland::ActiveWindowWatcher::create(*connection);
            ASSERT_TRUE(activeWindow) << "the compositor names no window to the test";
        }
        windows.push_back(std::make_unique<Child>());
        startFieldInFront(*windows.back(), side, *activeWindow);
    }

    QString writeFile(const QByteArray& bytes) {
        const QString path = quillstack.homePath(QStringLiteral("copy-%1").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    void waitForNewest(const QByteArray& text) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 15000))
            << qPrintable(storedSummary()) << qPrintable(quillstack.log());
    }

    // The stored texts, newest first, each cut short.
    QString storedSummary() const {
        QStringList texts = quillstack.storedTexts();
        for (QString& text : texts)
            text.truncate(80);
        return texts.join(u'|');
    }

    RunningQuillstack quillstack;
    std::vector<std::unique_ptr<Child>> owners;
    std::vector<std::unique_ptr<Child>> windows;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> activeWindow;
    int m_files = 0;
};

TEST_F(WaylandEndToEnd, WaylandAndX11CopiesAreKeptOnceEach) {
    const struct {
        Side side;
        QByteArray text;
    } copies[] = {
        {Side::wayland, "first copy in a Wayland program"},
        {Side::x11, "a copy in an X11 program"},
        {Side::wayland, "second copy in a Wayland program"},
    };
    QStringList expected;
    for (const auto& copy : copies) {
        SCOPED_TRACE(nameOf(copy.side));
        copyIn(copy.side, copy.text);
        waitForNewest(copy.text);
        expected.prepend(QString::fromUtf8(copy.text));
    }
    EXPECT_EQ(quillstack.storedTexts(), expected) << "each copy once, newest first";
}

// A copy of what the other side copied before is the last copy all the same: it becomes the newest
// item, whether or not the compositor handed the copies to the other side (it hands an X11 copy to
// Wayland while an X11 window has the keyboard).
TEST_F(WaylandEndToEnd, TheLastCopyIsTheNewestItemWhicheverSideMadeIt) {
    const struct {
        const char* name;
        std::vector<std::pair<Side, char>> copies;
    } orderings[] = {
        {"X11 A, Wayland B, Wayland A", {{Side::x11, 'A'}, {Side::wayland, 'B'}, {Side::wayland, 'A'}}},
        {"Wayland A, X11 B, X11 A", {{Side::wayland, 'A'}, {Side::x11, 'B'}, {Side::x11, 'A'}}},
        {"X11 A, Wayland B, X11 A", {{Side::x11, 'A'}, {Side::wayland, 'B'}, {Side::x11, 'A'}}},
        {"Wayland A, X11 B, Wayland A", {{Side::wayland, 'A'}, {Side::x11, 'B'}, {Side::wayland, 'A'}}},
    };
    for (const Side front : {Side::wayland, Side::x11}) {
        ASSERT_NO_FATAL_FAILURE(focusWindowOf(front));
        for (const auto& ordering : orderings) {
            const std::string what = std::string(ordering.name) + ", " + windowOf(front) + " in front";
            SCOPED_TRACE(what);
            const auto text = [&](char which) {
                return what.c_str() + QByteArray(": ") + which;
            };
            const qsizetype before = quillstack.storedTexts().size();
            for (const auto& [side, which] : ordering.copies) {
                copyIn(side, text(which));
                waitForNewest(text(which));
            }
            const QStringList stored = quillstack.storedTexts();
            EXPECT_EQ(stored.size(), before + 2) << "one item per copy: " << qPrintable(storedSummary());
            EXPECT_EQ(stored.mid(0, 2),
                      (QStringList{QString::fromUtf8(text('A')), QString::fromUtf8(text('B'))}));
        }
    }
}

// A secret an X11 program copies while a large X11 copy is still being read: the compositor hands it
// to Wayland without its password manager's mark, and that sighting comes before the X11 read of the
// original. It is never stored, nor written anywhere in the program's files.
TEST_F(WaylandEndToEnd, ASecretCopiedWhileALargeX11CopyIsReadIsNeverStored) {
    ASSERT_NO_FATAL_FAILURE(focusWindowOf(Side::x11));
    QTemporaryDir secrets;
    ASSERT_TRUE(secrets.isValid());
    const auto secretFile = [&](const QByteArray& bytes) {
        const QString path = secrets.filePath(QString::number(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    };
    const QString hint = secretFile("secret");
    QByteArray large;
    large.reserve(32 * 1024 * 1024);
    while (large.size() < 32 * 1024 * 1024)
        large += "a line of a large copy that takes a while to read, ";
    for (int attempt = 1; attempt <= 4; ++attempt) {
        SCOPED_TRACE(attempt);
        const QByteArray secret = "X11-Passw0rd-" + QByteArray::number(attempt);
        owners.push_back(std::make_unique<Child>(
            QStringLiteral(QS_TEST_SELECTION_OWNER),
            QStringList{QStringLiteral("--tell-asked"), QStringLiteral("--finish-transfers"),
                        QStringLiteral("UTF8_STRING=") + writeFile(large)}));
        ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("owner")).has_value());
        // The program has begun to read it.
        ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("asked"), 15000).has_value())
            << qPrintable(quillstack.log());
        owners.push_back(std::make_unique<Child>(
            QStringLiteral(QS_TEST_SELECTION_OWNER),
            QStringList{QStringLiteral("--tell-served"), QStringLiteral("UTF8_STRING=") + secretFile(secret),
                        QStringLiteral("x-kde-passwordManagerHint=") + hint}));
        ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("owner")).has_value());
        // The program reads the secret on both sides: its X11 read, and the compositor's for the
        // Wayland one. The next copy comes after that, as a user's would; it would make the program
        // drop a sighting of the secret not dealt with yet.
        for (const char* read : {"X11", "Wayland"}) {
            ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("served"), 30000).has_value())
                << read << qPrintable(quillstack.log());
        }
        // Every sighting of the secret has been dealt with once a later copy is the newest item.
        const QByteArray after = "the copy after secret " + QByteArray::number(attempt);
        copyIn(attempt % 2 ? Side::wayland : Side::x11, after);
        waitForNewest(after);
        const QStringList stored = quillstack.storedTexts();
        EXPECT_FALSE(std::any_of(stored.begin(), stored.end(), [&](const QString& text) {
            return text.contains(QString::fromUtf8(secret));
        })) << qPrintable(storedSummary());
        QDirIterator files(quillstack.homePath(QString()), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
            EXPECT_FALSE(file.readAll().contains(secret)) << "written to " << qPrintable(file.fileName());
        }
    }
}

// Shows the panel with the command a desktop binds to a key; true once it is shown with the keyboard.
bool showPanelWithTheCommand(const RunningQuillstack& quillstack) {
    return HistoryPanelDriver::showPanel(
        quillstack, [&] { return quillstack.launchAgain({QStringLiteral("--show-history")}).exitCode == 0; });
}

// sway keeps a floating window centred as it grows. The multi-selection bar takes its room within
// the panel, which neither grows nor moves: a hand that Ctrl+clicks one row after another, without
// waiting for the panel, finds each where it was.
TEST_F(WaylandEndToEnd, CtrlClicksFindTheRowsWhereTheyWere) {
    for (const char* text : {"third row", "second row", "first row"})
        ASSERT_TRUE(quillstack.copyIntoHistory(text)) << qPrintable(quillstack.log());
    ASSERT_TRUE(showPanelWithTheCommand(quillstack)) << qPrintable(quillstack.log());
    const QRect frame = HistoryPanelDriver::focusedFrame();
    // Low in each row: a panel moved by half the bar's height would take the click to the next row.
    const QPoint low(0, HistoryPanelDriver::lastShown(quillstack.log()).rowPitch / 2 - 8);
    for (const int row : {0, 1})
        ASSERT_TRUE(HistoryPanelDriver::ctrlClickRow(quillstack, row, frame, low))
            << qPrintable(quillstack.log());
    const HistoryPanelDriver::State state = HistoryPanelDriver::lastState(quillstack.log());
    EXPECT_EQ(state.selectedRow, 1) << "the second click on the second row";
    EXPECT_EQ(state.multiSelected, 2);
    EXPECT_EQ(HistoryPanelDriver::focusedFrame(), frame) << "the panel neither grew nor moved";
}

// The output as the compositor shows it: a screenshot through wlroots' screen copy (grim). Null
// when none could be taken.
QImage screenshot() {
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("quillstack-screen-XXXXXX.png")));
    if (!file.open())
        return {};
    QProcess grim;
    grim.start(QStringLiteral("grim"), {file.fileName()});
    if (!grim.waitForFinished(20000) || grim.exitCode() != 0)
        return {};
    return QImage(file.fileName()).convertToFormat(QImage::Format_RGB32);
}

// The panel in front, shown on the desktop's background of `colour` (sway's own, drawn by swaybg),
// once the screen has stopped changing there: its pixels from the search row down (the caret
// blinks in the search field). `shot` gets the whole screenshot.
QImage panelOn(const QColor& colour, const QRect& frame, QImage& shot) {
    const QJsonDocument answer =
        WaylandCompositor::swaymsg({QStringLiteral("output * bg %1 solid_color").arg(colour.name())});
    if (!answer.array().first().toObject().value(QStringLiteral("success")).toBool())
        return {};
    const QRect below = frame.adjusted(0, 110, 0, 0);
    QImage last;
    QImage panel;
    const bool stable = QTest::qWaitFor(
        [&] {
            shot = screenshot();
            const QImage now = shot.copy(below);
            const bool settled = shot.pixelColor(2, 2) == colour && now == last;
            last = now;
            if (settled)
                panel = now;
            return settled;
        },
        20000);
    return stable ? panel : QImage();
}

// Nothing blurs what lies behind the panel on sway: the panel is opaque, the same whatever lies
// behind it, multi-selection bar and preview included; the desktop shows only through its rounded
// corners, all four of them. Screenshots of it as sway shows it, light and dark.
TEST(WaylandPanel, ThePanelHidesWhatLiesBehindIt) {
    if (WaylandCompositor::isKWin())
        GTEST_SKIP() << "screenshots through wlroots' screen copy: under sway";
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        RunningQuillstack quillstack;
        ASSERT_TRUE(quillstack.start(QStringLiteral(R"({"hasCompletedOnboarding": true, "appearance": "%1"})")
                                         .arg(appearance)
                                         .toUtf8()))
            << qPrintable(quillstack.log());
        for (const char* text : {"ssh deploy@build.example.org", "https://www.debian.org/releases/bookworm/",
                                 "Meeting notes: ship the release on Friday, then write the changelog."})
            ASSERT_TRUE(quillstack.copyIntoHistory(text)) << qPrintable(quillstack.log());
        ASSERT_TRUE(showPanelWithTheCommand(quillstack)) << qPrintable(quillstack.log());
        ASSERT_TRUE(HistoryPanelDriver::ctrlClickRow(quillstack, 1)) << qPrintable(quillstack.log());
        const QRect frame = HistoryPanelDriver::focusedFrame();
        QImage shot;
        // The desktop itself shows at the corners of the panel's window, beyond its rounded card.
        const auto expectDesktopAtCorners = [&](const QColor& desktop) {
            for (const QPoint corner :
                 {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()})
                EXPECT_EQ(shot.pixelColor(corner), desktop) << corner.x() << "," << corner.y();
        };
        const QImage onRed = panelOn(Qt::red, frame, shot);
        ASSERT_FALSE(onRed.isNull()) << "no screenshot of the panel on red";
        expectDesktopAtCorners(Qt::red);
        const QImage onBlue = panelOn(Qt::blue, frame, shot);
        ASSERT_FALSE(onBlue.isNull()) << "no screenshot of the panel on blue";
        expectDesktopAtCorners(Qt::blue);
        // Within the card, away from its rounded lower corners.
        const QRect card = QRect(QPoint(0, 0), onRed.size()).adjusted(0, 0, 0, -18);
        int differing = 0;
        for (int y = card.top(); y <= card.bottom(); ++y) {
            for (int x = card.left(); x <= card.right(); ++x)
                differing += onRed.pixel(x, y) != onBlue.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << "pixels of the panel that show what lies behind it";

        const bool dark = QLatin1String(appearance) == QLatin1String("dark");
        ASSERT_FALSE(panelOn(dark ? QColor(20, 20, 24) : QColor(200, 205, 215), frame, shot).isNull());
        const QString path = QStringLiteral("%1/history-panel-sway-%2.png").arg(directory, appearance);
        EXPECT_TRUE(shot.copy(frame.adjusted(-24, -24, 24, 24)).save(path)) << qPrintable(path);
    }
}

// A first start's onboarding says what this session offers: pasting into Wayland and X11 apps
// alike (sway's virtual keyboard, KWin's fake input); under sway, whose shortcuts are XWayland's key
// grabs, the line of sway's configuration that opens the history from anywhere; under KWin, whose
// shortcut service fires the shortcuts in every window, nothing of the kind.
TEST(WaylandOnboarding, TheStepsSayWhatThisSessionOffers) {
    RunningQuillstack quillstack;
    if (WaylandCompositor::isKWin())
        quillstack.useSessionBus();
    ASSERT_TRUE(quillstack.start("{}")) << qPrintable(quillstack.log());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return HistoryPanelDriver::xdotool({"getwindowfocus", "getwindowname"}) ==
                   QLatin1String("Welcome to Quillstack");
        },
        10000))
        << "the onboarding in front" << qPrintable(quillstack.log());
    // What each step says, as the program logs it on the way there.
    const auto stepSays = [&](int step) {
        const QString said = QStringLiteral("onboarding step %1 says:").arg(step);
        HistoryPanelDriver::xdotool({"key", "Return"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains(said); }, 10000))
            << qPrintable(quillstack.log());
        return quillstack.log()
            .mid(quillstack.log().indexOf(said))
            .section(QStringLiteral("quillstack."), 0, 0);
    };
    const QString pasting = stepSays(1);
    EXPECT_TRUE(pasting.contains(QStringLiteral("Where it cannot, items are only copied to the clipboard.")))
        << qPrintable(pasting);
    EXPECT_FALSE(pasting.contains(QStringLiteral("X11 session"))) << qPrintable(pasting);
    EXPECT_TRUE(
        pasting.contains(QStringLiteral("In this Wayland session Quillstack keeps every app's copies and "
                                        "pastes automatically into Wayland and X11 apps alike.")))
        << qPrintable(pasting);
    const QString ready = stepSays(2);
    const QString swayLine =
        QStringLiteral("add a line such as this one to ~/.config/sway/config, then reload "
                       "sway:\nbindsym Mod4+Shift+v exec quillstack --show-history");
    if (WaylandCompositor::isKWin()) {
        EXPECT_FALSE(ready.contains(QStringLiteral("works only while"))) << qPrintable(ready);
    } else {
        EXPECT_TRUE(
            ready.contains(QStringLiteral("In this Wayland session, Shift+Super+V works only while a "
                                          "window of an X11 app has the focus. To open your history from "
                                          "anywhere, ") +
                           swayLine))
            << qPrintable(ready);
    }
    EXPECT_FALSE(ready.contains(QStringLiteral("keyboard settings"))) << qPrintable(ready);
}

using namespace EvdevKeys;

const QString kRefusedHotkey = QStringLiteral("Error registering hotkey");

// The test's own connection to KWin: the window in front, and the user's keyboard.
class KWinUser : public ::testing::Test {
protected:
    void connectToKWin() {
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection);
        windows = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        ASSERT_TRUE(windows) << "KWin names no window to the test";
        user = std::make_unique<WaylandCompositor::UsersKeyboard>(connection->display());
        ASSERT_TRUE(user->isValid()) << "KWin offers the test no fake input";
    }

    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> windows;
    std::unique_ptr<WaylandCompositor::UsersKeyboard> user;
};

class KWinShortcutsEndToEnd : public KWinUser {
protected:
    void SetUp() override {
        if (!WaylandCompositor::isKWin())
            GTEST_SKIP() << "the desktop's own shortcut service: KWin's";
        ASSERT_NO_FATAL_FAILURE(connectToKWin());
        // The shortcut service on the session bus is KWin itself, not a service of its own.
        const uint owner = QDBusConnection::sessionBus()
                               .interface()
                               ->servicePid(DesktopShortcutService::serviceName)
                               .value();
        ASSERT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(owner)).symLinkTarget().section(u'/', -1),
                  QStringLiteral("kwin_wayland"));
    }

    DesktopShortcutService service{QDBusConnection::sessionBus()};
};

TEST_F(KWinShortcutsEndToEnd, TheShortcutsAreKWinsAndItsKeysReachThemWhateverWindowIsInFront) {
    const int shiftMetaV = QKeySequence(Qt::SHIFT | Qt::META | Qt::Key_V)[0].toCombined();
    const int altShiftMetaV = QKeySequence(Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_V)[0].toCombined();
    const int metaPageUp = QKeySequence(Qt::META | Qt::Key_PageUp)[0].toCombined();
    struct Case {
        const char* what;
        QByteArray settings;
        // The text field in front.
        Side front;
        // The modifiers the user holds, then V tapped; the modifiers are let go once it is done.
        std::vector<std::uint32_t> modifiers;
        // What the program logs for the press, or the text the field in front receives.
        QString logged;
        QString pasted;
        QList<int> showHistoryKeys;
        // Then Enter, in the panel the press showed: the newest item is picked and pasted.
        bool pickWithEnter = false;
    };
    const QByteArray defaults = R"({"hasCompletedOnboarding": true})";
    const Case cases[] = {
        {"Shift+Super+V with a Wayland window in front shows the panel",
         defaults,
         Side::wayland,
         {kLeftShift, kLeftSuper},
         QStringLiteral("panel shown"),
         {},
         {shiftMetaV}},
        {"Shift+Super+V with an X11 window in front shows the panel",
         defaults,
         Side::x11,
         {kLeftShift, kLeftSuper},
         QStringLiteral("panel shown"),
         {},
         {shiftMetaV}},
        {"Shift+Super+V, then Enter in the panel, pastes the pick into the Wayland window",
         defaults,
         Side::wayland,
         {kLeftShift, kLeftSuper},
         {},
         QStringLiteral("newest copy"),
         {shiftMetaV},
         true},
        {"Alt+Shift+Super+V pastes the newest item into the Wayland window as plain text",
         defaults,
         Side::wayland,
         {kLeftAlt, kLeftShift, kLeftSuper},
         {},
         QStringLiteral("newest copy"),
         {shiftMetaV}},
        // KWin maximizes windows with Super+Page Up.
        {"a key KWin holds is refused as on X11, and stays KWin's",
         R"({"hasCompletedOnboarding": true, "Hotkeys_showHistory": "{\"carbonKeyCode\":116,\"carbonModifiers\":256}"})",
         Side::wayland,
         {kLeftSuper},
         kRefusedHotkey,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunningQuillstack quillstack;
        quillstack.useSessionBus();
        ASSERT_TRUE(quillstack.start(c.settings)) << qPrintable(quillstack.log());
        ASSERT_TRUE(quillstack.copyIntoHistory("newest copy")) << qPrintable(quillstack.log());

        EXPECT_TRUE(service.waitForKeys(QStringLiteral("quillstack"), QStringLiteral("pastePlainText"),
                                        {altShiftMetaV}));
        EXPECT_TRUE(service.waitForKeys(QStringLiteral("quillstack"), QStringLiteral("showHistory"),
                                        c.showHistoryKeys));
        if (c.showHistoryKeys.isEmpty()) {
            // Said on standard output, as the X11 grab's refusal is.
            QString output;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    output += QString::fromUtf8(quillstack.process().readAllStandardOutput());
                    // Status 10: another program holds the key.
                    return output.contains(kRefusedHotkey) && output.contains(QStringLiteral(": 10\n"));
                },
                10000))
                << qPrintable(output);
            EXPECT_EQ(service.keysOf(QStringLiteral("kwin"), QStringLiteral("Window Maximize")),
                      QList<int>{metaPageUp});
            continue;
        }

        TestSession::Child field;
        ASSERT_NO_FATAL_FAILURE(startFieldInFront(field, c.front, *windows));
        const qsizetype loggedBefore = c.logged.isEmpty() ? 0 : quillstack.log().count(c.logged);
        user->press(c.modifiers);
        user->type({kV});
        if (c.pickWithEnter) {
            user->release({c.modifiers.rbegin(), c.modifiers.rend()});
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return quillstack.log().contains(QStringLiteral("panel shown")); }, 10000))
                << qPrintable(quillstack.log());
            // KWin gives the panel the keyboard once it is shown.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return windows->activeAppId() == QStringLiteral("quillstack"); }, 10000));
            user->type({kEnter});
        }
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return quillstack.log().count(c.logged) > loggedBefore; }, 10000))
                << qPrintable(quillstack.log());
        } else {
            EXPECT_TRUE(field.waitForLine(QStringLiteral("text ") + c.pasted).has_value())
                << field.lines().toStdString() << qPrintable(quillstack.log());
        }
        if (!c.pickWithEnter)
            user->release({c.modifiers.rbegin(), c.modifiers.rend()});
    }
}

// The Shortcuts settings change the key KWin holds for the program, and free it when cleared.
TEST_F(KWinShortcutsEndToEnd, TheShortcutsSettingsChangeAndFreeTheKeysInKWin) {
    const int shiftMetaV = QKeySequence(Qt::SHIFT | Qt::META | Qt::Key_V)[0].toCombined();
    const int ctrlAltK = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K)[0].toCombined();
    struct Step {
        const char* what;
        // Typed into the field while it records (xdotool, as the user types into the X11 window).
        const char* typed;
        QList<int> keys;
    };
    const Step steps[] = {
        {"a chord recorded becomes the action's key in KWin, the old one freed", "ctrl+alt+k", {ctrlAltK}},
        {"Backspace clears the shortcut: KWin holds no key for it", "BackSpace", {}},
    };
    RunningQuillstack quillstack;
    quillstack.useSessionBus();
    ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    ASSERT_TRUE(quillstack.copyIntoHistory("a row in the panel")) << qPrintable(quillstack.log());
    ASSERT_TRUE(
        service.waitForKeys(QStringLiteral("quillstack"), QStringLiteral("showHistory"), {shiftMetaV}));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The settings in front (again: the panel the last step showed took the focus).
        ASSERT_EQ(quillstack.launchAgain({QStringLiteral("--settings")}).exitCode, 0);
        const quint32 settings = SettingsWindowDriver::settingsInFront();
        ASSERT_NE(settings, 0u) << qPrintable(quillstack.log());
        ASSERT_TRUE(SettingsWindowDriver::startRecording(quillstack, settings, QStringLiteral("showHistory")))
            << qPrintable(quillstack.log());
        SettingsWindowDriver::xdotool({"key", "--clearmodifiers", QLatin1String(step.typed)});
        EXPECT_TRUE(
            service.waitForKeys(QStringLiteral("quillstack"), QStringLiteral("showHistory"), step.keys))
            << qPrintable(quillstack.log());
        // What the program no longer holds, another can take.
        for (const int freed : {shiftMetaV, ctrlAltK}) {
            if (!step.keys.contains(freed)) {
                EXPECT_TRUE(
                    service.registerHeldKey(QStringLiteral("other-program"), QStringLiteral("act"), freed))
                    << freed;
            }
        }
        if (step.keys.isEmpty())
            continue;
        const qsizetype shownBefore = quillstack.log().count(QStringLiteral("panel shown"));
        user->type({kLeftCtrl, kLeftAlt, kK});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.log().count(QStringLiteral("panel shown")) > shownBefore; }, 10000))
            << qPrintable(quillstack.log());
    }
}

// The program as a user installs it, into ~/.local of the desktop's home (where KWin reads desktop
// entries through XDG_DATA_HOME), started with the installed command. The session grants it nothing
// itself: KWin offers it its window list and fake input through the installed entry alone, so a copy
// made in a Wayland app names that app, and a pick is pasted into the Wayland window in front. Its
// autostart entry, left by a copy run from the build tree before, now starts the installed command.
class InstalledUnderKWin : public KWinUser {
protected:
    void SetUp() override {
        if (!WaylandCompositor::isKWin())
            GTEST_SKIP() << "KWin's grants through installed desktop entries";
        const QDir home(qEnvironmentVariable("QS_WAYLAND_SESSION_HOME"));
        ASSERT_FALSE(home.path().isEmpty()) << "run under scripts/with-wayland-session.sh kwin";
        prefix = QDir(home.filePath(QStringLiteral(".local")));
        const QString failure = installBuildTree(prefix.path());
        ASSERT_TRUE(failure.isEmpty()) << qPrintable(failure);
        ASSERT_TRUE(kwinHasTakenInTheInstall(home));
        ASSERT_NO_FATAL_FAILURE(connectToKWin());
    }

    // KWin reads new desktop entries at a look-up a moment after they came (it looks again only so
    // often): a probe of the test's own, whose entry is written after the install, is granted once
    // KWin has read them all.
    bool kwinHasTakenInTheInstall(const QDir& home) {
        const QString probe = home.filePath(QStringLiteral("probe/wayland-info"));
        if (!QDir().mkpath(QFileInfo(probe).path()) ||
            !QFile::copy(QStringLiteral("/usr/bin/wayland-info"), probe))
            return false;
        QFile entry(prefix.filePath(QStringLiteral("share/applications/qs-test-probe.desktop")));
        if (!entry.open(QIODevice::WriteOnly))
            return false;
        entry.write("[Desktop Entry]\nType=Application\nName=Probe\nNoDisplay=true\nExec=" + probe.toUtf8() +
                    "\nX-KDE-Wayland-Interfaces=org_kde_plasma_window_management\n");
        entry.close();
        return QTest::qWaitFor(
            [&] {
                QProcess info;
                info.start(probe, {});
                return info.waitForFinished(10000) &&
                       info.readAllStandardOutput().contains("org_kde_plasma_window_management");
            },
            30000);
    }

    QDir prefix;
};

TEST_F(InstalledUnderKWin, KWinGrantsTheInstalledProgramItsWindowListAndFakeInput) {
    RunningQuillstack quillstack;
    quillstack.setBinary(prefix.filePath(QStringLiteral("bin/quillstack")));
    // The panel's shortcut is KWin's, on the desktop's session bus.
    quillstack.useSessionBus();
    const QString autostart = quillstack.homePath(QStringLiteral("config/autostart/quillstack.desktop"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(autostart).path()));
    QFile before(autostart);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("[Desktop Entry]\nType=Application\nName=Quillstack\nExec=\"" QS_TEST_BINARY_DIR
                 "/bin/quillstack\"\n");
    before.close();
    ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());

    TestSession::Child field;
    field.start(QStringLiteral(QS_TEST_WINDOW), {}, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
    ASSERT_EQ(field.waitForLine(QStringLiteral("window ")).value_or(QString()), QStringLiteral("0"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows->activeAppId() == QStringLiteral("qs-test-window"); }, 20000));

    // Copied in the Wayland app in front: the program names it, through KWin's window list.
    const QString copied = quillstack.homePath(QStringLiteral("copied"));
    QFile file(copied);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copied in a Wayland app");
    file.close();
    Child owner(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec wl-copy --foreground --type text/plain < '%1'").arg(copied)});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("copied in a Wayland app"); },
        15000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("sourceAppBundleID")).value(0),
              QStringLiteral("qs-test-window"));

    // Picked in the panel: pasted into the Wayland window with KWin's fake input.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows->activeAppId() == QStringLiteral("qs-test-window"); }, 20000));
    user->press({kLeftShift, kLeftSuper});
    user->type({kV});
    user->release({kLeftSuper, kLeftShift});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return windows->activeAppId() == QStringLiteral("quillstack"); }, 10000))
        << qPrintable(quillstack.log());
    user->type({kEnter});
    EXPECT_TRUE(field.waitForLine(QStringLiteral("text copied in a Wayland app")).has_value())
        << field.lines().toStdString() << qPrintable(quillstack.log());

    QFile after(autostart);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll().contains(
        "\nExec=\"" + prefix.filePath(QStringLiteral("bin/quillstack")).toUtf8() + "\"\n"));
}

// The paste queue as a user runs it in a Wayland session: three items Ctrl+clicked in the panel and
// the bar's Paste Queue clicked, with a Wayland app in front; the first item is pasted automatically,
// and each paste key the user types there (on the compositor's keyboard: a virtual keyboard of the
// test's own on sway, fake input on KWin) pastes the next. Meanwhile another clipboard manager reads
// every item as it comes, which must not move the queue. The program runs once for all cases.
class PasteQueueEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection);
        windows = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        ASSERT_TRUE(windows) << "the compositor names no window to the test";
        keyboard = Platform::WaylandKeys::createWaylandKeyboard(connection->display());
        ASSERT_TRUE(keyboard) << "the compositor offers the test no keyboard";
        if (WaylandCompositor::isKWin()) {
            // The panel's shortcut is KWin's, on the desktop's session bus.
            user = std::make_unique<WaylandCompositor::UsersKeyboard>(connection->display());
            ASSERT_TRUE(user->isValid());
            quillstack.useSessionBus();
        }
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true, "autoPaste": true})"))
            << qPrintable(quillstack.log());
        ASSERT_TRUE(watchLog.open());
        watcher.start(QStringLiteral("wl-paste"),
                      {QStringLiteral("--watch"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("cat >> '%1'; echo >> '%1'").arg(watchLog.fileName())});
    }

    // How often the other manager has read `text` (its log holds each read on a line of its own).
    qsizetype timesWatched(const QString& text) const {
        QFile log(watchLog.fileName());
        log.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = log.readAll().split('\n');
        return std::count_if(lines.begin(), lines.end(), [&](const QByteArray& line) {
            return line.trimmed() == text.trimmed().toUtf8();
        });
    }

    // Shows the panel as the user does: with its shortcut where KWin carries it, else with the
    // command a desktop binds to a key. True once it is shown with the keyboard.
    bool showPanel() {
        return HistoryPanelDriver::showPanel(quillstack, [&] {
            if (!user)
                return quillstack.launchAgain({QStringLiteral("--show-history")}).exitCode == 0;
            user->press({kLeftShift, kLeftSuper});
            user->type({kV});
            user->release({kLeftSuper, kLeftShift});
            return true;
        });
    }

    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> windows;
    std::unique_ptr<Platform::WaylandKeys::WaylandKeyboard> keyboard;
    std::unique_ptr<WaylandCompositor::UsersKeyboard> user;
    RunningQuillstack quillstack;
    QTemporaryFile watchLog;
    Child watcher;
};

TEST_F(PasteQueueEndToEnd, EachPasteInAWaylandAppPastesTheNextItemWhileAnotherManagerReadsEveryOne) {
    enum class Target {
        // A Qt text field on Wayland: Ctrl+V.
        waylandField,
        // A Wayland terminal running cat into a file: Ctrl+Shift+V.
        terminal,
    };
    const struct {
        const char* what;
        Target target;
        Platform::PasteKey pasteKey;
        // Between the items, as a user pasting into the target would have them.
        QString separator;
    } cases[] = {
        {"a Qt text field on Wayland, Ctrl+V", Target::waylandField, Platform::PasteKey::controlV,
         QStringLiteral(" ")},
        {"a terminal running cat, Ctrl+Shift+V", Target::terminal, Platform::PasteKey::controlShiftV,
         QStringLiteral("\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int number = int(&c - cases);
        // In the order they are pasted, the list's: copied last to first, so "first" is the newest.
        QStringList texts;
        for (const char* word : {"first", "second", "third"})
            texts << QStringLiteral("queue%1 %2").arg(number).arg(QLatin1String(word)) + c.separator;

        Child target;
        std::function<QByteArray()> received;
        QByteArray fieldText;
        const QString output = quillstack.homePath(QStringLiteral("pasted-%1").arg(number));
        if (c.target == Target::terminal) {
            const WaylandCompositor::Terminal terminal =
                WaylandCompositor::catInto(output, quillstack.homePath(QString()));
            target.start(terminal.program, terminal.arguments);
            ASSERT_TRUE(QTest::qWaitFor([&] { return windows->activeAppId() == terminal.appId; }, 20000));
            received = [&] {
                QFile file(output);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            };
        } else {
            target.start(QStringLiteral(QS_TEST_WINDOW), {}, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
            ASSERT_EQ(target.waitForLine(QStringLiteral("window ")).value_or(QString()), QStringLiteral("0"));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return windows->activeAppId() == QStringLiteral("qs-test-window"); }, 20000));
            // The field's text, as it printed it last.
            received = [&] {
                while (target.process().canReadLine()) {
                    const QByteArray line = target.process().readLine().chopped(1);
                    if (line.startsWith("text "))
                        fieldText = line.mid(5);
                }
                return fieldText;
            };
        }
        for (auto text = texts.crbegin(); text != texts.crend(); ++text)
            ASSERT_TRUE(quillstack.copyIntoHistory(text->toUtf8())) << qPrintable(quillstack.log());

        ASSERT_TRUE(showPanel()) << qPrintable(quillstack.log());
        // The last case's queue took its items: none is picked any more (the panel says what it lists
        // as it is shown).
        ASSERT_EQ(HistoryPanelDriver::lastState(quillstack.log()).multiSelected, 0)
            << qPrintable(quillstack.log());
        for (int row = 0; row < texts.size(); ++row)
            ASSERT_TRUE(HistoryPanelDriver::ctrlClickRow(quillstack, row)) << qPrintable(quillstack.log());
        std::vector<qsizetype> watchedBefore;
        for (const QString& text : texts)
            watchedBefore.push_back(timesWatched(text));
        // What the program says of this run: each paste it saw, and its end.
        const qsizetype logFrom = quillstack.log().size();
        const auto queueSays = [&](const QString& what) {
            return quillstack.log().mid(logFrom).count(what);
        };
        const QString pasteSeen = QStringLiteral("pasted, seen by");
        const QString ended = QStringLiteral("paste queue ended");
        ASSERT_TRUE(HistoryPanelDriver::clickPasteQueue(quillstack)) << qPrintable(quillstack.log());

        QByteArray expected;
        for (int i = 0; i < texts.size(); ++i) {
            // The item is on the clipboard once the other manager has read it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return timesWatched(texts[i]) > watchedBefore[i]; }, 20000))
                << qPrintable(texts[i]) << qPrintable(quillstack.log());
            if (i > 0) {
                // The user pastes a moment later: no one pastes an item the instant it arrives.
                QTest::qWait(int(
                    std::max(PasteQueue::kClipboardManagerReadTime, PasteQueue::kPlacedQuietTime).count()));
                // By then the manager's read has been taken for what it is: it moved nothing.
                ASSERT_EQ(queueSays(pasteSeen), i) << qPrintable(quillstack.log());
                ASSERT_EQ(queueSays(ended), 0) << qPrintable(quillstack.log());
                ASSERT_TRUE(keyboard->postPaste(c.pasteKey));
            }
            // The first is pasted by the program itself, into the app it gave the keyboard back to.
            expected += texts[i].toUtf8();
            EXPECT_TRUE(QTest::qWaitFor([&] { return received() == expected; }, 20000))
                << "received: " << received().toStdString() << qPrintable(quillstack.log());
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return queueSays(ended) == 1; }, 20000))
            << "the last paste ends the queue" << qPrintable(quillstack.log());
        EXPECT_EQ(queueSays(pasteSeen), texts.size()) << qPrintable(quillstack.log());
        EXPECT_EQ(received(), expected);
    }
}

} // namespace
