// The real quillstack binary in GNOME's Wayland session (headless GNOME Shell with its settings
// daemon, scripts/with-wayland-session.sh gnome): its global shortcuts are GNOME custom shortcuts of
// its own, which the settings daemon fires from the keys the user types, whichever window is in
// front, Wayland or X11. Its Shortcuts settings change them at once, a change made to them in GNOME's
// settings comes back to it, the user's own custom shortcut is left alone, a combination GNOME holds
// is refused, and nothing of them is left once it quits; what a crash leaves starts it again and is
// taken over. One GNOME session serves every case; each case runs the program in a home of its own,
// beside a custom shortcut of the user's own.
#include "EvdevKeys.h"
#include "GnomeSession.h"
#include "RunningQuillstack.h"
#include "SettingsWindowDriver.h"
#include "TestSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

namespace {

using GnomeSession::Application;
using TestSession::Child;

using namespace EvdevKeys;

constexpr int kDeadlineMs = 20000;

const QString kMediaKeys = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
const QString kFolders = QStringLiteral("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/");
const QString kShowHistoryFolder = kFolders + QStringLiteral("quillstack-showHistory/");
const QString kPastePlainTextFolder = kFolders + QStringLiteral("quillstack-pastePlainText/");
const QString kUsersFolder = kFolders + QStringLiteral("custom0/");
const QByteArray kOnboarded = R"({"hasCompletedOnboarding": true})";
// The user's own shortcut's bindings, one after the other.
const QString kUsersBindings[] = {QStringLiteral("<Control><Alt>t"), QStringLiteral("<Control><Alt>y")};

const std::vector<std::uint32_t> kShowHistoryKeys{kLeftShift, kLeftSuper, kV};
const std::vector<std::uint32_t> kPastePlainTextKeys{kLeftAlt, kLeftShift, kLeftSuper, kV};
const std::vector<std::uint32_t> kCtrlAltK{kLeftCtrl, kLeftAlt, kK};

// gsettings, as a user or GNOME Settings would read and write: its output, trimmed.
QString gsettings(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    process.waitForFinished(kDeadlineMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString customSchema(const QString& folder) {
    return QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + folder;
}

// The strings of a printed GVariant ('a', or ['a', 'b']).
QStringList strings(const QString& printed) {
    QStringList found;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("'([^']*)'")).globalMatch(printed))
        found << match.captured(1);
    return found;
}

QStringList customFolders() {
    return strings(gsettings({QStringLiteral("get"), kMediaKeys, QStringLiteral("custom-keybindings")}));
}

// A custom shortcut's name, command and binding.
QStringList entryOf(const QString& folder) {
    QStringList values;
    for (const char* key : {"name", "command", "binding"})
        values
            << strings(gsettings({QStringLiteral("get"), customSchema(folder), QLatin1String(key)})).value(0);
    return values;
}

// The folders the settings store holds any key in, as dconf lists them ("custom0/").
QStringList storedFolders() {
    QProcess dconf;
    dconf.start(QStringLiteral("dconf"), {QStringLiteral("list"), kFolders});
    dconf.waitForFinished(kDeadlineMs);
    return QString::fromUtf8(dconf.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool instanceOnBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("dev.corvinel.quillstack"));
}

class GnomeShortcutsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GnomeSession::isGnome()) << "run under scripts/with-wayland-session.sh gnome";
        ASSERT_TRUE(keyboard().isValid()) << qPrintable(keyboard().error());
        ASSERT_TRUE(folder.isValid());
        // Every case starts from GNOME's own settings with one custom shortcut of the user's.
        for (const QString& listed : customFolders()) {
            for (const char* key : {"name", "command", "binding"})
                gsettings({QStringLiteral("reset"), customSchema(listed), QLatin1String(key)});
        }
        gsettings({QStringLiteral("set"), customSchema(kUsersFolder), QStringLiteral("name"),
                   QStringLiteral("Mine")});
        gsettings({QStringLiteral("set"), customSchema(kUsersFolder), QStringLiteral("command"),
                   QStringLiteral("touch %1").arg(usersFile())});
        gsettings({QStringLiteral("set"), customSchema(kUsersFolder), QStringLiteral("binding"),
                   kUsersBindings[0]});
        gsettings({QStringLiteral("set"), kMediaKeys, QStringLiteral("custom-keybindings"),
                   QStringLiteral("['%1']").arg(kUsersFolder)});
        m_usersBinding = 0;
    }

    QString usersFile() const { return folder.filePath(QStringLiteral("users-shortcut-ran")); }

    // Waits until the settings daemon has taken in every change made to GNOME's settings so far: it
    // takes them in order, so once a new binding given to the user's own shortcut fires, the changes
    // before it have been taken in too. Its keys are typed again until they fire, as the daemon takes
    // a new binding a moment after the change.
    bool settingsDaemonCaughtUp() {
        m_usersBinding = 1 - m_usersBinding;
        gsettings({QStringLiteral("set"), customSchema(kUsersFolder), QStringLiteral("binding"),
                   kUsersBindings[m_usersBinding]});
        QFile::remove(usersFile());
        const std::vector<std::uint32_t> keys{kLeftCtrl, kLeftAlt, m_usersBinding == 0 ? kT : kY};
        return QTest::qWaitFor(
            [&] {
                keyboard().type(keys);
                return QTest::qWaitFor([&] { return QFile::exists(usersFile()); }, 2000);
            },
            kDeadlineMs);
    }

    static GnomeSession::UsersKeyboard& keyboard() { return GnomeSession::UsersKeyboard::instance(); }

    // Presses the keys in order and lets go of them in reverse, as a user types a shortcut.
    static void typeChord(const std::vector<std::uint32_t>& keys) {
        ASSERT_TRUE(keyboard().type(keys)) << qPrintable(keyboard().error());
    }

    // The program on the session's bus, where the settings daemon runs its commands, reading GNOME's
    // settings from the session's settings store (dconf's database in the session's folder).
    static bool startInSession(RunningQuillstack& quillstack, const QByteArray& settings) {
        quillstack.useSessionBus();
        const QString config = quillstack.homePath(QStringLiteral("config"));
        const QString sessionStore = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dconf");
        if (!QDir().mkpath(config) || !QDir().mkpath(sessionStore))
            return false;
        QFile::link(sessionStore, config + QStringLiteral("/dconf"));
        return quillstack.start(settings);
    }

    // Started so, and once the settings daemon has taken its custom shortcuts in.
    bool start(RunningQuillstack& quillstack, const QByteArray& settings = kOnboarded) {
        return startInSession(quillstack, settings) && settingsDaemonCaughtUp();
    }

    // Waits for the program's log to say `what` once more than it had said before `act`.
    static bool logSaysAfter(const RunningQuillstack& quillstack, const QString& what,
                             const std::function<void()>& act) {
        const qsizetype before = quillstack.log().count(what);
        act();
        return QTest::qWaitFor([&] { return quillstack.log().count(what) > before; }, kDeadlineMs);
    }

    // The test's X11 window with a text field (on XWayland), brought to the front; none when it did not
    // come there.
    static std::unique_ptr<Child> x11FieldInFront() {
        auto field = std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW), QStringList{});
        if (!field->waitForLine(QStringLiteral("window ")))
            return nullptr;
        const qint64 pid = field->process().processId();
        const auto window =
            GnomeSession::waitForWindow([pid](const GnomeSession::Window& w) { return w.pid == pid; });
        return window && GnomeSession::focus(*window) ? std::move(field) : nullptr;
    }

    // Opens the settings on the Shortcuts page and types `typed` into the show-history field, as a user
    // does; the windows the program had open before the keys.
    static QSet<quint64> typeIntoShortcutsField(RunningQuillstack& quillstack, const char* typed) {
        QSet<quint64> windowsBefore;
        EXPECT_EQ(quillstack.launchAgain({QStringLiteral("--settings")}).exitCode, 0);
        // GNOME leaves a window opened without a click of the user's behind the one in front.
        const auto window = GnomeSession::waitForWindow(
            [](const GnomeSession::Window& w) { return w.title == SettingsWindowDriver::kSettingsTitle; });
        if (!window || !GnomeSession::focus(*window)) {
            ADD_FAILURE() << "the settings did not come to the front: "
                          << qPrintable(GnomeSession::shellKeyFocus());
            return windowsBefore;
        }
        const quint32 settings = SettingsWindowDriver::settingsInFront();
        if (settings == 0 ||
            !SettingsWindowDriver::startRecording(quillstack, settings, QStringLiteral("showHistory"))) {
            ADD_FAILURE() << "the field does not record: " << qPrintable(quillstack.log());
            return windowsBefore;
        }
        for (const GnomeSession::Window& open : GnomeSession::windows()) {
            if (open.pid == quillstack.process().processId())
                windowsBefore.insert(open.id);
        }
        SettingsWindowDriver::xdotool({"key", "--clearmodifiers", QLatin1String(typed)});
        return windowsBefore;
    }

    static QJsonValue storedSetting(const RunningQuillstack& quillstack, const QString& key) {
        QFile file(quillstack.homePath(QStringLiteral("config/quillstack/settings.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(key);
    }

    QTemporaryDir folder;
    int m_usersBinding = 0;
};

// From the first start the two shortcuts are GNOME's custom shortcuts, listed in GNOME Settings under
// Quillstack's names, running the quillstack command; no prompt of the Shell asks anything.
TEST_F(GnomeShortcutsEndToEnd, FromTheFirstStartTheShortcutsAreGnomeCustomShortcuts) {
    RunningQuillstack quillstack;
    ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
    const QString command = QStringLiteral(QS_TEST_BINARY_DIR "/bin/quillstack --shortcut ");
    EXPECT_EQ(customFolders(), (QStringList{kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder}));
    EXPECT_EQ(entryOf(kShowHistoryFolder),
              (QStringList{"Quillstack: Show History", command + "showHistory", "<Shift><Super>v"}));
    EXPECT_EQ(entryOf(kPastePlainTextFolder),
              (QStringList{"Quillstack: Paste Last Item as Plain Text", command + "pastePlainText",
                           "<Shift><Alt><Super>v"}));
    EXPECT_FALSE(GnomeSession::shellKeyFocus().contains(QStringLiteral("Dialog")))
        << qPrintable(GnomeSession::shellKeyFocus());
}

// Shift+Super+V typed on the user's keyboard shows the panel over GNOME's own apps on Wayland, a
// terminal and an X11 window alike, and typed again toggles it again: each press fires once, and the
// keys never reach the window in front.
TEST_F(GnomeShortcutsEndToEnd, TheShortcutFiresOncePerPressWhateverWindowIsInFront) {
    RunningQuillstack quillstack;
    ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
    ASSERT_TRUE(quillstack.copyIntoHistory("a row in the panel")) << qPrintable(quillstack.log());
    const struct {
        const char* what;
        std::optional<Application::Kind> kind;
    } cases[] = {
        {"GNOME Text Editor (GTK 4, Wayland)", Application::Kind::textEditor},
        {"a GTK 3 field on Wayland", Application::Kind::gtk3Field},
        {"GNOME Console (Wayland)", Application::Kind::console},
        {"foot (Wayland)", Application::Kind::foot},
        {"an X11 window (XWayland)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Application> app;
        std::unique_ptr<Child> x11;
        if (c.kind) {
            app = std::make_unique<Application>(
                *c.kind, folder.filePath(QStringLiteral("out-%1").arg(int(&c - cases))));
            ASSERT_TRUE(app->focus()) << qPrintable(app->failure());
        } else {
            x11 = x11FieldInFront();
            ASSERT_TRUE(x11) << qPrintable(GnomeSession::shellKeyFocus());
        }
        const std::optional<QString> before = app ? app->text() : std::nullopt;
        // Two presses: each toggles the panel once, and one of them shows it (the other hides it, unless
        // the panel went meanwhile, as it does when another window takes the focus).
        const QString toggled = QStringLiteral("toggle the history panel");
        const QString shown = QStringLiteral("show the history panel");
        const qsizetype toggles = quillstack.log().count(toggled);
        const qsizetype shows = quillstack.log().count(shown);
        ASSERT_TRUE(logSaysAfter(quillstack, toggled, [] { typeChord(kShowHistoryKeys); }))
            << qPrintable(quillstack.log());
        ASSERT_TRUE(logSaysAfter(quillstack, toggled, [] { typeChord(kShowHistoryKeys); }))
            << qPrintable(quillstack.log());
        // That no third toggle follows within a while is what is checked.
        QTest::qWait(500);
        EXPECT_EQ(quillstack.log().count(toggled), toggles + 2) << qPrintable(quillstack.log());
        EXPECT_GT(quillstack.log().count(shown), shows) << qPrintable(quillstack.log());
        if (app && c.kind != Application::Kind::console && c.kind != Application::Kind::foot) {
            EXPECT_EQ(app->text(), before) << "the keys went to the window in front";
        }
        if (x11) {
            EXPECT_FALSE(x11->lines().contains(QStringLiteral("text "))) << qPrintable(x11->lines());
        }
    }
}

// Alt+Shift+Super+V puts the newest item on the clipboard as plain text, whatever window is in front,
// and with automatic pasting on pastes it into the X11 window in front.
TEST_F(GnomeShortcutsEndToEnd, PastePlainTextTakesTheNewestItemWithoutItsFormatting) {
    const QString plain = QStringLiteral("bold words");
    const struct {
        const char* what;
        bool x11InFront;
        QByteArray settings;
    } cases[] = {
        {"a Wayland field in front: the clipboard holds the plain text", false, kOnboarded},
        {"an X11 field in front, automatic pasting on: it gets the plain text", true,
         R"({"hasCompletedOnboarding": true, "autoPaste": true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningQuillstack quillstack;
        ASSERT_TRUE(start(quillstack, c.settings)) << qPrintable(quillstack.log());
        // A copy of formatted text only, as a browser may make: the item's text is what it shows.
        Child owner(
            QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("printf '<b>bold</b> words' | xclip -quiet -selection "
                                                  "clipboard -t text/html")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == plain; }, kDeadlineMs))
            << qPrintable(quillstack.log());

        std::unique_ptr<Application> wayland;
        std::unique_ptr<Child> x11;
        if (c.x11InFront) {
            x11 = x11FieldInFront();
            ASSERT_TRUE(x11) << qPrintable(GnomeSession::shellKeyFocus());
        } else {
            wayland = std::make_unique<Application>(Application::Kind::gtk3Field);
            ASSERT_TRUE(wayland->focus()) << qPrintable(wayland->failure());
        }
        ASSERT_TRUE(logSaysAfter(quillstack, QStringLiteral("paste the newest item as plain text"), [] {
            typeChord(kPastePlainTextKeys);
        })) << qPrintable(quillstack.log());
        if (x11) {
            EXPECT_TRUE(x11->waitForLine(QStringLiteral("text ") + plain, kDeadlineMs).has_value())
                << qPrintable(x11->lines()) << qPrintable(quillstack.log());
            continue;
        }
        const auto clipboard = [](const char* target) {
            QProcess xclip;
            xclip.start(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                         QStringLiteral("-t"), QLatin1String(target)});
            xclip.waitForFinished(kDeadlineMs);
            return QString::fromUtf8(xclip.readAllStandardOutput());
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard("UTF8_STRING") == plain; }, kDeadlineMs))
            << qPrintable(clipboard("UTF8_STRING"));
        EXPECT_FALSE(clipboard("TARGETS").contains(QStringLiteral("text/html")))
            << qPrintable(clipboard("TARGETS"));
    }
}

