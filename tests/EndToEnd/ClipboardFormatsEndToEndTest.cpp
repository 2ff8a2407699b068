// The real quillstack binary under the test session, against what other programs put on the
// clipboard: a clip deleted in the panel stays deleted through later requests to show the history,
// and a copy from a web page (HTML beside its text) is kept as rich text and goes back with its
// HTML when picked, as RTF goes back as RTF; HTML offered as its own text is kept with the text it
// shows; a clipboard-keeping daemon that takes the clipboard over with the same bytes brings nothing
// back. Other programs are xclip and the test selection owner;
// keys are real X input from xdotool.
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TestSession::Child;

void xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
}

// What the clipboard offers for `target` right now.
QByteArray clipboardContent(const QString& target) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", target});
    if (!xclip.waitForFinished(5000))
        return {};
    return xclip.readAllStandardOutput();
}

class ClipboardFormatsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            quillstack.start(R"({"hasCompletedOnboarding": true, "ignoredBundleIDs": ["QsIgnoredApp"]})"))
            << qPrintable(quillstack.log());
    }

    void copyText(const QByteArray& text) {
        ASSERT_TRUE(RunningQuillstack::copyText(text));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 10000))
            << qPrintable(quillstack.storedTexts().join(u'|')) << qPrintable(quillstack.log());
    }

    // Another program takes the clipboard offering each target with its bytes, as a browser or an
    // office program does; it keeps it until the next copy or until ownerExits().
    void offer(const QList<std::pair<QString, QByteArray>>& targets, const QStringList& flags = {}) {
        const QStringList arguments =
            flags + TestSession::offerArguments(targets, quillstack.homePath(QString()));
        m_owner = std::make_unique<Child>(QStringLiteral(QS_TEST_SELECTION_OWNER), arguments);
        ASSERT_TRUE(m_owner->waitForLine(QStringLiteral("owner")).has_value());
    }
    // Offers `text` as offer() does and waits until the program has read it.
    void offerAndWaitForTheRead(const QList<std::pair<QString, QByteArray>>& targets) {
        offer(targets, {"--tell-served"});
        ASSERT_TRUE(m_owner->waitForLine(QStringLiteral("served")).has_value())
            << qPrintable(quillstack.log());
    }
    // The program that offered the clipboard exits, and the clipboard has no owner.
    void ownerExits() { m_owner.reset(); }

    // The windows of the running program that can be seen.
    int visibleWindows() {
        Child search(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--pid", QString::number(quillstack.process().processId())});
        search.waitForExit();
        return search.process().readAllStandardOutput().trimmed().split('\n').size();
    }

    // Deletes the selected (newest) item in the panel as the user does: the last entry of its
    // context menu.
    void deleteNewestInPanel() {
        requestHistory();
        const int windows = visibleWindows();
        xdotool({"key", "shift+F10"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows() > windows; }, 5000)) << "no context menu";
        xdotool({"key", "Up", "Return"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows() == windows; }, 5000));
        xdotool({"key", "Escape"});
    }

    // Asks the running instance for its history as another program does, and waits until the
    // panel is shown and has the keyboard focus.
    void requestHistory() {
        const qsizetype shown = quillstack.log().count(QStringLiteral("show the history panel"));
        const RunningQuillstack::LaunchOutcome outcome = quillstack.launchAgain({"--show-history"});
        ASSERT_EQ(outcome.exitCode, 0) << qPrintable(outcome.standardError);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.log().count(QStringLiteral("show the history panel")) > shown; }, 5000))
            << qPrintable(quillstack.log());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panelHasFocus(); }, 5000)) << qPrintable(quillstack.log());
    }

    bool panelHasFocus() {
        Child search(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--pid", QString::number(quillstack.process().processId()),
                      "--name", "^Quillstack$"});
        search.waitForExit();
        const QByteArray found = search.process().readAllStandardOutput().trimmed();
        return !found.isEmpty() && TestSession::hasInputFocus(found.split('\n').first().toUInt());
    }

    // A window of the program the user works in, in front with the keyboard focus; its WM_CLASS
    // class names the program.
    std::unique_ptr<Child> openEditor(const QString& program = QStringLiteral("QsFormatsEditor")) {
        auto editor = std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW),
                                              QStringList{"--class", "qs-formats," + program});
        const quint32 id = editor->waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(TestSession::waitForInputFocus(id));
        return editor;
    }

    // Opens the panel over `editor` and picks the newest item with Return, as the user does; the
    // item is written back and pasted into the editor.
    void pickNewestInto(Child& editor, const QString& pastedText) {
        requestHistory();
        xdotool({"key", "Return"});
        EXPECT_EQ(editor.waitForLine(QStringLiteral("text ")), pastedText)
            << qPrintable(editor.lines()) << qPrintable(quillstack.log());
    }

    RunningQuillstack quillstack;

private:
    std::unique_ptr<Child> m_owner;
};

