// The preview pane offscreen: its content by kind, the Markdown modes, the inline editor and its
// keys, links that may open, clipboard text never read as markup, the smart actions and the
// recognised text pasting through the hand-off, the footer, and the editor hand-off.
#include "PreviewFixture.h"

#include <MarkdownLookalikes.h>

#include <Analysis/CodeDetector.h>
#include <App/FieldPastes.h>
#include <App/LanguageManager.h>
#include <Capture/VeskIntegration.h>
#include <Platform/Fakes/FakeAppearanceProvider.h>
#include <Platform/Fakes/FakeTextPasteReader.h>
#include <UI/Design/Transition.h>
#include <UI/LargeText/LargeTextEditor.h>
#include <UI/Preview/Markdown/MarkdownPreviewView.h>
#include <UI/Preview/PreviewPresentation.h>
#include <UI/Preview/PreviewWidgets.h>
#include <UI/Preview/QuickLookView.h>
#include <UI/Preview/VeskPromoOverlay.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextEdit>

namespace {

using PreviewWidgets::SegmentedSwitch;

// This is 23 characters long, which is the "Characters: 23" expected in the language test.
const QString kMarkdown = QStringLiteral("# Plan\n\n- write\n- ship\n");

// Returns null when no button has that name. Tests use this to check that a button is absent.
QAbstractButton* button(const QWidget& pane, const char* name) {
    return pane.findChild<QAbstractButton*>(QString::fromLatin1(name));
}

// Records every key press that reaches it: what passes a child goes up to its parent.
class KeyWitness : public QObject {
public:
    // Key codes in the order they were pressed.
    QList<int> keys;

protected:
    // Returning false lets every event go on, so watching never changes what the pane receives.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
};

class PreviewPaneTest : public PreviewFixture {};

// For each kind of item, the case gives the content widget's object name, whether an Edit button
// and a mode switch exist, and the type label. Images and files have no Edit button, and only
// Markdown text gets the switch.
TEST_F(PreviewPaneTest, ContentHeaderAndEditByKind) {
    const struct {
        const char* name;
        ClipboardItemPtr item;
        const char* content;
        bool edit;
        bool modes;
        QString label;
    } cases[] = {
        {"text", item(ItemType::text, QStringLiteral("Lunch at noon.")), "textContent", true, false, "Text"},
        {"markdown", item(ItemType::text, kMarkdown), "markdownContent", true, true, "Text"},
        {"code", item(ItemType::code, QStringLiteral("let x = 1"), QStringLiteral("rust")), "codePreview",
         true, false, "Code"},
        {"image", picture(QSize(40, 30)), "imagePreview", false, false, "Image"},
        {"link", item(ItemType::url, QStringLiteral("https://example.org")), "linkContent", true, false,
         "Link"},
        {"colour", item(ItemType::color, QStringLiteral("#3E8EDE")), "colorContent", true, false, "Color"},
        {"file", item(ItemType::file, QStringLiteral("/home/anna/a.txt")), "textContent", false, false,
         "File"},
        {"snippet", item(ItemType::snippet, QStringLiteral("Regards")), "snippetContent", true, false,
         "Snippet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = pane(c.item);
        ASSERT_NE(shown->content(), nullptr);
        EXPECT_EQ(shown->content()->objectName(), QString::fromLatin1(c.content));
        EXPECT_EQ(button(*shown, "editButton") != nullptr, c.edit);
        EXPECT_EQ(shown->findChild<SegmentedSwitch*>() != nullptr, c.modes);
        EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("typeLabel"))->text(), c.label);
    }
    // A pane with no item shows a placeholder and has no content widget.
    auto empty = pane(nullptr);
    EXPECT_NE(empty->findChild<QWidget*>(QStringLiteral("previewPlaceholder")), nullptr);
    EXPECT_EQ(empty->content(), nullptr);
}