// The Shortcuts settings, driven as a user does: a recorded chord becomes the custom shortcut's
// binding at once and fires from the keyboard; a combination GNOME holds is refused and changes
// nothing; a cleared shortcut is removed from GNOME's list.
TEST_F(GnomeShortcutsEndToEnd, TheShortcutsSettingsChangeTheCustomShortcutsAtOnce) {
    RunningQuillstack quillstack;
    ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
    const auto recordInSettings = [&](const char* typed) {
        return typeIntoShortcutsField(quillstack, typed);
    };

    recordInSettings("ctrl+alt+k");
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return entryOf(kShowHistoryFolder).value(2) == QLatin1String("<Control><Alt>k"); }, kDeadlineMs))
        << qPrintable(entryOf(kShowHistoryFolder).join(u'|'));
    ASSERT_TRUE(settingsDaemonCaughtUp());
    // It shows the panel, and hides it again: the panel would cover the settings.
    EXPECT_TRUE(logSaysAfter(quillstack, QStringLiteral("show the history panel"), [] {
        typeChord(kCtrlAltK);
    })) << qPrintable(quillstack.log());
    EXPECT_TRUE(logSaysAfter(quillstack, QStringLiteral("hide the history panel"), [] {
        typeChord(kCtrlAltK);
    })) << qPrintable(quillstack.log());

    // Super+A is the Shell's (the application grid): the recorder's alert says so, as for a key another
    // X11 program holds, and nothing changes once it is answered.
    const QSet<quint64> windowsBefore = recordInSettings("super+a");
    const auto alert = GnomeSession::waitForWindow([&](const GnomeSession::Window& w) {
        return w.pid == quillstack.process().processId() && !windowsBefore.contains(w.id);
    });
    ASSERT_TRUE(alert.has_value()) << "the recorder's alert";
    ASSERT_TRUE(GnomeSession::focus(*alert));
    SettingsWindowDriver::xdotool({"key", "Return"});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<GnomeSession::Window> open = GnomeSession::windows();
            return std::none_of(open.begin(), open.end(),
                                [&](const GnomeSession::Window& w) { return w.id == alert->id; });
        },
        kDeadlineMs));
    EXPECT_EQ(entryOf(kShowHistoryFolder).value(2), QStringLiteral("<Control><Alt>k"));
    EXPECT_EQ(gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.shell.keybindings"),
                         QStringLiteral("toggle-application-view")}),
              QStringLiteral("['<Super>a']"));

    recordInSettings("BackSpace");
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return customFolders() == QStringList{kUsersFolder, kPastePlainTextFolder};
        },
        kDeadlineMs))
        << qPrintable(customFolders().join(u'|'));
    EXPECT_FALSE(storedFolders().contains(QStringLiteral("quillstack-showHistory/")));
}

