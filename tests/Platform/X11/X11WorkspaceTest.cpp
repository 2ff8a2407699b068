// The workspace against the real server and window manager of the test session, with test windows
// of our own and desktop files in temporary XDG data directories.
#include "Platform/X11/X11Workspace.h"
#include "Platform/X11/DesktopEntries.h"
#include "TestSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using Platform::RunningApplication;
using Platform::X11::DesktopEntry;
using Platform::X11::X11Workspace;
using TestSession::Child;

namespace {

// Fresh XDG data directories for one test: $XDG_DATA_HOME and one system directory.
class XdgDataDirs {
public:
    // The variables are set for the whole process and never restored by this class, so each test
    // builds its own XdgDataDirs before its X11Workspace. XDG_DATA_DIRS holds a single path, which
    // keeps the machine's own system directories out of the lookup.
    XdgDataDirs() {
        QDir(home.path()).mkpath(QStringLiteral("applications"));
        QDir(system.path()).mkpath(QStringLiteral("applications"));
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    }

    // An id may contain a slash, as "vendor/nested" does, so the file's own directory is created,
    // not just applications/. The header is prepended, so a body carries only its keys. For
    // example, write("org.example.Both", "Name=From system\n", false) writes
    // system/applications/org.example.Both.desktop.
    QString write(const QString& id, const QByteArray& body, bool inHome = true) {
        const QString path =
            (inHome ? home : system).filePath(QStringLiteral("applications/") + id + ".desktop");
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // A failed open is only expected, not asserted, so the case goes on. QFile's destructor
        // flushes and closes the file when write returns.
        file.write("[Desktop Entry]\nType=Application\n" + body);
        return path;
    }

