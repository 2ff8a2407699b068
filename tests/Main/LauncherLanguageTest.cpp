// The command line's language without Qt: the in-app language read from the settings file as the
// program reads it (the real UserDefaults is the measure), the locale environment's precedence, and
// the English and Polish texts.
#include <Main/Launcher/MessageLanguage.h>
#include <Main/Launcher/Messages.h>
#include <Main/Launcher/SettingsFileReader.h>
#include <Platform/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

namespace {

using Launcher::Language;

// Builds an object holding "appLanguage": "pl" followed by depth-1 nested empty lists, so the
// deepest value sits at depth levels counting the outer object: nested(3) gives {"appLanguage":
// "pl", "deep": [[]]}. depth must be at least 1.
std::string nested(int depth) {
    return R"({"appLanguage": "pl", "deep": )" + std::string(size_t(depth - 1), '[') +
           std::string(size_t(depth - 1), ']') + "}";
}

// Whatever the file holds, the command reads the language the program would read from it.
TEST(LauncherSettingsReader, ReadsTheLanguageAsTheProgramReadsIt) {
    // Each entry pairs a trace label with raw file bytes; no expected value is written here,
    // because the result is taken from what UserDefaults reads from the same bytes. The cases
    // therefore cover both JSON the program accepts and files it rejects.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"written by the program", "{\n    \"appLanguage\": \"pl\",\n    \"ignoredBundleIDs\": []\n}\n"},
        {"among other settings",
         R"({"hotkeys": {"appLanguage": "en"}, "x": [1, -2.5e3, true, null], "appLanguage": "system"})"},
        {"escaped", R"({"app\u004Canguage": "p\u006C"})"},
        {"given twice, the last counts", R"({"appLanguage": "pl", "appLanguage": "en"})"},
        {"given twice, the last no string", R"({"appLanguage": "pl", "appLanguage": 1})"},
        {"only nested", R"({"other": {"appLanguage": "pl"}, "list": ["appLanguage", "pl"]})"},
        {"not a string", R"({"appLanguage": ["pl"]})"},
        {"unknown value", R"({"appLanguage": "de"})"},
        {"with a byte-order mark", "\xEF\xBB\xBF{\"appLanguage\": \"pl\"}"},
        {"non-ASCII around it",
         "{\"snippet\": \"zażółć \\ud83d\\ude00 \xF0\x9F\x98\x80\", \"appLanguage\": \"pl\"}"},
        {"lenient numbers", R"({"a": .5, "b": 1., "appLanguage": "pl"})"},
        {"numbers of every spelling",
         R"({"a": [-.5, 1.e5, 0.5e-3, 1.5E+3, -0, 123456789012345678901234567890], "appLanguage": "pl"})"},
        {"a number too large", R"({"a": 1e400, "appLanguage": "pl"})"},
        {"a point without digits", R"({"a": ., "appLanguage": "pl"})"},
        {"an exponent without digits", R"({"a": 1e, "appLanguage": "pl"})"},
        {"a number with two points", R"({"a": 1.5.5, "appLanguage": "pl"})"},
        {"a sign that JSON has not", R"({"a": +1, "appLanguage": "pl"})"},
        {"an unknown escape", R"({"a": "\q", "appLanguage": "pl"})"},
        {"the language written with unknown escapes", R"({"appLanguage": "\p\l"})"},
        {"control characters in strings", "{\"a\": \"tab\there\x01\", \"appLanguage\": \"pl\"}"},
        {"lone halves of surrogate pairs", R"({"a": "\ud800 \udc00 \ud83d\u0041", "appLanguage": "pl"})"},
        {"an escaped NUL", R"({"a": "\u0000", "appLanguage": "pl"})"},
        {"an escape cut short", R"({"a": "\u12", "appLanguage": "pl"})"},
        {"an escaped non-ASCII character", "{\"a\": \"\\\xc3\xa9\", \"appLanguage\": \"pl\"}"},
        {"a word that JSON has not", R"({"a": tru, "appLanguage": "pl"})"},
        {"under the key, an object", R"({"appLanguage": {"appLanguage": "pl"}})"},
        {"top level a number", "5"},
        {"top level null", "null"},
        {"empty", ""},
        {"blank", " \n"},
        {"cut short", R"({"appLanguage": "pl", "ignoredBundleIDs": [)"},
        {"cut in a string", R"({"appLanguage": "pl)"},
        {"trailing comma", R"({"appLanguage": "pl",})"},
        {"garbage after", R"({"appLanguage": "pl"} {})"},
        {"leading zero", R"({"a": 01, "appLanguage": "pl"})"},
        {"invalid UTF-8", "{\"a\": \"\xC3\x28\", \"appLanguage\": \"pl\"}"},
        {"surrogate in UTF-8", "{\"a\": \"\xED\xA0\x80\", \"appLanguage\": \"pl\"}"},
        {"top level a list", R"(["appLanguage", "pl"])"},
        {"top level a string", R"("pl")"},
        {"nested as deep as allowed", nested(1024)},
        {"nested deeper", nested(1025)},
        {"nested far deeper", nested(100000)},
        {"a large file", R"({"snippets": [")" + std::string(2'000'000, 'x') + R"("], "appLanguage": "en"})"},
    };
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        // A fresh directory per case, so no file, or copy moved aside, from one case is seen by
        // the next.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes are written as given, including the byte-order mark, invalid UTF-8 and control
        // characters.
        file.write(content.data(), qint64(content.size()));
        file.close();

