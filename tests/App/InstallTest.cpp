#include <App/ResourceDirectory.h>
#include <DesktopEntry.h>
#include <InstallBuildTree.h>
#include <Platform/InstanceCommand.h>
#include <Platform/X11/DesktopEntries.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(Resources, AreFoundBesideTheBinaryInTheBuildTree) {
    const QString directory = App::resourceDirectory();
    EXPECT_EQ(QFileInfo(directory).canonicalFilePath(),
              QFileInfo(QStringLiteral(QS_TEST_BINARY_DIR "/share/quillstack")).canonicalFilePath());
    for (const char* icon :
         {"doc.on.clipboard.svg", "quillstack-status.svg", "quillstack-status-paused.svg", "quillstack.svg"})
        EXPECT_TRUE(QFile::exists(QDir(directory).filePath(QStringLiteral("icons/") + icon))) << icon;
}

// What desktop-file-validate says of the file; empty when it passes.
QString validate(const QString& desktopFile) {
    QProcess validate;
    validate.start("desktop-file-validate", {desktopFile});
    if (!validate.waitForFinished(10000))
        return QStringLiteral("desktop-file-validate (desktop-file-utils) is needed");
    return validate.exitCode() == 0 ? QString() : QString::fromUtf8(validate.readAllStandardOutput());
}

// The build tree installed into a temporary prefix.
class Install : public ::testing::Test {
protected:
    void SetUp() override {
        const QString error = installBuildTree(prefix.path());
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    }

    QDir root() const { return QDir(prefix.path()); }

    QTemporaryDir prefix;
};

TEST_F(Install, PutsEverythingInThePrefixLayout) {
    // The command is the launcher; the program it starts lives in libexec, beside share, with the
    // helper it highlights code in.
    for (const char* executable : {"bin/quillstack", "libexec/quillstack", "libexec/quillstack-highlighter"})
        EXPECT_TRUE(QFileInfo(root().filePath(executable)).isExecutable()) << executable;
    for (const char* file :
         {"share/quillstack/icons/doc.on.clipboard.svg", "share/quillstack/icons/quillstack-status.svg",
          "share/quillstack/icons/quillstack-status-paused.svg",
          "share/icons/hicolor/scalable/apps/quillstack.svg",
          "share/icons/hicolor/symbolic/apps/quillstack-status-symbolic.svg",
          "share/icons/hicolor/symbolic/apps/quillstack-status-paused-symbolic.svg",
          "share/applications/quillstack.desktop", "share/applications/quillstack-program.desktop",
          // The GNOME Shell extension where GNOME finds it, and both its forms for the program to
          // install for the user.
          "share/gnome-shell/extensions/quillstack@corvinel.dev/extension.js",
          "share/gnome-shell/extensions/quillstack@corvinel.dev/metadata.json",
          "share/quillstack/gnome-shell-extension/imports/quillstack@corvinel.dev/extension.js",
          "share/quillstack/gnome-shell-extension/module/quillstack@corvinel.dev/extension.js"})
        EXPECT_TRUE(QFile::exists(root().filePath(file))) << file;
    // The form this machine's GNOME Shell (43) loads.
    QFile metadata(root().filePath("share/gnome-shell/extensions/quillstack@corvinel.dev/metadata.json"));
    ASSERT_TRUE(metadata.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(metadata.readAll())["shell-version"].toArray().contains(
        QStringLiteral("43")));
}

// The desktop entries name the installed files by their full paths: the menu's entry, its actions
// and quillstack: links run the installed command whatever PATH holds, and KWin grants its window
// list and fake input to the installed program, which its hidden entry names.
TEST_F(Install, TheDesktopEntriesNameTheInstalledCommandAndProgram) {
    const QString command = root().filePath("bin/quillstack");
    const auto menuEntry = readDesktopEntry(root().filePath("share/applications/quillstack.desktop"));
    const QMap<QString, QString> main = menuEntry.value("Desktop Entry");
    EXPECT_EQ(main.value("Type"), "Application");
    EXPECT_EQ(main.value("Exec"), command + " %u");
    EXPECT_EQ(main.value("Icon"), "quillstack");
    EXPECT_EQ(main.value("MimeType"), "x-scheme-handler/quillstack;");

    const auto grant = readDesktopEntry(root().filePath("share/applications/quillstack-program.desktop"));
    const QMap<QString, QString> granted = grant.value("Desktop Entry");
    EXPECT_EQ(granted.value("Exec"), root().filePath("libexec/quillstack"));
    EXPECT_EQ(granted.value("NoDisplay"), "true");
    EXPECT_EQ(granted.value("X-KDE-Wayland-Interfaces"),
              "org_kde_plasma_window_management,org_kde_kwin_fake_input");

    for (const char* entry : {"quillstack.desktop", "quillstack-program.desktop"}) {
        const QString path = root().filePath(QStringLiteral("share/applications/") + entry);
        EXPECT_TRUE(validate(path).isEmpty()) << entry << ": " << qPrintable(validate(path));
    }
    // The desktop's cache of which entry handles which links, made by the install itself.
    QFile cache(root().filePath("share/applications/mimeinfo.cache"));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly)) << "update-desktop-database (desktop-file-utils) is needed";
    EXPECT_TRUE(cache.readAll().contains("\nx-scheme-handler/quillstack=quillstack.desktop;"));
}

