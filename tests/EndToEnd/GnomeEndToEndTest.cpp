// The real quillstack binary in GNOME's Wayland session: headless GNOME Shell 43 with Quillstack's
// extension loaded, as at a login after the user enabled it (scripts/with-wayland-session.sh gnome),
// and GNOME's own applications on Wayland. A pick in the panel is pasted into the Wayland app that
// was in front, with that app's paste key, typed by the Shell once the user has let go of the keys
// they hold; a copy made in a Wayland app keeps its source, and an ignored app's copy is not kept;
// the paste queue moves on with each paste the user makes in a Wayland app; and the program follows
// the extension when GNOME disables it and enables it again, saying so once. The panel is shown with
// the user's own GNOME shortcut for the quillstack command, typed on the user's keyboard.
#include "EvdevKeys.h"
#include "GnomeSession.h"
#include "HistoryPanelDriver.h"
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <Capture/PasteQueue.h>
#include <Capture/PasteService.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using GnomeSession::Application;

using namespace EvdevKeys;

constexpr int kDeadlineMs = 30000;
// How long a key typed in the panel takes to show there, at most, before it is taken for lost.
constexpr int kKeySeenMs = 3000;
const QString kRunning = QStringLiteral("Shell extension: running");
const QString kAbsent = QStringLiteral("Shell extension: absent");

QString clipboardText() {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
    xclip.waitForFinished(kDeadlineMs);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

class GnomeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GnomeSession::isGnome()) << "run under scripts/with-wayland-session.sh gnome";
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(keyboard().isValid()) << qPrintable(keyboard().error());
        // The Shell's extension answers the owner of the program's name on its bus.
        quillstack.useSessionBus();
    }

    // What the program said, for a test that failed.
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "The program's log:\n%s\n", qPrintable(quillstack.log()));
    }

    static GnomeSession::UsersKeyboard& keyboard() { return GnomeSession::UsersKeyboard::instance(); }

    // Starts the program and waits until it has found the Shell's extension running.
    ::testing::AssertionResult start(const QByteArray& settings) {
        if (!quillstack.start(settings))
            return ::testing::AssertionFailure() << "did not start: " << quillstack.log().toStdString();
        if (!QTest::qWaitFor([&] { return quillstack.log().contains(kRunning); }, kDeadlineMs))
            return ::testing::AssertionFailure()
                   << "never found the extension: " << quillstack.log().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The user's own GNOME shortcut for the command that shows the history, as the README says to
    // set one up: Shift+Super+V runs `quillstack --show-history`.
    bool bindShowHistory() {
        return GnomeSession::bindCustomShortcut(quillstack.binary() + QStringLiteral(" --show-history"),
                                                QStringLiteral("<Shift><Super>v"));
    }

    // Until the program has last been told that `application`'s window is in front.
    bool waitForFront(const Application& application) {
        const QString inFront = QStringLiteral("in front: ");
        const QString wanted = inFront + application.desktopId() + u' ';
        return QTest::qWaitFor(
            [&] {
                const QString& log = quillstack.log();
                const qsizetype last = log.lastIndexOf(inFront);
                return last >= 0 && QStringView(log).mid(last).startsWith(wanted);
            },
            kDeadlineMs);
    }

    // Shows the panel with the user's shortcut, typed over whatever window is in front, and waits
    // until it is shown with the keys. The settings daemon takes a new binding in a moment: the
    // shortcut is typed again until the panel shows.
    bool showPanel() {
        const qsizetype shownBefore = quillstack.log().count(QStringLiteral("panel shown"));
        const bool shown = QTest::qWaitFor(
            [&] {
                keyboard().press({kLeftShift, kLeftSuper});
                keyboard().type({kV});
                keyboard().release({kLeftSuper, kLeftShift});
                return QTest::qWaitFor(
                    [&] { return quillstack.log().count(QStringLiteral("panel shown")) > shownBefore; },
                    3000);
            },
            kDeadlineMs);
        return shown && QTest::qWaitFor(
                            [] {
                                const std::optional<GnomeSession::Window> focused =
                                    GnomeSession::focusedWindow();
                                return focused && focused->title == QLatin1String("Quillstack");
                            },
                            kDeadlineMs);
    }

    // Brings the application to the front, waits until the program has been told so, and shows the
    // panel over it.
    ::testing::AssertionResult showPanelOver(Application& application) {
        if (!application.focus())
            return ::testing::AssertionFailure() << "not in front: " << application.failure().toStdString();
        if (!waitForFront(application))
            return ::testing::AssertionFailure() << "the program was not told it is in front";
        if (!showPanel())
            return ::testing::AssertionFailure() << "the panel did not show with the keys; the Shell's keys: "
                                                 << GnomeSession::shellKeyFocus().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Down, then Return in the panel shown: the second row is picked. With `ctrlHeld`, the user picks
    // with Ctrl+Return (as plain text) and still holds Ctrl when this returns.
    ::testing::AssertionResult pickSecondRow(bool ctrlHeld = false) {
        const QString report = QStringLiteral("panel state: ");
        // What the panel reported since it was last shown; before any report, the first row is
        // selected.
        const qsizetype shownAt = quillstack.log().lastIndexOf(QStringLiteral("panel shown"));
        const auto selectedRow = [&] {
            const QString since = quillstack.log().mid(shownAt);
            return since.contains(report) ? HistoryPanelDriver::lastState(since).selectedRow : 0;
        };
        // As a user does, looking at the panel: a key XWayland lost as the panel took the focus is
        // typed again.
        const QDeadlineTimer deadline(kDeadlineMs);
        while (selectedRow() != 1) {
            if (deadline.hasExpired())
                return ::testing::AssertionFailure() << "the panel did not move to the second row";
            const qsizetype reports = quillstack.log().count(report);
            if (!keyboard().type({selectedRow() < 1 ? kDown : kUp}))
                return ::testing::AssertionFailure() << "a key was not typed";
            // A key not seen in time is typed again by the next turn.
            (void)QTest::qWaitFor([&] { return quillstack.log().count(report) > reports; }, kKeySeenMs);
        }
        if (ctrlHeld && !keyboard().press({kLeftCtrl}))
            return ::testing::AssertionFailure() << "Ctrl not pressed";
        if (!keyboard().type({kEnter}))
            return ::testing::AssertionFailure() << "Return not typed";
        return ::testing::AssertionSuccess();
    }

    // Types `text` into the application, selects it all and copies it, as the user does.
    void copyIn(Application& application, const QString& text) {
        ASSERT_TRUE(application.focus()) << qPrintable(application.failure());
        ASSERT_TRUE(keyboard().typeText(text));
        ASSERT_TRUE(application.waitForText(text)) << qPrintable(application.failure());
        ASSERT_TRUE(keyboard().press({kLeftCtrl}));
        ASSERT_TRUE(keyboard().type({kA}));
        ASSERT_TRUE(keyboard().type({kC}));
        ASSERT_TRUE(keyboard().release({kLeftCtrl}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == text; }, kDeadlineMs))
            << qPrintable(clipboardText());
    }

    QTemporaryDir folder;
    RunningQuillstack quillstack;
};