// A combination GNOME holds, stored by an earlier run: refused at start as on X11 (status 10), no
// custom shortcut of ours for it, GNOME's own binding untouched.
TEST_F(GnomeShortcutsEndToEnd, AStoredCombinationGnomeHoldsIsRefused) {
    RunningQuillstack quillstack;
    ASSERT_TRUE(start(
        quillstack,
        R"({"hasCompletedOnboarding": true, "Hotkeys_showHistory": "{\"carbonKeyCode\":0,\"carbonModifiers\":256}"})"))
        << qPrintable(quillstack.log());
    QString output;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            output += QString::fromUtf8(quillstack.process().readAllStandardOutput());
            return output.contains(QStringLiteral("Error registering hotkey")) &&
                   output.contains(QStringLiteral(": 10\n"));
        },
        kDeadlineMs))
        << qPrintable(output);
    EXPECT_EQ(customFolders(), (QStringList{kUsersFolder, kPastePlainTextFolder}));
    EXPECT_EQ(gsettings({QStringLiteral("get"), QStringLiteral("org.gnome.shell.keybindings"),
                         QStringLiteral("toggle-application-view")}),
              QStringLiteral("['<Super>a']"));
}

// What the user does to Quillstack's custom shortcut in GNOME's settings, Quillstack follows: a new
// binding is its new shortcut, a cleared one clears it.
TEST_F(GnomeShortcutsEndToEnd, AChangeMadeInGnomesSettingsIsFollowed) {
    RunningQuillstack quillstack;
    ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
    // The Shortcuts settings open (their field left with Escape), to show the change.
    typeIntoShortcutsField(quillstack, "Escape");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.log().endsWith(QStringLiteral("shortcut recording off\n")); }, kDeadlineMs))
        << qPrintable(quillstack.log());
    gsettings({QStringLiteral("set"), customSchema(kShowHistoryFolder), QStringLiteral("binding"),
               QStringLiteral("<Control><Alt>k")});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return quillstack.log().contains(QStringLiteral(
                R"(shortcut showHistory is now {"carbonKeyCode":40,"carbonModifiers":6144} (live))"));
        },
        kDeadlineMs))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return storedSetting(quillstack, QStringLiteral("Hotkeys_showHistory")).toString() ==
                   QLatin1String(R"({"carbonKeyCode":40,"carbonModifiers":6144})");
        },
        kDeadlineMs))
        << qPrintable(storedSetting(quillstack, QStringLiteral("Hotkeys_showHistory")).toString());
    ASSERT_TRUE(settingsDaemonCaughtUp());
    EXPECT_TRUE(logSaysAfter(quillstack, QStringLiteral("toggle the history panel"), [] {
        typeChord(kCtrlAltK);
    })) << qPrintable(quillstack.log());

    gsettings(
        {QStringLiteral("set"), customSchema(kShowHistoryFolder), QStringLiteral("binding"), QString()});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return storedSetting(quillstack, QStringLiteral("Hotkeys_showHistory")) == QJsonValue(false); },
        kDeadlineMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return customFolders() == QStringList{kUsersFolder, kPastePlainTextFolder};
        },
        kDeadlineMs))
        << qPrintable(customFolders().join(u'|'));
}