// A password copied by mistake and deleted must not come back while the clipboard still holds it,
// however often other programs ask for the history.
TEST_F(ClipboardFormatsEndToEnd, ADeletedClipStaysDeletedThroughRequestsToShowTheHistory) {
    copyText("kept words");
    copyText("password copied by mistake");

    // Deleted from the panel as the user does: the context menu of the selected (newest) item,
    // whose last entry is Delete.
    requestHistory();
    const qsizetype menus = quillstack.log().count(QStringLiteral("context menu shown"));
    xdotool({"key", "shift+F10"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.log().count(QStringLiteral("context menu shown")) > menus; }, 30000))
        << qPrintable(quillstack.log());
    xdotool({"key", "Up", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts() == QStringList{"kept words"}; }, 5000))
        << qPrintable(quillstack.storedTexts().join(u'|')) << qPrintable(quillstack.log());
    xdotool({"key", "Escape"});

    for (int i = 0; i < 3; ++i) {
        requestHistory();
        xdotool({"key", "Escape"});
    }
    // The last request's checks run a quarter of a second after it; give them time to do harm.
    QTest::qWait(1000);
    EXPECT_EQ(quillstack.storedTexts(), QStringList{"kept words"}) << qPrintable(quillstack.log());
    EXPECT_EQ(clipboardContent(QStringLiteral("UTF8_STRING")), "password copied by mistake")
        << "the clipboard still holds it";

    copyText("a new copy");
    EXPECT_EQ(quillstack.storedTexts(), (QStringList{"a new copy", "kept words"}));
}

// A copy from a web page: the HTML beside the text makes a rich-text item, and a pick puts both
// back. An RTF copy still goes back as RTF; HTML without text beside it is kept with the text it
// shows.
TEST_F(ClipboardFormatsEndToEnd, WebPageAndOfficeCopiesGoBackInTheFormatTheyCameIn) {
    const auto editor = openEditor();
    const QByteArray html =
        "<meta charset='utf-8'><p><b>Release notes</b>: ship on <i>Friday</i> – zażółć</p>";
    const QByteArray text = "Release notes: ship on Friday – zażółć";
    offer({{"UTF8_STRING", text}, {"text/html", html}});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 10000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("richText"));
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("richData")).value(0), QString::fromUtf8(html));

    pickNewestInto(*editor, QString::fromUtf8(text));
    const QByteArray targets = clipboardContent(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("text/html")) << targets.constData();
    EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.constData();
    EXPECT_FALSE(targets.contains("text/rtf")) << targets.constData();
    EXPECT_EQ(clipboardContent(QStringLiteral("text/html")), html);
    EXPECT_EQ(clipboardContent(QStringLiteral("UTF8_STRING")), text);
    EXPECT_EQ(quillstack.storedTexts().size(), 1) << "our own write only moved the item to the top";

    const QByteArray rtf = R"({\rtf1\ansi {\b Budget} for May})";
    offer({{"UTF8_STRING", "Budget for May"}, {"text/rtf", rtf}, {"text/html", "<b>Budget</b> for May"}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("Budget for May"); }, 10000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("richData")).value(0), QString::fromUtf8(rtf));
    pickNewestInto(*editor, QString::fromUtf8(text) + QStringLiteral("Budget for May"));
    const QByteArray rtfTargets = clipboardContent(QStringLiteral("TARGETS"));
    EXPECT_TRUE(rtfTargets.contains("text/rtf")) << rtfTargets.constData();
    EXPECT_FALSE(rtfTargets.contains("text/html")) << rtfTargets.constData();
    EXPECT_EQ(clipboardContent(QStringLiteral("text/rtf")), rtf);

    // HTML alone is kept as well, with the text it shows as its plain text, and goes back as both.
    const QByteArray alone = "<p>no text <b>beside</b>\n me</p><script>x()</script>";
    offer({{"text/html", alone}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("no text beside me"); }, 10000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("richText"));
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("richData")).value(0), QString::fromUtf8(alone));
    pickNewestInto(*editor, QString::fromUtf8(text) + QStringLiteral("Budget for May") +
                                QStringLiteral("no text beside me"));
    EXPECT_EQ(clipboardContent(QStringLiteral("text/html")), alone);
    EXPECT_EQ(clipboardContent(QStringLiteral("UTF8_STRING")), "no text beside me");
    copyText("plain after the HTML");
    EXPECT_EQ(quillstack.storedTexts(), (QStringList{"plain after the HTML", "no text beside me",
                                                     "Budget for May", QString::fromUtf8(text)}));
}