        // The path is passed in the file system's encoding, as encodeName gives it.
        const std::optional<std::string> ours =
            Launcher::storedString(QFile::encodeName(path).toStdString(), "appLanguage");
        EXPECT_TRUE(QFile::exists(path)) << "the command leaves the file as it is";
        // The program moves a file it cannot read aside: it reads second.
        const QJsonValue program = Platform::UserDefaults(path).value(QStringLiteral("appLanguage"));
        // Only a string counts as a setting: a missing key, a non-string value or a file the
        // program rejects all expect nullopt.
        const std::optional<std::string> expected =
            program.isString() ? std::optional(program.toString().toStdString()) : std::nullopt;
        EXPECT_EQ(ours, expected);
    }
}

// A missing file, a folder or a pipe in its place is no setting, and never holds the command up.
TEST(LauncherSettingsReader, WhatIsNoFileIsNoSetting) {
    QTemporaryDir dir;
    const std::string root = QFile::encodeName(dir.path()).toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // mkfifo returns 0 on success; nothing ever opens the pipe for writing.
    ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
    QFile target(dir.filePath(QStringLiteral("target.json")));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(R"({"appLanguage": "pl"})");
    target.close();
    // The link points at a file that does hold "pl", so a nullopt for the other paths comes from
    // what the path is, not from what it holds.
    ASSERT_TRUE(QFile::link(target.fileName(), dir.filePath(QStringLiteral("link.json"))));

    EXPECT_EQ(Launcher::storedString(root + "/missing.json", "appLanguage"), std::nullopt);
    EXPECT_EQ(Launcher::storedString(root + "/folder", "appLanguage"), std::nullopt);
    // Opening or reading a pipe without a writer would wait for ever.
    EXPECT_EQ(Launcher::storedString(root + "/pipe", "appLanguage"), std::nullopt);
    EXPECT_EQ(Launcher::storedString(root + "/link.json", "appLanguage"), "pl") << "a link is followed";
}

// The command and the program open the same file, wherever the environment puts it.
TEST(LauncherSettingsReader, TheFileIsWhereQtPutsTheConfiguration) {
    struct Case {
        const char* configHome;
        const char* home;
    };
    const std::vector<Case> cases = {
        {"/tmp/qs-config", "/home/someone"},  {nullptr, "/home/someone"}, {"", "/home/someone/"},
        {"relative/config", "/home/someone"}, {nullptr, nullptr},
    };
    // qgetenv alone cannot tell unset from empty, so whether XDG_CONFIG_HOME was set is kept
    // separately and it is unset again afterwards if it was unset before.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // A null value unsets the variable, which differs from the empty string that the third case
    // sets.
    const auto set = [](const char* name, const char* value) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configHome ? c.configHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        set("XDG_CONFIG_HOME", c.configHome);
        set("HOME", c.home);
        // Qt's own answer is the measure; cleanPath on both sides makes a trailing slash or
        // doubled separator irrelevant, as with HOME set to /home/someone/.
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/quillstack/settings.json");
        EXPECT_EQ(QDir::cleanPath(QFile::decodeName(Launcher::settingsFilePath().c_str())),
                  QDir::cleanPath(qt));
    }
    set("XDG_CONFIG_HOME", hadConfig ? savedConfig.constData() : nullptr);
    set("HOME", savedHome.constData());
}