// The user's own custom shortcut is left as it was and keeps working beside Quillstack's; quitting
// (the command, or SIGTERM as at logout) leaves nothing of Quillstack's in GNOME's settings, so its
// keys start nothing any more.
TEST_F(GnomeShortcutsEndToEnd, QuittingLeavesOnlyTheUsersOwnCustomShortcut) {
    const struct {
        const char* what;
        bool bySignal;
    } cases[] = {{"quillstack --quit", false}, {"SIGTERM, as at logout", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunningQuillstack quillstack;
        ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
        EXPECT_EQ(customFolders(), (QStringList{kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder}));
        const QStringList users = entryOf(kUsersFolder);

        if (c.bySignal)
            ASSERT_TRUE(quillstack.stop());
        else
            ASSERT_EQ(quillstack.launchAgain({QStringLiteral("--quit")}).exitCode, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.process().state() == QProcess::NotRunning; },
                                    kDeadlineMs));
        EXPECT_EQ(customFolders(), QStringList{kUsersFolder});
        EXPECT_EQ(storedFolders(), QStringList{QStringLiteral("custom0/")});
        EXPECT_EQ(entryOf(kUsersFolder), users);
        // The user's still fires, Quillstack's keys start nothing: that no Quillstack comes within a
        // while is what is checked.
        ASSERT_TRUE(settingsDaemonCaughtUp());
        typeChord(kShowHistoryKeys);
        QTest::qWait(1000);
        EXPECT_FALSE(instanceOnBus());
    }
}