TEST_F(GnomeEndToEnd, APickIsPastedIntoTheWaylandAppInFrontWithItsPasteKey) {
    ASSERT_TRUE(start(R"({"hasCompletedOnboarding": true, "autoPaste": true})"));
    ASSERT_TRUE(bindShowHistory());
    const struct {
        const char* what;
        Application::Kind kind;
        // A terminal's cat writes each line once it ends.
        QString picked;
        // The user picks with Ctrl+Return (as plain text) and still holds Ctrl a moment after.
        bool ctrlHeld = false;
    } cases[] = {
        {"GNOME Text Editor (GTK 4), Ctrl+V", Application::Kind::textEditor,
         QStringLiteral("picked for Text Editor")},
        {"a GTK 3 window, Ctrl+V", Application::Kind::gtk3Field, QStringLiteral("picked for GTK 3")},
        {"GNOME Console, Ctrl+Shift+V", Application::Kind::console, QStringLiteral("picked for Console\n")},
        {"foot, Ctrl+Shift+V", Application::Kind::foot, QStringLiteral("picked for foot\n")},
        {"a GTK 3 window, picked with Ctrl held", Application::Kind::gtk3Field,
         QStringLiteral("picked, Ctrl held"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int number = int(&c - cases);
        // The second row is picked: Down, then Return.
        ASSERT_TRUE(quillstack.copyIntoHistory(c.picked.toUtf8())) << qPrintable(quillstack.log());
        ASSERT_TRUE(quillstack.copyIntoHistory(QStringLiteral("newest %1").arg(number).toUtf8()));
        Application application(c.kind, folder.filePath(QStringLiteral("output-%1").arg(number)));
        ASSERT_TRUE(showPanelOver(application));
        ASSERT_TRUE(pickSecondRow(c.ctrlHeld));
        if (c.ctrlHeld) {
            // Nothing is typed into the window while Ctrl would join the paste key.
            QTest::qWait(1000);
            EXPECT_NE(application.text().value_or(QString()), c.picked);
            ASSERT_TRUE(keyboard().release({kLeftCtrl}));
        }
        EXPECT_TRUE(application.waitForText(c.picked))
            << qPrintable(application.failure()) << qPrintable(quillstack.log());
        // No window asked the user anything meanwhile: only the application's and the program's.
        const qint64 program = quillstack.process().processId();
        for (const GnomeSession::Window& window : GnomeSession::windows())
            EXPECT_TRUE(window.pid == application.process().processId() || window.pid == program)
                << qPrintable(window.title) << " of " << qPrintable(window.app);
    }
}

TEST_F(GnomeEndToEnd, ACopyInAWaylandAppKeepsItsSourceAndAnIgnoredAppsCopyIsNotKept) {
    ASSERT_TRUE(start(
        R"({"hasCompletedOnboarding": true, "ignoredBundleIDs": ["dev.corvinel.QuillstackTestField"]})"));
    Application ignored(Application::Kind::gtk3Field);
    copyIn(ignored, QStringLiteral("copied in an ignored app"));
    Application editor(Application::Kind::textEditor);
    copyIn(editor, QStringLiteral("copied in Text Editor"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QLatin1String("copied in Text Editor"); },
        kDeadlineMs))
        << qPrintable(quillstack.storedTexts().join(u'|')) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("sourceAppBundleID")).value(0),
              QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("sourceAppName")).value(0),
              QStringLiteral("Text Editor"));
    EXPECT_FALSE(quillstack.storedTexts().contains(QStringLiteral("copied in an ignored app")));
}