TEST_F(PreviewPaneTest, MarkdownStartsRenderedAndTheSwitchGoesWhileEditing) {
    auto shown = pane(item(ItemType::text, kMarkdown));
    auto* modes = shown->findChild<SegmentedSwitch*>();
    ASSERT_NE(modes, nullptr);
    EXPECT_TRUE(shown->showsMarkdownPreview());
    // Segment 1 is the rendered view and segment 0 the source.
    EXPECT_EQ(modes->current(), 1);
    // The rendered Markdown follows the preview font size in place: no new view, so the reader keeps
    // the scroll position.
    const QPointer<QWidget> rendered(shown->content());
    defaults.setValue(QStringLiteral("previewFontSize"), 16);
    EXPECT_EQ(shown->content(), rendered.data());
    auto* markdown = qobject_cast<MarkdownPreviewView*>(shown->content());
    ASSERT_NE(markdown, nullptr);
    EXPECT_EQ(markdown->fontSize(), 16);
    // Clicking segment 0 shows the source as plain text, with exactly the Markdown text.
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(0).center());
    EXPECT_FALSE(shown->showsMarkdownPreview());
    EXPECT_EQ(shown->content()->objectName(), QStringLiteral("textContent"));
    EXPECT_EQ(shown->shownText(), kMarkdown);

    // While editing, both the mode switch and the Edit button are removed. Cancelling brings the
    // switch back on the mode chosen last.
    button(*shown, "editButton")->click();
    EXPECT_TRUE(shown->isEditing());
    EXPECT_EQ(shown->findChild<SegmentedSwitch*>(), nullptr);
    EXPECT_EQ(button(*shown, "editButton"), nullptr);
    button(*shown, "cancelEditing")->click();
    EXPECT_FALSE(shown->isEditing());
    ASSERT_NE(shown->findChild<SegmentedSwitch*>(), nullptr);
    EXPECT_EQ(shown->findChild<SegmentedSwitch*>()->current(), 0)
        << "the chosen mode stays while the pane lives";
}

// A code item opens as highlighted code, with no Markdown mode, though its regular expressions,
// template strings or comments score as Markdown; a Markdown file copied from a programmers' editor
// (a code item too) opens rendered.
TEST_F(PreviewPaneTest, ACodeItemOpensAsCodeUnlessItIsAMarkdownFile) {
    const struct {
        std::vector<MarkdownLookalikes::Snippet> snippets;
        const char* content;
        bool modes;
    } kinds[] = {
        {MarkdownLookalikes::code(), "codePreview", false},
        {MarkdownLookalikes::markdown(), "markdownContent", true},
    };
    for (const auto& kind : kinds) {
        for (const MarkdownLookalikes::Snippet& snippet : kind.snippets) {
            SCOPED_TRACE(snippet.name);
            // Every snippet is stored as a code item with the language `CodeDetector` guesses.
            // Only the Markdown snippets must open rendered with the switch.
            auto shown = pane(item(ItemType::code, snippet.text, CodeDetector::guessLanguage(snippet.text)));
            ASSERT_NE(shown->content(), nullptr);
            EXPECT_EQ(shown->content()->objectName(), QString::fromLatin1(kind.content));
            EXPECT_EQ(shown->findChild<SegmentedSwitch*>() != nullptr, kind.modes);
        }
    }
}

// Entering and leaving the editor fade the new content in; under Reduce Motion it is there at once.
TEST_F(PreviewPaneTest, EditingFadesItsContentInUnlessMotionIsReduced) {
    Platform::FakeAppearanceProvider appearance;
    // The fake provider is installed globally and destroyed when the test ends. That is why it is
    // removed again at the end, before any later test can use it.
    QS::Motion::setAppearanceProvider(&appearance);
    for (const bool reduced : {false, true}) {
        appearance.setReduceMotion(reduced);
        auto shown = pane(item(ItemType::text, QStringLiteral("Dear team")));
        // Beginning and then cancelling editing each replace the content. Its fade must be running
        // at once unless motion is reduced, and once settled the content has no graphics effect.
        for (const bool editing : {true, false}) {
            if (editing)
                shown->beginEditing();
            else
                shown->cancelEditing();
            QWidget* content = shown->content();
            ASSERT_NE(content, nullptr);
            EXPECT_EQ(QS::Transition::isRunning(*content), !reduced) << "editing " << editing;
            EXPECT_TRUE(QTest::qWaitFor([&] { return !QS::Transition::isRunning(*content); }, 5000));
            EXPECT_EQ(content->graphicsEffect(), nullptr) << "the settled content draws without an effect";
        }
    }
    QS::Motion::setAppearanceProvider(nullptr);
}