    QTemporaryDir home;
    QTemporaryDir system;
};

class TestWindow {
public:
    // Blocks until the child prints its "window " line and parses the rest as the decimal window
    // id. A missing or unparsable id leaves window at 0, which toUInt returns on failure.
    explicit TestWindow(const QStringList& arguments) : m_child(QStringLiteral(QS_TEST_WINDOW), arguments) {
        const auto id = m_child.waitForLine(QStringLiteral("window "));
        EXPECT_TRUE(id.has_value());
        window = id.value_or(QString()).toUInt();
    }
    Child& child() { return m_child; }
    quint32 window = 0;

private:
    Child m_child;
};

// Windows map and gain focus from the window manager asynchronously, so the front application is
// polled until it is this window. The result is false if waitUntil gives up.
bool becomesFrontmost(X11Workspace& workspace, quint32 window) {
    return TestSession::waitUntil([&] {
        const auto front = workspace.frontmostApplication();
        return front && front->window == window;
    });
}

// Each case adds a source that loses to the one it tests. The GTK case also has a "notes" file
// matching WM_CLASS, named "Wrong by class". The executable case matches only through Exec naming
// the test window program. The last case has no match, so id and name fall back to the class's
// second field.
TEST(X11WorkspaceIdentity, FollowsTheOrderOfIdentitySources) {
    struct Case {
        const char* name;
        QStringList arguments;
        QList<std::pair<QString, QByteArray>> desktopFiles;
        QString desktopId;
        QString appName;
        QString iconName;
    };
    const QString program = QStringLiteral(QS_TEST_WINDOW);
    const QList<Case> cases = {
        {"GTK application id",
         {"--class", "notes,Notes", "--gtk-application-id", "org.example.Notes"},
         {{"org.example.Notes", "Name=Notes\nIcon=notes-icon\nExec=notes\n"},
          {"notes", "Name=Wrong by class\nExec=notes\n"}},
         "org.example.Notes",
         "Notes",
         "notes-icon"},
        {"KDE desktop file",
         {"--class", "kate,Kate", "--kde-desktop-file", "org.example.Kate"},
         {{"org.example.Kate", "Name=Kate\nIcon=kate\nExec=kate\n"}},
         "org.example.Kate",
         "Kate",
         "kate"},
        {"WM_CLASS matches the file name, ignoring case",
         {"--class", "quillpad,Quillpad"},
         {{"quillpad", "Name=Quill Pad\nIcon=/icons/quill.png\nExec=quillpad\n"}},
         "quillpad",
         "Quill Pad",
         "/icons/quill.png"},
        {"StartupWMClass",
         {"--class", "scribe,Scribe"},
         {{"com.example.Writer", "Name=Writer\nExec=writer\nStartupWMClass=Scribe\n"}},
         "com.example.Writer",
         "Writer",
         ""},
        {"the process executable",
         {"--class", "nothing-matches,NothingMatches"},
         {{"exe-app", "Name=Found by executable\nIcon=exe\nExec=" + program.toUtf8() + " %F\n"}},
         "exe-app",
         "Found by executable",
         "exe"},
        {"no desktop file: the class name",
         {"--class", "loner,Loner"},
         {{"unrelated", "Name=Unrelated\nExec=/bin/true\n"}},
         "Loner",
         "Loner",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh directories per case, written before the workspace is built. The workspace and
        // window are destroyed at the end of each iteration, so one case's window never stays in
        // front for the next.
        XdgDataDirs dirs;
        for (const auto& [id, body] : c.desktopFiles)
            dirs.write(id, body);
        X11Workspace workspace;
        ASSERT_TRUE(workspace.isValid());
        TestWindow window(c.arguments);
        ASSERT_TRUE(becomesFrontmost(workspace, window.window));
        const RunningApplication front = *workspace.frontmostApplication();
        EXPECT_EQ(front.desktopId, c.desktopId);
        EXPECT_EQ(front.name, c.appName);
        EXPECT_EQ(front.iconName, c.iconName);
        // The pid must be the test window's own process, not some other process that owns the
        // window.
        EXPECT_EQ(front.pid, window.child().process().processId());
        // The class whatever the id, for what is known by its class (terminals and their paste key).
        EXPECT_EQ(front.windowClass, c.arguments.value(1).section(u',', 1));
    }
}

// Opens two windows, each waited on until frontmost, so the second ends in front. Activating the
// first must then give it both the front and the keyboard, shown by xdotool's keys reaching it.
TEST(X11Workspace, ActivatesAnotherApplicationAndItGetsTheKeys) {
    XdgDataDirs dirs;
    X11Workspace workspace;
    TestWindow first({"--class", "first,First"});
    ASSERT_TRUE(becomesFrontmost(workspace, first.window));
    TestWindow second({"--class", "second,Second"});
    ASSERT_TRUE(becomesFrontmost(workspace, second.window));

    // No desktop files were written, so the ids are the class fallbacks "First" and "Second".
    const QList<RunningApplication> running = workspace.runningApplications();
    QStringList ids;
    for (const RunningApplication& application : running)
        ids << application.desktopId;
    EXPECT_TRUE(ids.contains(QStringLiteral("First")));
    EXPECT_TRUE(ids.contains(QStringLiteral("Second")));

    const auto firstApplication = workspace.applicationOfWindow(first.window);
    ASSERT_TRUE(firstApplication.has_value());
    EXPECT_TRUE(workspace.activate(*firstApplication));
    ASSERT_TRUE(becomesFrontmost(workspace, first.window));
    // Being frontmost does not yet mean keyboard focus; typing before focus arrives could send the
    // keys elsewhere.
    ASSERT_TRUE(TestSession::waitForInputFocus(first.window));

    Child typing(QStringLiteral("xdotool"), {"type", "--delay", "20", "abc"});
    // The test window reports typed text as "text abc", and the rest of that line must be empty.
    // On failure, everything the child printed is shown.
    EXPECT_EQ(first.child().waitForLine(QStringLiteral("text abc")), QString())
        << first.child().lines().toStdString();
    // Let xdotool send its last release: killed between a press and its release, it would leave
    // the key down and the server's auto-repeat typing into the next test's window.
    EXPECT_TRUE(typing.waitForExit());

    // A default RunningApplication names no window or application, so activate must refuse it.
    EXPECT_FALSE(workspace.activate(RunningApplication{}));
}

// Home shadows system for the same id. Hidden=true in home hides the system copy as well. A nested
// path becomes an id with a dash.
TEST(X11Workspace, FindsDesktopFilesInXdgOrder) {
    XdgDataDirs dirs;
    dirs.write("org.example.Both", "Name=From home\n", true);
    dirs.write("org.example.Both", "Name=From system\n", false);
    dirs.write("org.example.SystemOnly", "Name=System only\nIcon=sys\n", false);
    dirs.write("org.example.Hidden", "Name=Hidden\nHidden=true\n", true);
    dirs.write("org.example.Hidden", "Name=Shadowed\n", false);
    dirs.write("vendor/nested", "Name=Nested\n", false);
    dirs.write("org.example.Link", "Name=Link\n", true);
    // Replacing the file with an empty one leaves a .desktop name with no Desktop Entry group and
    // no Type, which lookup must not count as an application.
    QFile::remove(dirs.home.filePath("applications/org.example.Link.desktop"));
    QFile(dirs.home.filePath("applications/org.example.Link.desktop")).open(QIODevice::WriteOnly);

    X11Workspace workspace;
    const auto nameOf = [&](const QString& id) {
        const auto application = workspace.application(id);
        return application ? application->name : QStringLiteral("(not found)");
    };
    EXPECT_EQ(nameOf("org.example.Both"), QStringLiteral("From home"));
    EXPECT_EQ(
        workspace.application("org.example.SystemOnly").value_or(Platform::DesktopApplication{}).iconName,
        QStringLiteral("sys"));
    EXPECT_FALSE(workspace.application("org.example.Hidden").has_value());
    EXPECT_EQ(nameOf("vendor-nested"), QStringLiteral("Nested"));
    EXPECT_FALSE(workspace.application("org.example.Link").has_value()); // not an application file
    EXPECT_FALSE(workspace.application("org.example.Missing").has_value());

    // Installed later: found without a new workspace.
    dirs.write("org.example.Later", "Name=Later\n", true);
    // This file was written after the workspace was built, so lookup must see files added since.
    EXPECT_EQ(nameOf("org.example.Later"), QStringLiteral("Later"));
}

// commandLines turns Exec into one argument list per launch. %F puts all files in one launch,
// while %f gives one launch per file. %U gives percent-encoded URLs. With no file code, each file
// gets its own launch with the file appended. %c is replaced by the name. %i becomes two
// arguments, "--icon" and the icon. %k is the entry's path, %% is a single %, and %d is an empty
// argument.
TEST(DesktopExecLine, ExpandsFieldCodesWithoutAShell) {
    struct Case {
        const char* exec;
        QStringList files;
        QList<QStringList> expected;
    };
    // The second path holds $HOME and a semicolon, which a shell would expand or split. The
    // expected lists keep it as written.
    const QStringList two{"/tmp/a b.md", "/tmp/$HOME;rm.md"};
    const QList<Case> cases = {
        {"editor %F", two, {{"editor", "/tmp/a b.md", "/tmp/$HOME;rm.md"}}},
        {"editor %f", two, {{"editor", "/tmp/a b.md"}, {"editor", "/tmp/$HOME;rm.md"}}},
        {"editor %U", {"/tmp/a b.md"}, {{"editor", "file:///tmp/a%20b.md"}}},
        {"editor --new-window",
         two,
         {{"editor", "--new-window", "/tmp/a b.md"}, {"editor", "--new-window", "/tmp/$HOME;rm.md"}}},
        {"editor %F", {}, {{"editor"}}},
        {R"("/opt/My Editor/bin/editor" --title=%c %i %k 100%% %d %F)",
         {"/x.md"},
         {{"/opt/My Editor/bin/editor", "--title=Editor", "--icon", "editor-icon", "/apps/e.desktop", "100%",
           "", "/x.md"}}},
        {R"(sh -c "echo \"\$1\"" %f)", {"/x.md"}, {{"sh", "-c", R"(echo "$1")", "/x.md"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        DesktopEntry entry;
        entry.name = QStringLiteral("Editor");
        entry.icon = QStringLiteral("editor-icon");
        entry.path = QStringLiteral("/apps/e.desktop");
        entry.exec = QString::fromUtf8(c.exec);
        const auto lines = Platform::X11::commandLines(entry, c.files);
        ASSERT_TRUE(lines.has_value());
        EXPECT_EQ(*lines, c.expected);
    }

    // An unterminated quote and an empty Exec both yield nullopt rather than an empty command
    // list.
    DesktopEntry broken;
    broken.exec = QStringLiteral(R"(editor "unterminated %F)");
    EXPECT_FALSE(Platform::X11::commandLines(broken, {"/x"}).has_value());
    broken.exec = QString();
    EXPECT_FALSE(Platform::X11::commandLines(broken, {"/x"}).has_value());
}

TEST(X11Workspace, OpensFilesThroughTheExecLine) {
    XdgDataDirs dirs;
    QTemporaryDir work;
    const QString log = work.filePath("arguments.log");
    const QString script = work.filePath("record-arguments");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script appends each argument as its own line. Four lines therefore mean: --from, the
        // %c name "Recorder", and the two files.
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + log.toUtf8() +
                   "\"; done\n");
        // Exec runs the script directly, so it needs the execute bit.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    dirs.write("org.example.Recorder", "Name=Recorder\nExec=\"" + script.toUtf8() + "\" --from %c %F\n");
    // The name holds $(...) and backticks. Only a shell would run them, creating "pwned".
    const QString tricky = work.filePath("notes $(touch pwned) `x`.md");

    X11Workspace workspace;
    ASSERT_TRUE(workspace.openFiles({tricky, work.filePath("second.md")}, "org.example.Recorder"));
    // The script runs in a process of its own, so the log is polled until all four lines are
    // there.
    ASSERT_TRUE(TestSession::waitUntil([&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') == 4;
    }));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "--from\nRecorder\n" + tricky + "\n" + work.filePath("second.md") + "\n");
    // If a shell had expanded the file name, touch would have created "pwned" in the working
    // directory.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));

    // An id with no installed desktop file cannot be opened, so openFiles returns false.
    EXPECT_FALSE(workspace.openFiles({tricky}, "org.example.NotInstalled"));
}

} // namespace