// Three items Ctrl+clicked in the panel and the bar's Paste Queue clicked, with a Wayland app in
// front: the first is pasted by the program, and each paste the user makes there (its own paste
// key, typed on the user's keyboard) pastes the next, seen as mutter's bridge reads the X11 clipboard
// for the app; its read when the program takes the clipboard is no paste.
TEST_F(GnomeEndToEnd, TheQueueMovesOnWithEachPasteInAWaylandApp) {
    ASSERT_TRUE(start(R"({"hasCompletedOnboarding": true, "autoPaste": true})"));
    ASSERT_TRUE(bindShowHistory());
    const struct {
        const char* what;
        Application::Kind kind;
        std::vector<std::uint32_t> pasteKey;
        QString separator;
    } cases[] = {
        {"a GTK 3 window, Ctrl+V", Application::Kind::gtk3Field, {kLeftCtrl, kV}, QStringLiteral(" ")},
        {"foot, Ctrl+Shift+V", Application::Kind::foot, {kLeftCtrl, kLeftShift, kV}, QStringLiteral("\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int number = int(&c - cases);
        // In the order they are pasted, the list's: copied last to first.
        QStringList texts;
        for (const char* word : {"first", "second", "third"})
            texts << QStringLiteral("queue%1 %2").arg(number).arg(QLatin1String(word)) + c.separator;
        for (auto text = texts.crbegin(); text != texts.crend(); ++text)
            ASSERT_TRUE(quillstack.copyIntoHistory(text->toUtf8())) << qPrintable(quillstack.log());
        Application application(c.kind, folder.filePath(QStringLiteral("queue-%1").arg(number)));
        ASSERT_TRUE(showPanelOver(application));
        // The last case's queue took its items: none is picked any more.
        ASSERT_EQ(HistoryPanelDriver::lastState(quillstack.log()).multiSelected, 0)
            << qPrintable(quillstack.log());
        for (int row = 0; row < texts.size(); ++row)
            ASSERT_TRUE(HistoryPanelDriver::ctrlClickRow(quillstack, row)) << qPrintable(quillstack.log());
        const qsizetype logFrom = quillstack.log().size();
        const auto queueSays = [&](const QString& what) {
            return quillstack.log().mid(logFrom).count(what);
        };
        ASSERT_TRUE(HistoryPanelDriver::clickPasteQueue(quillstack)) << qPrintable(quillstack.log());
        QString expected;
        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0) {
                // The item is on the clipboard, and the user pastes it a moment later: no one
                // pastes an item the instant it arrives. Meanwhile mutter's own clipboard manager
                // has read it, which moved nothing.
                ASSERT_TRUE(QTest::qWaitFor([&] { return clipboardText() == texts[i]; }, kDeadlineMs))
                    << "the clipboard holds [" << qPrintable(clipboardText()) << "]";
                QTest::qWait(int(
                    std::max(PasteQueue::kClipboardManagerReadTime, PasteQueue::kPlacedQuietTime).count()));
                ASSERT_EQ(queueSays(QStringLiteral("pasted, seen by")), i);
                ASSERT_EQ(queueSays(QStringLiteral("paste queue ended")), 0);
                ASSERT_TRUE(keyboard().type(c.pasteKey));
            }
            expected += texts[i];
            EXPECT_TRUE(application.waitForText(expected))
                << qPrintable(application.failure()) << qPrintable(quillstack.log());
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return queueSays(QStringLiteral("paste queue ended")) == 1; }, kDeadlineMs))
            << qPrintable(quillstack.log());
        EXPECT_EQ(queueSays(QStringLiteral("pasted, seen by")), texts.size()) << qPrintable(quillstack.log());
    }
}