TEST_F(PreviewPaneTest, EditorKeys) {
    auto shown = pane(item(ItemType::text, QStringLiteral("Dear team")));
    KeyWitness witness;
    // The filter sits on the pane, so it sees only the keys the draft passes up to its parent.
    shown->installEventFilter(&witness);
    QSignalSpy finished(shown.get(), &PreviewPane::editingFinished);
    shown->beginEditing();
    auto* draft = shown->findChild<QPlainTextEdit*>(QStringLiteral("draft"));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->toPlainText(), QStringLiteral("Dear team"));
    draft->moveCursor(QTextCursor::End);
    // Plain Return inserts a newline, and Ctrl+Return pastes the whole draft.
    QTest::keyClick(draft, Qt::Key_Return);
    QTest::keyClicks(draft, QStringLiteral("Thanks"));
    EXPECT_TRUE(pasted.isEmpty()) << "Return makes a new line";
    QTest::keyClick(draft, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pasted, QStringList{"Dear team\nThanks"});

    QTest::keyClick(draft, Qt::Key_Escape);
    EXPECT_FALSE(shown->isEditing());
    // Escape ends editing and emits `editingFinished` once.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(witness.keys.contains(Qt::Key_Escape)) << "Escape leaves the editor and goes no further";

    // For pictures and files, `beginEditing` is ignored and the pane stays out of editing.
    for (const ClipboardItemPtr& fixed :
         {picture(QSize(8, 8)), item(ItemType::file, QStringLiteral("/tmp/a"))}) {
        auto other = pane(fixed);
        other->beginEditing();
        EXPECT_FALSE(other->isEditing());
    }
}

