// The real binary loads its heavy engines when they are first used, from the modules beside it:
// started and at rest it maps none of them (nor JavaScriptCore, Tesseract, Leptonica or Qt Network);
// the first recognised picture still works and maps only its own; the first code preview starts the
// highlighting helper, which maps the highlighting module and JavaScriptCore (the program never
// does) and ends once the previews are idle. Without the modules, or with modules it cannot use, it
// says so and goes on without the engines; an installed program finds its modules and its helper,
// and looks for them nowhere else.
#include "InstallBuildTree.h"
#include "RunningQuillstack.h"
#include "TextPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kRecognitionTimeoutMs = 60000;

// What each engine brings into the process: its module and the libraries only it links.
const QStringList kRecognitionFiles{"quillstack-text-recognition.so", "libtesseract", "liblept"};
const QStringList kHighlightingFiles{"quillstack-highlighting.so", "libjavascriptcoregtk"};
const QString kHighlightingHelper = QStringLiteral("quillstack-highlighter");
const QStringList kWebImageFiles{"quillstack-web-images.so", "libQt6Network"};

QStringList mappedOf(const QString& mapped, const QStringList& files) {
    QStringList found;
    for (const QString& file : files)
        if (mapped.contains(file))
            found << file;
    return found;
}

// A picture with one line of text, as a PNG file the clipboard owner serves.
QString writeTextPicture(const QString& path) {
    textPicture(QStringLiteral("Quarterly invoice 2048")).save(path, "PNG");
    return path;
}

bool copyPicture(const QString& path) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", path});
    return xclip.waitForFinished(5000) && xclip.exitCode() == 0;
}

const QByteArray kCode = "#include <vector>\n\nint main() {\n    std::vector<int> values{1, 2, 3};\n"
                         "    return values[0]; // \"first\"\n}\n";

// The runs of the first code preview's highlighting, from the diagnostic log; -1 before it.
int highlightedRuns(const QString& log) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("code highlighted in (\\d+) runs")).match(log);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

class EngineModulesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        quillstack.setEnvironment(QStringLiteral("QUILLSTACK_STARTUP_PHASES"), QStringLiteral("1"));
    }

    void startAndRest() {
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true, "windowPosition": "center"})"))
            << qPrintable(quillstack.log());
        // The panel is built in idle time after the start; then the program is at rest.
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.log().contains("phase panel built"); }, 15000))
            << qPrintable(quillstack.log());
        // Idle a while: what the tests then find not loaded must not be loaded by the start either.
        QTest::qWait(500);
    }

    // Copies the picture and waits until the history has it, with its recognised text when
    // `recognised`.
    void copyPictureAndWait(bool recognised) {
        ASSERT_TRUE(copyPicture(writeTextPicture(home.filePath("picture.png"))));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (quillstack.storedValues("typeRaw").value(0) != "image")
                    return false;
                return !recognised ||
                       quillstack.storedValues("ocrText").value(0).contains("invoice", Qt::CaseInsensitive);
            },
            kRecognitionTimeoutMs))
            << qPrintable(quillstack.storedValues("ocrText").value(0)) << qPrintable(quillstack.log());
    }

    // Copies code, shows the panel (which previews the newest item) and waits for the highlighting.
    void previewCode() {
        ASSERT_TRUE(RunningQuillstack::copyText(kCode));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return quillstack.storedValues("typeRaw").value(0) == "code"; }, 10000))
            << qPrintable(quillstack.log());
        ASSERT_EQ(quillstack.launchAgain({QStringLiteral("--show-history")}).exitCode, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return highlightedRuns(quillstack.log()) >= 0; }, 20000))
            << qPrintable(quillstack.log());
    }

    // Starts with the modules of `moduleDir` and sees the program go on without both engines, after
    // saying once for each module why it is unavailable.
    void expectToGoOnWithout(const QString& moduleDir, const char* recognitionWhy,
                             const char* highlightingWhy) {
        quillstack.setEnvironment(QStringLiteral("QUILLSTACK_MODULE_DIR"), moduleDir);
        startAndRest();

        // The picture is kept, without text.
        copyPictureAndWait(false);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !unavailable("quillstack-text-recognition.so").isEmpty(); }, 20000))
            << qPrintable(quillstack.log());
        const QString recognition = unavailable("quillstack-text-recognition.so");
        EXPECT_TRUE(recognition.contains(QString::fromUtf8(recognitionWhy))) << qPrintable(recognition);
        EXPECT_TRUE(recognition.endsWith("); no text is recognised in pictures.")) << qPrintable(recognition);
        EXPECT_TRUE(quillstack.storedValues("ocrText").value(0).isEmpty());

        // The code is shown plain.
        previewCode();
        EXPECT_EQ(highlightedRuns(quillstack.log()), 0);
        const QString highlighting = unavailable("quillstack-highlighting.so");
        EXPECT_TRUE(highlighting.contains(QString::fromUtf8(highlightingWhy)))
            << qPrintable(quillstack.log());
        EXPECT_TRUE(highlighting.endsWith("); code is shown without colours.")) << qPrintable(highlighting);
        EXPECT_EQ(quillstack.log().count("is unavailable"), 2) << "said once per module";
        EXPECT_EQ(quillstack.process().state(), QProcess::Running);
    }

    // Installs the build tree into the home's "prefix" and runs the installed command.
    void installIntoHome() {
        const QString failure = installBuildTree(home.filePath("prefix"));
        ASSERT_TRUE(failure.isEmpty()) << qPrintable(failure);
        quillstack.setBinary(home.filePath("prefix/bin/quillstack"));
    }

    // The line of the log that says module `file` is unavailable; empty when there is none.
    QString unavailable(const char* file) const {
        const QString start =
            QStringLiteral("Quillstack: %1 is unavailable (").arg(QString::fromLatin1(file));
        for (const QString& line : quillstack.log().split(u'\n')) {
            if (line.startsWith(start))
                return line;
        }
        return {};
    }

    QTemporaryDir home;
    RunningQuillstack quillstack;
};