// Installed elsewhere than configured, nothing refers to the configured prefix: a program, helper,
// module or resource found there would be another install's, of another version, used silently.
TEST_F(Install, NothingInstalledRefersToTheConfiguredPrefix) {
    const QString configured = QDir::cleanPath(QStringLiteral(QS_TEST_CONFIGURED_PREFIX));
    ASSERT_NE(QDir(configured).canonicalPath(), root().canonicalPath());
    QStringList files{"bin/quillstack", "libexec/quillstack", "libexec/quillstack-highlighter",
                      "share/applications/quillstack.desktop",
                      "share/applications/quillstack-program.desktop"};
    const QDir modules(root().filePath(QStringLiteral("libexec/" QS_TEST_MODULES_FROM_PROGRAM)));
    for (const QString& module : modules.entryList({"*.so"}, QDir::Files))
        files << root().relativeFilePath(modules.filePath(module));
    ASSERT_FALSE(modules.entryList({"*.so"}, QDir::Files).isEmpty()) << qPrintable(modules.path());
    for (const QString& file : files) {
        QFile installed(root().filePath(file));
        ASSERT_TRUE(installed.open(QIODevice::ReadOnly)) << qPrintable(file);
        const QByteArray bytes = installed.readAll();
        for (const char* folder : {"/bin/quillstack", "/libexec", "/lib/quillstack", "/share/quillstack"})
            EXPECT_FALSE(bytes.contains((configured + QLatin1String(folder)).toUtf8()))
                << qPrintable(file) << " names " << qPrintable(configured) << folder;
    }
}

// A prefix whose path holds characters the desktop entry format reserves: each entry, read as the
// desktop reads it, still runs the installed file, and the file stays valid.
TEST(InstallInto, APrefixWithReservedCharactersIsNamedWhole) {
    const struct {
        const char* what;
        const char* folder;
    } cases[] = {
        {"a space", "Quill stack"},
        // (No backslash: CMake cannot install into a path with one.)
        {"quotes, dollar, percent and the shell's characters", "q\"u'o`t$e;s 100% <a>~|&*?#(b)"},
    };
    QTemporaryDir top;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDir prefix(top.filePath(QString::fromUtf8(c.folder)));
        ASSERT_EQ(installBuildTree(prefix.path()), QString());
        const struct {
            const char* entry;
            const char* runs;
        } entries[] = {{"quillstack.desktop", "bin/quillstack"},
                       {"quillstack-program.desktop", "libexec/quillstack"}};
        for (const auto& [entry, runs] : entries) {
            const QString path = prefix.filePath(QStringLiteral("share/applications/") + entry);
            EXPECT_TRUE(validate(path).isEmpty()) << entry << ": " << qPrintable(validate(path));
            const std::optional<Platform::X11::DesktopEntry> parsed =
                Platform::X11::parseDesktopFile(path, QString::fromLatin1(entry));
            ASSERT_TRUE(parsed) << entry;
            const auto lines = Platform::X11::commandLines(*parsed, {});
            ASSERT_TRUE(lines && lines->size() == 1) << entry << ": " << qPrintable(parsed->exec);
            EXPECT_EQ(lines->first().value(0), prefix.filePath(QString::fromLatin1(runs))) << entry;
            EXPECT_TRUE(QFileInfo(lines->first().value(0)).isExecutable()) << entry;
        }
    }
}