// A program with only HTML that answers every text target with its markup too (as wl-copy --type
// text/html does): the item's text is what the HTML shows, so the row reads as words, search finds
// them, and a pick pastes them, not the tags; the HTML goes back beside them.
TEST_F(ClipboardFormatsEndToEnd, HtmlGivenAsItsOwnTextIsKeptWithTheTextItShows) {
    const auto editor = openEditor();
    const QByteArray markup = "<p><b>Quarterly</b> report &amp; <i>plans</i></p>";
    offer({{"text/html", markup}, {"UTF8_STRING", markup}, {"STRING", markup}, {"TEXT", markup}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("Quarterly report & plans"); },
        10000))
        << qPrintable(quillstack.storedTexts().join(u'|')) << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("richText"));
    EXPECT_EQ(quillstack.storedValues(QStringLiteral("richData")).value(0), QString::fromUtf8(markup));

    pickNewestInto(*editor, QStringLiteral("Quarterly report & plans"));
    EXPECT_EQ(clipboardContent(QStringLiteral("UTF8_STRING")), "Quarterly report & plans");
    EXPECT_EQ(clipboardContent(QStringLiteral("text/html")), markup);
}

// A clipboard-keeping daemon takes the clipboard over when the program that copied exits: the owner
// goes, then the daemon owns the very same bytes (only the text, without the markers the program
// offered) while another window is in front. That is the same copy, not a new one.
TEST_F(ClipboardFormatsEndToEnd, ADaemonTakingTheClipboardOverWithTheSameBytesAddsNothing) {
    std::unique_ptr<Child> window;
    QByteArray secret;
    auto waitForTop = [&](const QByteArray& text) {
        return QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); },
                               10000);
    };
    auto toggleMonitoring = [&](const QString& expected) {
        EXPECT_EQ(quillstack.launchAgain({"--toggle-monitoring"}).standardOutput, expected);
    };

    struct Case {
        const char* name;
        // The copy of `secret`, and what the user does before the program exits.
        std::function<void()> copy;
        // What the history must hold once the daemon's copy is taken; nothing: what it held before,
        // times and sources included.
        std::optional<QStringList> expected;
    };
    const QList<Case> cases{
        {"deleted, it stays deleted",
         [&] {
             offer({{"UTF8_STRING", secret}});
             ASSERT_TRUE(waitForTop(secret)) << qPrintable(quillstack.log());
             deleteNewestInPanel();
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return !quillstack.storedTexts().contains(QString::fromUtf8(secret)); }, 5000));
         },
         std::nullopt},
        {"in the history, it keeps its time and source",
         [&] {
             offer({{"UTF8_STRING", secret}, {"text/html", "<b>" + secret + "</b>"}});
             ASSERT_TRUE(waitForTop(secret)) << qPrintable(quillstack.log());
         },
         std::nullopt},
        {"concealed, it is not stored without its marker",
         [&] {
             offerAndWaitForTheRead({{"UTF8_STRING", secret}, {"x-kde-passwordManagerHint", "secret"}});
         },
         std::nullopt},
        {"transient, it is not stored without its marker",
         [&] {
             offerAndWaitForTheRead({{"UTF8_STRING", secret}, {"org.nspasteboard.TransientType", ""}});
         },
         std::nullopt},
        {"copied in an ignored program, it is not stored",
         [&] {
             window = openEditor(QStringLiteral("QsIgnoredApp"));
             offerAndWaitForTheRead({{"UTF8_STRING", secret}});
         },
         std::nullopt},
        {"copied while paused, it is not stored",
         [&] {
             toggleMonitoring(QStringLiteral("Monitoring paused.\n"));
             offerAndWaitForTheRead({{"UTF8_STRING", secret}});
             toggleMonitoring(QStringLiteral("Monitoring resumed.\n"));
         },
         std::nullopt},
        {"copied again after a different copy, it is a new copy",
         [&] {
             offer({{"UTF8_STRING", secret}});
             ASSERT_TRUE(waitForTop(secret)) << qPrintable(quillstack.log());
             ASSERT_TRUE(quillstack.copyIntoHistory("a different copy"));
         },
         QStringList{"copied again after a different copy, it is a new copy", "a different copy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        secret = QByteArray(c.name);
        ASSERT_TRUE(quillstack.copyIntoHistory("before: " + secret));
        window = openEditor();
        c.copy();
        if (HasFatalFailure())
            return;
        const QStringList texts = quillstack.storedTexts();
        const QStringList times = quillstack.storedValues(QStringLiteral("createdAt"));
        const QStringList sources = quillstack.storedValues(QStringLiteral("sourceAppBundleID"));

        window = openEditor(QStringLiteral("QsOtherProgram"));
        ownerExits();
        offerAndWaitForTheRead({{"UTF8_STRING", secret}});
        // Changes are taken in order: once a later copy is in, the daemon's has been dealt with.
        ASSERT_TRUE(quillstack.copyIntoHistory("after: " + secret));

        if (c.expected) {
            EXPECT_EQ(quillstack.storedTexts().mid(1, c.expected->size()), *c.expected);
        } else {
            EXPECT_EQ(quillstack.storedTexts().mid(1), texts);
            EXPECT_EQ(quillstack.storedValues(QStringLiteral("createdAt")).mid(1), times);
            EXPECT_EQ(quillstack.storedValues(QStringLiteral("sourceAppBundleID")).mid(1), sources);
        }
    }
}

} // namespace