TEST_F(EngineModulesEndToEnd, EnginesAreLoadedWhenFirstUsedAndNotBefore) {
    startAndRest();
    const QString atRest = quillstack.mappedFiles();
    ASSERT_FALSE(atRest.isEmpty());
    EXPECT_EQ(mappedOf(atRest, kRecognitionFiles + kHighlightingFiles + kWebImageFiles), QStringList())
        << "started and at rest";

    copyPictureAndWait(true);
    const QString afterRecognition = quillstack.mappedFiles();
    EXPECT_EQ(mappedOf(afterRecognition, kRecognitionFiles), kRecognitionFiles);
    EXPECT_EQ(mappedOf(afterRecognition, kHighlightingFiles + kWebImageFiles), QStringList());

    previewCode();
    EXPECT_GT(highlightedRuns(quillstack.log()), 3) << "the code is coloured";
    // The helper is read while it still runs: it ends 5 s after the last code to highlight.
    const std::optional<qint64> helper = quillstack.child(kHighlightingHelper);
    const QString afterPreview = quillstack.mappedFiles();
    EXPECT_EQ(mappedOf(afterPreview, kHighlightingFiles + kWebImageFiles), QStringList())
        << "the highlighting engine is the helper's; no remote picture was asked for";
    ASSERT_TRUE(helper) << "the highlighting helper runs";
    EXPECT_EQ(mappedOf(RunningQuillstack::mappedFilesOf(*helper), kHighlightingFiles), kHighlightingFiles);
    EXPECT_FALSE(quillstack.log().contains("unavailable")) << qPrintable(quillstack.log());

    // Once the previews are idle the helper ends, and all of JavaScriptCore's memory with it.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !QDir(QStringLiteral("/proc/%1").arg(*helper)).exists(); }, 30000))
        << "ended and reaped";
    EXPECT_FALSE(quillstack.child(kHighlightingHelper));
}

TEST_F(EngineModulesEndToEnd, WithoutTheModulesTheProgramSaysSoAndGoesOnWithoutTheEngines) {
    QTemporaryDir emptyModules;
    expectToGoOnWithout(emptyModules.path(), "cannot open shared object file",
                        "cannot open shared object file");
}

// Modules the program cannot use: a highlighting module of another build (whose factory would end
// the process) and a text recognition module whose factory throws.
TEST_F(EngineModulesEndToEnd, AModuleOfAnotherBuildOrOneThatFailsIsRefusedLikeAMissingOne) {
    expectToGoOnWithout(QStringLiteral(QS_TEST_FOREIGN_MODULE_DIR), "its engine failed: no language data",
                        "built for another version: 0.0.1 interface 2 instead of " QS_TEST_PROGRAM_VERSION
                        " interface 2");
}

// The program installed into a prefix of its own finds the modules installed beside it.
TEST_F(EngineModulesEndToEnd, AnInstalledProgramFindsItsModules) {
    ASSERT_NO_FATAL_FAILURE(installIntoHome());
    const QString modules = home.filePath(QStringLiteral("prefix/" QS_TEST_MODULE_INSTALL_DIR));
    startAndRest();

    copyPictureAndWait(true);
    previewCode();
    EXPECT_GT(highlightedRuns(quillstack.log()), 3);
    const std::optional<qint64> helper = quillstack.child(kHighlightingHelper);
    ASSERT_TRUE(helper);
    const QString mapped = quillstack.mappedFiles();
    const QString helperMapped = RunningQuillstack::mappedFilesOf(*helper);
    EXPECT_TRUE(mapped.contains(QDir(modules).filePath("quillstack-text-recognition.so")))
        << qPrintable(mapped);
    EXPECT_TRUE(helperMapped.contains(QDir(modules).filePath("quillstack-highlighting.so")))
        << qPrintable(helperMapped);
    EXPECT_TRUE(mapped.contains(home.filePath("prefix/libexec/quillstack")));
    EXPECT_TRUE(helperMapped.contains(home.filePath("prefix/libexec/quillstack-highlighter")));
}

// An installed program whose helper or module is missing beside it looks for them nowhere else (the
// configured prefix may hold another version's): it says where each is missing and goes on without.
TEST_F(EngineModulesEndToEnd, AnInstalledProgramMissingItsHelperOrAModuleLooksNowhereElse) {
    ASSERT_NO_FATAL_FAILURE(installIntoHome());
    const QString helper = home.filePath(QStringLiteral("prefix/libexec/quillstack-highlighter"));
    const QString module =
        home.filePath(QStringLiteral("prefix/" QS_TEST_MODULE_INSTALL_DIR "/quillstack-text-recognition.so"));
    ASSERT_TRUE(QFile::remove(helper));
    ASSERT_TRUE(QFile::remove(module));
    startAndRest();

    copyPictureAndWait(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !unavailable("quillstack-text-recognition.so").isEmpty(); }, 20000))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(
        unavailable("quillstack-text-recognition.so").contains(module + QStringLiteral(": cannot open")))
        << qPrintable(quillstack.log());
    previewCode();
    EXPECT_EQ(highlightedRuns(quillstack.log()), 0);
    EXPECT_EQ(
        unavailable("quillstack-highlighter"),
        QStringLiteral("Quillstack: quillstack-highlighter is unavailable (%1: No such file or directory); "
                       "code is shown without colours.")
            .arg(helper));
    EXPECT_EQ(quillstack.process().state(), QProcess::Running);
}

} // namespace