// Many desktops show no tray: each entry of the status menu is an action of the desktop entry too
// (the launcher's right-click menu), named in English and Polish, running a request the command
// hands to the running instance.
TEST_F(Install, TheDesktopEntryOffersTheStatusMenusEntriesAsActions) {
    const auto entry = readDesktopEntry(root().filePath("share/applications/quillstack.desktop"));
    const QStringList actions = entry.value("Desktop Entry").value("Actions").split(u';', Qt::SkipEmptyParts);
    EXPECT_EQ(actions,
              (QStringList{"show-history", "toggle-monitoring", "clear-history", "settings", "quit"}));
    QStringList flags{"--show-history"};
    for (const Platform::InstanceCommandFlag& command : Platform::instanceCommandFlags)
        flags << QString::fromLatin1(command.flag);
    QStringList offered;
    for (const QString& action : actions) {
        const QMap<QString, QString> keys = entry.value(QStringLiteral("Desktop Action ") + action);
        EXPECT_FALSE(keys.value("Name").isEmpty()) << qPrintable(action);
        EXPECT_FALSE(keys.value("Name[pl]").isEmpty()) << qPrintable(action);
        EXPECT_NE(keys.value("Name[pl]"), keys.value("Name")) << qPrintable(action);
        const QStringList exec = keys.value("Exec").split(u' ');
        ASSERT_EQ(exec.size(), 2) << qPrintable(keys.value("Exec"));
        EXPECT_EQ(exec[0], root().filePath("bin/quillstack"));
        EXPECT_EQ(exec[1], QStringLiteral("--") + action) << "the action is named after its request";
        offered << exec[1];
    }
    offered.sort();
    flags.sort();
    EXPECT_EQ(offered, flags) << "every request of the command, and nothing else";
}

// The installed command finds the installed program relative to itself, wherever the prefix is.
TEST_F(Install, TheCommandStartsTheProgramBesideItAndLoadsNoneOfItsLibraries) {
    const QString command = root().filePath("bin/quillstack");

    // Without a display only the program itself says what is wrong, so the message shows it ran.
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    run.setProcessEnvironment(env);
    run.start(command, {"--show-history"});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains("DISPLAY is not set"));

    // A later launch pays for loading what the command links, so it links none of the program's
    // libraries.
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {"--dynamic", command});
    ASSERT_TRUE(readelf.waitForFinished(10000)) << "readelf (binutils) is needed";
    const QByteArray dynamic = readelf.readAllStandardOutput();
    EXPECT_TRUE(dynamic.contains("[libdbus-1.so.3]")) << dynamic.constData();
    for (const char* library : {"libQt6", "javascriptcore", "tesseract", "libicu", "libxcb", "libX11"})
        EXPECT_FALSE(dynamic.contains(library)) << library;
}

// The program links none of the heavy engines: they are modules of its own, installed where it
// looks for them (lib/quillstack beside its folder), each exporting the entry it opens.
TEST_F(Install, TheProgramLinksNoEngineAndItsModulesAreInstalledWhereItLooks) {
    const QDir root = Install::root();
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {"--dynamic", root.filePath("libexec/quillstack")});
    ASSERT_TRUE(readelf.waitForFinished(10000)) << "readelf (binutils) is needed";
    const QByteArray dynamic = readelf.readAllStandardOutput();
    EXPECT_TRUE(dynamic.contains("[libQt6Widgets.so.6]")) << dynamic.constData();
    for (const char* library : {"javascriptcore", "tesseract", "lept", "libQt6Network", "gssapi", "libssl"})
        EXPECT_FALSE(dynamic.contains(library)) << library;
    // The highlighting helper opens its module as the program would, and needs no Qt.
    QProcess helper;
    helper.start(QStringLiteral("readelf"), {"--dynamic", root.filePath("libexec/quillstack-highlighter")});
    ASSERT_TRUE(helper.waitForFinished(10000));
    const QByteArray helperDynamic = helper.readAllStandardOutput();
    ASSERT_FALSE(helperDynamic.isEmpty());
    for (const char* library : {"javascriptcore", "libQt6"})
        EXPECT_FALSE(helperDynamic.contains(library)) << library;

    const struct {
        const char* module;
        const char* entry;
    } modules[] = {{"quillstack-highlighting.so", "quillstack_make_highlighting_engine"},
                   {"quillstack-text-recognition.so", "quillstack_make_text_recognizer"},
                   {"quillstack-web-images.so", "quillstack_make_web_image_fetcher"}};
    // Where the program looks: relative to its own folder, as the build tree has it.
    const QString moduleDir = root.filePath(QStringLiteral("libexec/" QS_TEST_MODULES_FROM_PROGRAM));
    for (const auto& [module, entry] : modules) {
        const QString path = QDir(moduleDir).filePath(QString::fromLatin1(module));
        ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
        QProcess symbols;
        symbols.start(QStringLiteral("readelf"), {"--dyn-syms", "--wide", path});
        ASSERT_TRUE(symbols.waitForFinished(10000));
        const QByteArray table = symbols.readAllStandardOutput();
        EXPECT_TRUE(table.contains(entry)) << module;
        // Only the entry is ours to export: the static libraries inside stay private to the module.
        EXPECT_FALSE(table.contains("SyntaxHighlighter") || table.contains("TesseractTextRecognizer"))
            << module;
    }
}

} // namespace