// "Paste Edited" pastes exactly the edited text, in either editor: line breaks of every kind, NBSP,
// tabs and characters outside the BMP come back as they were. Texts the plain text editor would
// change, long ones and those whose layout costs far more than their length, are edited in the
// large-text editor.
TEST_F(PreviewPaneTest, PasteEditedGivesExactlyTheEditedText) {
    // Lone surrogates cannot be written as a literal, so the emoji is built once from its code
    // point.
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString text;
        // Whether the large-text editor, rather than the plain one, must be used for this text.
        bool large;
    } cases[] = {
        {"plain lines", QStringLiteral("Dear team,\nthanks."), false},
        {"NBSP, tabs, U+2028 and emoji", QStringLiteral("a\u00a0b\tc\u2028d ") + emoji, false},
        {"NUL and U+FFFC", QStringLiteral("a") + QChar(0) + QStringLiteral("b\ufffcc"), false},
        {"CR LF", QStringLiteral("one\r\ntwo\r\n"), true},
        {"a lone CR", QStringLiteral("one\rtwo"), true},
        {"U+2029", QStringLiteral("one\u2029two"), true},
        {"long", QStringLiteral("x\u00a0y\n").repeated(PreviewPane::kDraftEditorLimit), true},
        {"a few emoji among words",
         QStringLiteral("Thanks \U0001F44D\U0001F3FD see you \U0001F1F5\U0001F1F1 "), false},
        // Short, but the plain editor would lay each out whole at every key: hundreds of ms.
        {"a letter under 8,000 marks", QStringLiteral("a") + QString(8000, QChar(0x0301)), true},
        {"a line of 2,048 flags", QStringLiteral("\U0001F1F5\U0001F1F1").repeated(2048), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        pasted.clear();
        auto shown = pane(item(ItemType::text, test.text));
        shown->beginEditing();
        QWidget* draft = shown->findChild<QWidget*>(QStringLiteral("draft"));
        ASSERT_NE(draft, nullptr);
        auto* large = qobject_cast<LargeTextEditor*>(draft);
        EXPECT_EQ(large != nullptr, test.large);
        // The large editor may still be loading. The test waits for `loaded` before reading the
        // draft.
        if (large && large->isLoading()) {
            ASSERT_TRUE(QSignalSpy(large, &LargeTextEditor::loaded).wait(20000));
        }
        EXPECT_EQ(shown->draft(), test.text);
        // Ctrl+End moves to the very end, so "!" is appended after all of the original text.
        QTest::keyClick(draft, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(draft, QStringLiteral("!"));
        QTest::keyClick(draft, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(pasted, QStringList{test.text + u'!'});
    }
}

// A long text is made ready for the editor on a worker thread: the pane has its busy sign ready
// (shown only if the wait gets long) and pastes the item's text if asked before it is ready.
TEST_F(PreviewPaneTest, ALongTextIsPreparedForTheEditorOffTheGuiThread) {
    // This is 16 characters repeated 131072 times, 2,097,152 characters in all, which keeps the
    // editor loading long enough to press keys before it is ready.
    const QString text = QStringLiteral("0123456789abcdef").repeated(128 * 1024);
    auto shown = pane(item(ItemType::text, text));
    shown->beginEditing();
    auto* editor = shown->findChild<LargeTextEditor*>(QStringLiteral("draft"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isLoading());
    // A QPointer, because the busy sign is deleted once loading ends and that deletion is what the
    // test checks.
    const QPointer<QWidget> busy = shown->findChild<QWidget*>(QStringLiteral("draftLoading"));
    ASSERT_FALSE(busy.isNull());
    EXPECT_FALSE(busy->isVisible()) << "not at once";
    // Pasting before the editor is ready gives the item's own text.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(pasted, QStringList{text});
    ASSERT_TRUE(QSignalSpy(editor, &LargeTextEditor::loaded).wait(20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return busy.isNull(); }, 1000)) << "gone once the text is ready";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(shown->isEditing());
}

// Both editors' context menus speak the interface language.
TEST_F(PreviewPaneTest, EditorMenusFollowTheInterfaceLanguage) {
    // The system languages come from the lambda. The app language starts as English, and Polish is
    // then selected after the translators are installed.
    App::LanguageManager language(defaults, [] { return QStringList{"en-US"}; });
    defaults.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    language.installTranslators();
    language.setSelection(QStringLiteral("pl"));
    // Collects each action's text up to any tab, which drops the shortcut, and skips separators.
    // It deletes the menu because the caller owns a created menu.
    const auto titles = [](QMenu* menu) {
        QStringList shown;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator())
                shown << action->text().section(u'\t', 0, 0);
        }
        delete menu;
        return shown;
    };
    // The program's fields have its edit menu; a read-only one has Qt's, in the same words.
    Platform::FakeTextPasteReader reader;
    App::FieldPastes pastes(reader);
    QPlainTextEdit plain(QStringLiteral("short"));
    LargeTextEditor large;
    large.setText(QStringLiteral("long"));
    // The Polish titles keep their mnemonic ampersands, so each mnemonic is checked as well.
    const QStringList polish{"&Cofnij", "&Pon\u00f3w", "Wy&tnij",         "&Kopiuj",
                             "&Wklej",  "Usu\u0144",   "Zaznacz wszystko"};
    EXPECT_EQ(titles(plain.createStandardContextMenu()), polish);
    EXPECT_EQ(titles(pastes.createMenu(&plain)), polish);
    EXPECT_EQ(titles(pastes.createMenu(&large)), polish);
    language.setSelection(QStringLiteral("en"));
    // After switching back, the third entry is English again.
    EXPECT_EQ(titles(pastes.createMenu(&large)).value(2), QStringLiteral("Cu&t"));
}