TEST(LauncherMessageLanguage, FollowsTheLocaleEnvironmentByTheUsualPrecedence) {
    struct Case {
        std::map<std::string, std::string> environment;
        Language expected;
    };
    const Language en = Language::English, pl = Language::Polish;
    // LC_ALL comes before LC_MESSAGES, which comes before LANG, and an empty value counts as
    // unset. Only the code pl alone or followed by _, . or @ selects Polish. LANGUAGE is consulted
    // only when some locale is set and it is not C or POSIX (C.UTF-8 still allows it), empty
    // entries are skipped, and its first remaining entry decides even when unknown, as "de:pl"
    // giving English shows.
    const std::vector<Case> cases = {
        {{}, en},
        {{{"LANG", "pl_PL.UTF-8"}}, pl},
        {{{"LANG", "pl"}}, pl},
        {{{"LANG", "pl_PL@euro"}}, pl},
        {{{"LANG", "de_DE.UTF-8"}}, en},
        // Another language whose code starts with the same letters.
        {{{"LANG", "plt_MG.UTF-8"}}, en},
        {{{"LANG", "pl_PL.UTF-8"}, {"LC_ALL", "C"}}, en},
        {{{"LANG", "pl_PL.UTF-8"}, {"LC_ALL", "POSIX"}}, en},
        {{{"LANG", "pl_PL.UTF-8"}, {"LC_ALL", ""}}, pl},
        {{{"LANG", "pl_PL.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "pl_PL.UTF-8"}}, pl},
        {{{"LC_ALL", "pl_PL.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, pl},
        // LANGUAGE lists the preferred languages, the first deciding, unless the locale is C.
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "pl:en"}}, pl},
        {{{"LANG", "pl_PL.UTF-8"}, {"LANGUAGE", "en_GB:pl"}}, en},
        {{{"LANG", "pl_PL.UTF-8"}, {"LANGUAGE", "de:pl"}}, en},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "::pl_PL"}}, pl},
        {{{"LANG", "pl_PL.UTF-8"}, {"LANGUAGE", ""}}, pl},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "pl"}}, pl},
        {{{"LC_ALL", "C"}, {"LANG", "pl_PL.UTF-8"}, {"LANGUAGE", "pl"}}, en},
        {{{"LANGUAGE", "pl"}}, en},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.environment)
            trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        // A lookup function stands in for getenv, so each case is a map and the process
        // environment is never changed.
        const Language language = Launcher::environmentLanguage([&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(language, c.expected);
    }
    // The in-app choice comes first; "system", and anything unknown, follows the environment.
    EXPECT_EQ(Launcher::languageOfSelection("pl", en), pl);
    EXPECT_EQ(Launcher::languageOfSelection("en", pl), en);
    EXPECT_EQ(Launcher::languageOfSelection("system", pl), pl);
    // The selection is matched case-sensitively: "PL" is unknown and falls back to the
    // environment's language.
    EXPECT_EQ(Launcher::languageOfSelection("PL", en), en);
    // No stored value falls back the same way.
    EXPECT_EQ(Launcher::languageOfSelection(std::nullopt, pl), pl);
}

// Each text says the same in both languages: whole lines, the same arguments, and a translation.
TEST(LauncherMessages, EveryTextIsTranslatedWithTheSameArguments) {
    // Placeholders are %1 to %9; sorting the found list makes the comparison ignore the order each
    // language uses them in.
    const QRegularExpression argument(QStringLiteral("%[1-9]"));
    const auto arguments = [&](const std::string& text) {
        QStringList found;
        for (const QRegularExpressionMatch& match : argument.globalMatch(QString::fromStdString(text)))
            found << match.captured();
        found.sort();
        return found;
    };
    // Runs through every Message value from 0 to RequestNotTaken, so that enumerator has to stay
    // the last for the loop to cover all texts.
    for (int i = 0; i <= int(Launcher::Message::RequestNotTaken); ++i) {
        SCOPED_TRACE(i);
        const auto message = Launcher::Message(i);
        const std::string english = Launcher::message(message, Language::English);
        const std::string polish = Launcher::message(message, Language::Polish);
        // Each text must end in a newline and differ between the languages, so an untranslated
        // copy fails.
        EXPECT_TRUE(english.ends_with('\n') && polish.ends_with('\n'));
        EXPECT_NE(english, polish);
        EXPECT_EQ(arguments(english), arguments(polish));
        // Decoding and re-encoding changes invalid UTF-8, so only a valid string comes back
        // identical.
        EXPECT_EQ(QString::fromUtf8(polish).toUtf8().toStdString(), polish) << "valid UTF-8";
    }
    // An argument goes in as given, even when it looks like a placeholder.
    EXPECT_EQ(Launcher::message(Launcher::Message::ProgramNotStarted, Language::English, {"/opt/%2", "gone"}),
              "Quillstack: cannot start the program /opt/%2: gone\n");
    // The Polish text has its own quotation marks around the option, which stays exactly as typed.
    EXPECT_EQ(
        Launcher::message(Launcher::Message::UnknownOption, Language::Polish, {"--setings"}),
        "quillstack: nieznana opcja „--setings”\nWpisz „quillstack --help”, aby zobaczyć dostępne opcje.\n");
}

} // namespace