// A relaunch (a restart, or erasing all data) starts the new instance first, and it waits for the old
// one to go: the old one's custom shortcuts are gone before the new one writes its own, which stay.
TEST_F(GnomeShortcutsEndToEnd, ARelaunchLeavesTheShortcutsWithTheNewInstance) {
    RunningQuillstack old;
    ASSERT_TRUE(start(old)) << qPrintable(old.log());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"config", "data", "cache"})
        environment.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(folder).toUpper()),
                           old.homePath(QLatin1String(folder)));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quillstack.*.debug=true"));
    QProcess replacement;
    replacement.setProcessEnvironment(environment);
    replacement.setProcessChannelMode(QProcess::MergedChannels);
    replacement.start(QStringLiteral(QS_TEST_BINARY_DIR "/libexec/quillstack"),
                      {QStringLiteral("--relaunched")});
    ASSERT_TRUE(replacement.waitForStarted(kDeadlineMs));

    ASSERT_EQ(old.launchAgain({QStringLiteral("--quit")}).exitCode, 0);
    // Waits for the replacement's log to say `what`.
    QString log;
    const auto replacementSays = [&](const QString& what) {
        return QTest::qWaitFor(
            [&] {
                log += QString::fromUtf8(replacement.readAll());
                return log.contains(what);
            },
            kDeadlineMs);
    };
    ASSERT_TRUE(replacementSays(QStringLiteral("launch finished"))) << qPrintable(log);
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.process().state() == QProcess::NotRunning; }, kDeadlineMs));
    ASSERT_TRUE(settingsDaemonCaughtUp());
    EXPECT_EQ(customFolders(), (QStringList{kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder}));
    typeChord(kShowHistoryKeys);
    EXPECT_TRUE(replacementSays(QStringLiteral("show the history panel"))) << qPrintable(log);

    ASSERT_EQ(old.launchAgain({QStringLiteral("--quit")}).exitCode, 0);
    ASSERT_TRUE(replacement.waitForFinished(kDeadlineMs));
    EXPECT_EQ(customFolders(), QStringList{kUsersFolder});
}