// Only web and mail schemes enable the Open button. A custom scheme and a local file leave it
// disabled, and clicking a disabled button opens nothing.
TEST_F(PreviewPaneTest, OpenLinkOpensOnlyWebAndMailLinks) {
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"https://www.debian.org/releases/bookworm/", true},
        {"mailto:anna@example.com", true},
        {"myapp://run?script=rm", false},
        {"file:///home/anna/.bashrc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fake workspace's list is cleared per case so each case sees only its own URL.
        workspace.openedUrls.clear();
        auto shown = pane(item(ItemType::url, QString::fromUtf8(c.text)));
        QAbstractButton* open = button(*shown, "openLink");
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->isEnabled(), c.opens);
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_EQ(workspace.openedUrls,
                  c.opens ? QList<QUrl>{QUrl(QString::fromUtf8(c.text))} : QList<QUrl>{});
    }
}

// Clipboard text is shown as it is: tags in it stay text.
TEST_F(PreviewPaneTest, ClipboardTextIsNeverMarkup) {
    // Markup, an image handler and an entity that must all be shown literally.
    const QString markup = QStringLiteral("<b>bold</b> <img src=x onerror=alert(1)> &amp;");
    NewClipboardItem snippet;
    snippet.type = ItemType::snippet;
    snippet.snippetTitle = QStringLiteral("<h1>Title</h1>");
    snippet.plainText = markup;
    const struct {
        const char* name;
        ClipboardItemPtr item;
        QString shown;
    } cases[] = {
        {"text", item(ItemType::text, markup), markup},
        {"link", item(ItemType::url, QStringLiteral("https://x.org/<b>a</b>")), "https://x.org/<b>a</b>"},
        {"snippet", item(snippet), QStringLiteral("<h1>Title</h1>\n") + markup},
        {"colour", item(ItemType::color, QStringLiteral(" #abc ")), "#ABC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = pane(c.item);
        EXPECT_EQ(shown->shownText(), c.shown);
        // Every label in the pane must use plain text format, not rich text.
        for (const QLabel* label : shown->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
}

// Text views never lay out a huge text or a huge line whole: the snippet view cuts as the text view.
TEST_F(PreviewPaneTest, LongTextsAndLongLinesAreCutAlikeInEveryTextView) {
    // The long line is 30,000 letters followed by a short line. The long text is 6,000 lines of 13
    // characters, 78,000 in all.
    const QString longLine = QString(30000, u'a') + QStringLiteral("\nshort line\n");
    const QString longText = QStringLiteral("line of text\n").repeated(6000);
    for (const QString& text : {longLine, longText}) {
        const QString cut = PreviewWidgets::shownText(text);
        ASSERT_LT(cut.size(), text.size());
        NewClipboardItem snippet;
        snippet.type = ItemType::snippet;
        snippet.plainText = text;
        // Compared whole but reported short: the texts run to tens of thousands of characters.
        const QString shownAsText = pane(item(ItemType::text, text))->shownText();
        const QString shownAsSnippet = pane(item(snippet))->shownText();
        EXPECT_TRUE(shownAsText == cut)
            << "text view: " << shownAsText.size() << " characters, not " << cut.size();
        EXPECT_TRUE(shownAsSnippet == cut)
            << "snippet view: " << shownAsSnippet.size() << " characters, not " << cut.size();
    }
    // The long line is cut after 10,000 characters, and shown in lines a view lays out at once.
    const QStringList lines = PreviewWidgets::shownText(longLine).split(u'\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.mid(0, 6).join(QString()),
              QString(PreviewWidgets::kLineLimit, u'a') + QStringLiteral("…"));
    EXPECT_EQ(lines[0].size(), PreviewPresentation::kLineCost);
    EXPECT_EQ(lines[6], QStringLiteral("short line"));
}

// The JSON tag on the item offers a single action. The first button in the action bar is that
// action.
TEST_F(PreviewPaneTest, SmartActionsAndRecognisedTextPasteThroughTheHandOff) {
    NewClipboardItem json;
    json.type = ItemType::code;
    json.plainText = QStringLiteral("{\"b\":1,\"a\":[true]}");
    json.contentTagsRaw = QStringLiteral("json");
    auto shown = pane(item(json));
    EXPECT_EQ(shown->smartActionTitles(), QStringList{"Paste Formatted JSON"});
    shown->findChild<QWidget*>(QStringLiteral("smartActions"))->findChild<QAbstractButton*>()->click();
    // Formatting runs on a worker; its text comes back to be pasted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pasted.isEmpty(); }, 10000));
    // The formatted JSON has its keys sorted, with "a" before "b", and is indented by four spaces.
    EXPECT_EQ(pasted, QStringList{"{\n    \"a\": [\n        true\n    ],\n    \"b\": 1\n}"});

    // A stale tag on text that is not JSON: nothing is pasted and the user is told why.
    QStringList failures;
    // Assigned before the broken pane is made, so that pane reports through it.
    services.reportFailure = [&](const QString& reason) {
        failures << reason;
    };
    pasted.clear();
    // The trailing comma makes this invalid JSON, even though the JSON tag stays on the item.
    json.plainText = QStringLiteral("{\"a\": [1, 2,]}");
    auto broken = pane(item(json));
    broken->findChild<QWidget*>(QStringLiteral("smartActions"))->findChild<QAbstractButton*>()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 10000));
    EXPECT_TRUE(failures[0].contains(QStringLiteral("not valid JSON"))) << failures[0].toStdString();
    EXPECT_TRUE(pasted.isEmpty());

    // Untagged text is classified when shown; the actions go to the panel's performer.
    QList<ContentClassifier::SmartAction> performed;
    // Replaces the handler so the test can record which action is performed.
    services.performSmartAction = [&](const ContentClassifier::SmartAction& action,
                                      const ContentClassifier::Replies&) {
        performed << action;
    };
    auto mail = pane(item(ItemType::text, QStringLiteral("anna.kowalska@example.com")));
    EXPECT_EQ(mail->smartActionTitles(), QStringList{"Send Email"});
    mail->findChild<QWidget*>(QStringLiteral("smartActions"))->findChild<QAbstractButton*>()->click();
    ASSERT_EQ(performed.size(), 1);
    // The action id is "mail-" followed by the address.
    EXPECT_EQ(performed[0].id(), QStringLiteral("mail-anna.kowalska@example.com"));

    // A picture with recognised text but no action still offers its text.
    pasted.clear();
    // A picture with no other action still gets the recognised-text action.
    auto scan = pane(picture(QSize(16, 16), QStringLiteral("Invoice 7")));
    EXPECT_EQ(scan->smartActionTitles(), QStringList{"Paste OCR Text"});
    button(*scan, "pasteOCRText")->click();
    EXPECT_EQ(pasted, QStringList{"Invoice 7"});

    // Text with nothing to act on has no action bar at all.
    EXPECT_FALSE(pane(item(ItemType::text, QStringLiteral("Nothing to act on")))->hasSmartActionBar());
}

// A long text is classified off the GUI thread; its actions and count arrive a moment later.
TEST_F(PreviewPaneTest, LongTextsAreClassifiedOnAWorker) {
    // An array of 4,000 small objects, long enough that classification does not finish before the
    // pane is returned.
    QString big = QStringLiteral("[");
    for (int i = 0; i < 4000; ++i)
        big += QStringLiteral("{\"n\": %1},").arg(i);
    big += QStringLiteral("{}]");
    auto shown = pane(item(ItemType::code, big, QStringLiteral("json")));
    QSignalSpy analysed(shown.get(), &PreviewPane::analysisFinished);
    // Until the analysis ends, there is neither an action bar nor a character count.
    EXPECT_FALSE(shown->hasSmartActionBar());
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("characterCount")), nullptr);
    auto* content = shown->content();
    ASSERT_TRUE(analysed.wait(10000));
    EXPECT_EQ(shown->smartActionTitles(), QStringList{"Paste Formatted JSON"});
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("characterCount"))->text(),
              QStringLiteral("Characters: %1").arg(big.size()));
    // The analysis fills in the actions and the count without replacing the content widget.
    EXPECT_EQ(shown->content(), content) << "the content is not made again";

    // Whether a long text is Markdown is found out there too: the source shows until it is known,
    // then the rendered text with its switch.
    const QString longMarkdown =
        QStringLiteral("# Notes\n\n") + QStringLiteral("- **item** with text\n").repeated(1000);
    // Here the pane first shows the source with no switch, then switches to the rendered view once
    // the analysis finishes.
    auto markdown = pane(item(ItemType::text, longMarkdown));
    QSignalSpy markdownAnalysed(markdown.get(), &PreviewPane::analysisFinished);
    EXPECT_EQ(markdown->findChild<SegmentedSwitch*>(), nullptr);
    EXPECT_EQ(markdown->content()->objectName(), QStringLiteral("textContent"));
    ASSERT_TRUE(markdownAnalysed.wait(10000));
    ASSERT_NE(markdown->findChild<SegmentedSwitch*>(), nullptr);
    EXPECT_TRUE(markdown->showsMarkdownPreview());
    EXPECT_NE(qobject_cast<MarkdownPreviewView*>(markdown->content()), nullptr);
}