// GNOME disables extensions while the screen is locked and when the user turns them off: meanwhile
// a pick is only copied, and it is pasted again once the extension is back. Said once.
TEST_F(GnomeEndToEnd, TheProgramFollowsTheExtensionAwayAndBackAndSaysSoOnce) {
    ASSERT_TRUE(start(R"({"hasCompletedOnboarding": true, "autoPaste": true})"));
    ASSERT_TRUE(bindShowHistory());
    const QString uuid = QStringLiteral("quillstack@corvinel.dev");
    const QString told = QStringLiteral("extension went away");
    Application field(Application::Kind::gtk3Field);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const qsizetype absentBefore = quillstack.log().count(kAbsent);
        const qsizetype runningBefore = quillstack.log().count(kRunning);
        ASSERT_TRUE(GnomeSession::run(QStringLiteral("gnome-extensions"), {"disable", uuid}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return quillstack.log().count(kAbsent) > absentBefore; }, kDeadlineMs))
            << qPrintable(quillstack.log());
        const QString copied = QStringLiteral("only copied %1").arg(round);
        ASSERT_TRUE(quillstack.copyIntoHistory(copied.toUtf8()));
        ASSERT_TRUE(quillstack.copyIntoHistory(QStringLiteral("newer %1").arg(round).toUtf8()));
        ASSERT_TRUE(field.focus()) << qPrintable(field.failure());
        const QString before = field.text().value_or(QString());
        ASSERT_TRUE(showPanel()) << qPrintable(quillstack.log());
        ASSERT_TRUE(pickSecondRow());
        EXPECT_TRUE(QTest::qWaitFor([&] { return clipboardText() == copied; }, kDeadlineMs));
        // Once the program has had the time to paste, had it been able to: only copied.
        QTest::qWait(int(PasteService::kAutoPasteDelay.count()) + 1000);
        EXPECT_EQ(field.text().value_or(QString()), before) << "pasted while the extension was away";

        ASSERT_TRUE(GnomeSession::run(QStringLiteral("gnome-extensions"), {"enable", uuid}));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return quillstack.log().count(kRunning) > runningBefore; }, kDeadlineMs))
            << qPrintable(quillstack.log());
        ASSERT_TRUE(field.focus());
        ASSERT_TRUE(showPanel()) << qPrintable(quillstack.log());
        ASSERT_TRUE(pickSecondRow());
        EXPECT_TRUE(field.waitForText(before + QStringLiteral("newer %1").arg(round)))
            << qPrintable(field.failure()) << qPrintable(quillstack.log());
    }
    EXPECT_EQ(quillstack.log().count(told), 1) << qPrintable(quillstack.log());
}

} // namespace