// A crash leaves the custom shortcuts behind: their keys start Quillstack again (the settings daemon
// runs the command, and nothing runs to take it), which takes them over, one of each, and removes
// them when it quits.
TEST_F(GnomeShortcutsEndToEnd, ShortcutsACrashLeftStartQuillstackWhichTakesThemOver) {
    {
        RunningQuillstack quillstack;
        ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
        ::kill(pid_t(quillstack.process().processId()), SIGKILL);
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.process().state() == QProcess::NotRunning; },
                                    kDeadlineMs));
    }
    ASSERT_EQ(customFolders(), (QStringList{kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder}));
    ASSERT_FALSE(instanceOnBus());

    typeChord(kShowHistoryKeys);
    ASSERT_TRUE(QTest::qWaitFor(instanceOnBus, kDeadlineMs)) << "the command started Quillstack";
    // It shows the history it was started for.
    EXPECT_TRUE(GnomeSession::waitForWindow([](const GnomeSession::Window& w) {
                    return w.wmClass.compare(QStringLiteral("quillstack"), Qt::CaseInsensitive) == 0 &&
                           w.title == QLatin1String("Quillstack");
                }).has_value());
    EXPECT_EQ(customFolders(), (QStringList{kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder}));

    QProcess quit;
    quit.start(QStringLiteral(QS_TEST_BINARY_DIR "/bin/quillstack"), {QStringLiteral("--quit")});
    ASSERT_TRUE(quit.waitForFinished(kDeadlineMs));
    EXPECT_EQ(quit.exitCode(), 0) << quit.readAllStandardError().constData();
    EXPECT_TRUE(QTest::qWaitFor([] { return !instanceOnBus(); }, kDeadlineMs));
    EXPECT_EQ(customFolders(), QStringList{kUsersFolder});
}