// A language change reaches an open pane, Quick Look and the editor's card at once.
TEST_F(PreviewPaneTest, FollowsTheInterfaceLanguageLive) {
    App::LanguageManager language(defaults, [] { return QStringList{"en-US"}; });
    defaults.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    language.installTranslators();
    auto shown = pane(item(ItemType::text, kMarkdown));
    // Quick Look and the card are built with empty callbacks, since only their texts are read.
    QuickLookView quickLook(item(ItemType::image, std::nullopt), {}, {}, services);
    VeskPromoOverlay card({}, {});
    // Gathers five texts: the pane's type label, Edit button and character count, Quick Look's
    // title, and the card's download button.
    auto texts = [&] {
        return QStringList{shown->findChild<QLabel*>(QStringLiteral("typeLabel"))->text(),
                           button(*shown, "editButton")->text(),
                           shown->findChild<QLabel*>(QStringLiteral("characterCount"))->text(),
                           quickLook.title(),
                           card.findChild<QAbstractButton*>(QStringLiteral("veskDownload"))->text()};
    };
    EXPECT_EQ(texts(), (QStringList{"Text", "Edit", "Characters: 23", "Image", "Download vesk"}));
    language.setSelection(QStringLiteral("pl"));
    // Processing events delivers the language change to every widget before the texts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList{"Tekst", "Edytuj", "Znaki: 23", "Obraz", "Pobierz vesk"}));
    language.setSelection(QStringLiteral("en"));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().value(0), QStringLiteral("Text"));
}

// Points XDG_DATA_DIRS and XDG_RUNTIME_DIR at temporary directories and writes one desktop file,
// so the source app's name comes only from that file. The saved values are restored before the
// base TearDown runs.
class PaneFooterTest : public PreviewPaneTest {
protected:
    void SetUp() override {
        PreviewPaneTest::SetUp();
        ASSERT_TRUE(data.isValid() && runtime.isValid());
        savedDirs = qgetenv("XDG_DATA_DIRS");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_DATA_DIRS", data.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        QDir().mkpath(data.filePath(QStringLiteral("applications")));
        QFile desktop(data.filePath(QStringLiteral("applications/org.example.Notes.desktop")));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
        desktop.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    }
    void TearDown() override {
        qputenv("XDG_DATA_DIRS", savedDirs);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        PreviewPaneTest::TearDown();
    }
    void installEditor() {
        // Registers the editor in the fake workspace under its bundle id, which turns the footer's
        // button from Get into Open.
        workspace.installed.insert(VeskIntegration::bundleID,
                                   {VeskIntegration::bundleID,
                                    QStringLiteral("/usr/share/applications/vesk.desktop"),
                                    QStringLiteral("vesk"), QStringLiteral("vesk")});
    }
    static QString labelText(const QWidget& pane, const char* name) {
        const auto* label = pane.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    QTemporaryDir data;
    QTemporaryDir runtime;
    QByteArray savedDirs;
    QByteArray savedRuntime;
};

TEST_F(PaneFooterTest, SourceApplicationDateAndCharacters) {
    NewClipboardItem noted;
    noted.type = ItemType::text;
    noted.plainText = QStringLiteral("👍🏽 ok");
    noted.sourceAppBundleID = QStringLiteral("org.example.Notes");
    noted.sourceAppName = QStringLiteral("notes-bin");
    auto shown = pane(item(noted));
    EXPECT_EQ(labelText(*shown, "sourceAppName"), QStringLiteral("Notes")) << "the desktop file's name";
    // "👍🏽 ok" is 5 code points and 7 UTF-16 units, but it counts as 4 characters: the thumbs up
    // with its skin tone, the space, o and k.
    EXPECT_EQ(labelText(*shown, "characterCount"), QStringLiteral("Characters: 4"));
    EXPECT_FALSE(labelText(*shown, "createdAt").isEmpty());

    // With no desktop file for the id, the footer falls back to the stored `sourceAppName`.
    noted.sourceAppBundleID = QStringLiteral("org.example.Gone");
    EXPECT_EQ(labelText(*pane(item(noted)), "sourceAppName"), QStringLiteral("notes-bin"))
        << "without a desktop file, the stored name";
    // File items show no character count.
    EXPECT_EQ(labelText(*pane(item(ItemType::file, QStringLiteral("/tmp/a.txt"))), "characterCount"),
              QStringLiteral("<none>"));
}

TEST_F(PaneFooterTest, EditorButtonAsksForTheCardOrOpensTheEditor) {
    const ClipboardItemPtr notes = item(ItemType::text, kMarkdown);
    auto missing = pane(notes);
    // Without the editor installed, Markdown text offers "Get vesk". Clicking it only asks for the
    // card through the pane's hand-off.
    QAbstractButton* get = button(*missing, "veskButton");
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->text(), QStringLiteral("Get vesk"));
    get->click();
    EXPECT_EQ(veskRequests, 1);
    // Plain text that is not Markdown gets no editor button.
    EXPECT_EQ(button(*pane(item(ItemType::text, QStringLiteral("plain words"))), "veskButton"), nullptr);