// Started in an X11 session (GNOME on X11) after a crash in a Wayland one, Quillstack grabs its keys
// on X11, and removes the custom shortcuts the crash left: they would start it again, and GNOME holds
// the keys they bind, which the X11 grabs want.
TEST_F(GnomeShortcutsEndToEnd, AnX11SessionRemovesTheCustomShortcutsACrashLeft) {
    for (const auto& [folder, binding] : {std::pair{kShowHistoryFolder, "<Shift><Super>v"},
                                          std::pair{kPastePlainTextFolder, "<Shift><Alt><Super>v"}}) {
        gsettings({QStringLiteral("set"), customSchema(folder), QStringLiteral("command"),
                   QStringLiteral(QS_TEST_BINARY_DIR "/bin/quillstack --shortcut x")});
        gsettings(
            {QStringLiteral("set"), customSchema(folder), QStringLiteral("binding"), QLatin1String(binding)});
    }
    gsettings(
        {QStringLiteral("set"), kMediaKeys, QStringLiteral("custom-keybindings"),
         QStringLiteral("['%1', '%2', '%3']").arg(kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder)});

    RunningQuillstack quillstack;
    quillstack.setEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    quillstack.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), QString());
    ASSERT_TRUE(start(quillstack)) << qPrintable(quillstack.log());
    EXPECT_TRUE(quillstack.log().contains(QStringLiteral("global shortcuts at start: X11 key grabs\n")))
        << qPrintable(quillstack.log());
    EXPECT_EQ(customFolders(), QStringList{kUsersFolder});
    EXPECT_EQ(storedFolders(), QStringList{QStringLiteral("custom0/")});
}

// A settings daemon that starts after Quillstack (both start with the session): until it runs the
// shortcuts are X11 grabs, and Quillstack says what GNOME lacks; once it runs they are its custom
// shortcuts.
TEST_F(GnomeShortcutsEndToEnd, ASettingsDaemonThatStartsLaterTakesTheShortcutsOver) {
    const QString mediaKeys = QStringLiteral("org.gnome.SettingsDaemon.MediaKeys");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const uint daemon = bus->servicePid(mediaKeys).value();
    ASSERT_NE(daemon, 0u);
    ASSERT_EQ(::kill(pid_t(daemon), SIGTERM), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bus->isServiceRegistered(mediaKeys).value(); }, kDeadlineMs));

    RunningQuillstack quillstack;
    ASSERT_TRUE(startInSession(quillstack, kOnboarded)) << qPrintable(quillstack.log());
    EXPECT_TRUE(quillstack.log().contains(QStringLiteral(
        "global shortcuts at start: X11 key grabs; GNOME's settings daemon does not run its shortcuts")))
        << qPrintable(quillstack.log());
    EXPECT_EQ(customFolders(), QStringList{kUsersFolder});

    // The session's daemon again, for as long as the session lasts.
    static QProcess restarted;
    restarted.start(QStringLiteral("/usr/libexec/gsd-media-keys"), {});
    ASSERT_TRUE(restarted.waitForStarted(kDeadlineMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return quillstack.log().contains(
                QStringLiteral("global shortcuts once the settings daemon started: GNOME custom shortcuts"));
        },
        kDeadlineMs))
        << qPrintable(quillstack.log());
    EXPECT_EQ(customFolders(), (QStringList{kUsersFolder, kShowHistoryFolder, kPastePlainTextFolder}));
    ASSERT_TRUE(settingsDaemonCaughtUp());
    EXPECT_TRUE(logSaysAfter(quillstack, QStringLiteral("show the history panel"), [] {
        typeChord(kShowHistoryKeys);
    })) << qPrintable(quillstack.log());
}

} // namespace