    installEditor();
    auto installed = pane(notes);
    QAbstractButton* open = button(*installed, "veskButton");
    EXPECT_EQ(open->text(), QStringLiteral("Open in vesk"));
    open->click();
    // Opening the installed editor does not ask for the card again, so the count stays at 1.
    EXPECT_EQ(veskRequests, 1);
    ASSERT_EQ(workspace.openedFiles.size(), 1);
    // The first path handed to the workspace is a file holding the Markdown, trimmed.
    QFile handedOver(workspace.openedFiles[0].paths.value(0));
    ASSERT_TRUE(handedOver.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(handedOver.readAll()), kMarkdown.trimmed());

    // A failed start is shown in the pane, never taken for success.
    workspace.succeeds = false;
    workspace.installed.clear();
    installEditor();
    // The button from the pane built earlier is reused, now with a workspace that fails to open
    // it.
    open->click();
    auto* alert = installed->findChild<QWidget*>(QStringLiteral("alert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alertDetail"))->text(),
              QStringLiteral("vesk could not be started"));
    alert->findChild<QAbstractButton*>(QStringLiteral("alertOK"))->click();
    // The alert is deleted once OK is clicked, so the test waits for it to be gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !installed->findChild<QWidget*>(QStringLiteral("alert")); }));
}

} // namespace
