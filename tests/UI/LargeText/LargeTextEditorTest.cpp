// The large-text editor offscreen: its keys on tables of texts (line breaks of both kinds,
// surrogate pairs, selections, the clipboard, undo), the exact text it gives back, wrapping of long
// lines into rows of the view's width, the pointer, submit and cancel, a long text prepared on a
// worker thread, and input methods: composing, committing, and what the editor tells them.
#include <App/FieldPastes.h>
#include <Platform/Fakes/FakeTextPasteReader.h>
#include <UI/LargeText/LargeTextEditor.h>
#include <UI/LargeText/LayoutCost.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// The same readable QString form for this file's failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// One code point stored as a surrogate pair, two UTF-16 units.
const QString kEmoji = QStringLiteral("\U0001F600");
// Two regional indicator code points, four units, shown as one flag.
const QString kFlag = QStringLiteral("\U0001F1F5\U0001F1F1");
// A combining acute accent: one unit that draws on the character before it, so a run of them
// stacks on a single letter.
const QString kMark(1, QChar(0x0301));

// A key with its modifiers; the text it types is what QTest gives it.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Makes a shown editor with a fixed-width font, so tests can place columns by multiples of the
// advance of 'x'. When setText leaves it loading, waits up to 20 seconds for loaded before giving
// focus, so keys sent afterwards reach a ready editor. EXPECT rather than ASSERT, because gtest's
// ASSERT can only be used in functions that return void.
std::unique_ptr<LargeTextEditor> editor(const QString& text, QSize size = QSize(420, 300)) {
    auto made = std::make_unique<LargeTextEditor>();
    made->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    made->resize(size);
    made->show();
    made->setText(text);
    if (made->isLoading()) {
        EXPECT_TRUE(QSignalSpy(made.get(), &LargeTextEditor::loaded).wait(20000));
    }
    made->setFocus();
    return made;
}

// Each case places the caret, clicks the keys, types `typed`, then checks the text and the caret.
// For Backspace at a line's start, caret 5 sits after "one\r\n" and both units go, leaving
// "onetwo" with the caret at 3; for Down, caret 2 in "abcd" moves to column 2 of "efgh", position
// 7, so "|" lands there and the caret ends at 8. In the Undo case Ctrl+Z then Ctrl+Shift+Z end at
// "axyb" with the caret at 3.
TEST(LargeTextEditor, KeysEditTheTextAsTyped) {
    const struct {
        const char* name;
        QString text;
        qsizetype caret;
        std::vector<Key> keys;
        QString typed; // typed after the keys
        QString expected;
        qsizetype expectedCaret;
    } cases[] = {
        {"typing at the start", "abc", 0, {}, "X", "Xabc", 1},
        {"Backspace at a line's start takes the whole CR LF",
         "one\r\ntwo",
         5,
         {{Qt::Key_Backspace}},
         {},
         "onetwo",
         3},
        {"Delete at a line's end takes the whole CR LF",
         "one\r\ntwo",
         3,
         {{Qt::Key_Delete}},
         {},
         "onetwo",
         3},
        {"Right never stops inside CR LF", "ab\r\ncd", 2, {{Qt::Key_Right}}, "X", "ab\r\nXcd", 5},
        {"Return keeps the text's CR LF", "one\r\ntwo", 3, {{Qt::Key_Return}}, {}, "one\r\n\r\ntwo", 5},
        {"Return in a text of LF", "one\ntwo", 3, {{Qt::Key_Enter}}, {}, "one\n\ntwo", 4},
        {"Backspace takes a whole surrogate pair", "a" + kEmoji + "b", 3, {{Qt::Key_Backspace}}, {}, "ab", 1},
        {"Right steps over a surrogate pair", kEmoji + "b", 0, {{Qt::Key_Right}}, "X", kEmoji + "Xb", 3},
        {"Delete in front of a surrogate pair", kEmoji + "b", 0, {{Qt::Key_Delete}}, {}, "b", 0},
        {"Shift+Left selects, typing replaces",
         "hello",
         5,
         {{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Left, Qt::ShiftModifier}},
         "p!",
         "help!",
         5},
        {"Ctrl+A then typing replaces all", "one\ntwo", 2, {{Qt::Key_A, Qt::ControlModifier}}, "z", "z", 1},
        {"Home and End of the row", "first\nsecond", 8, {{Qt::Key_Home}}, "<", "first\n<second", 7},
        {"End", "first\nsecond", 6, {{Qt::Key_End}}, ">", "first\nsecond>", 13},
        {"Down keeps the column", "abcd\nefgh\nij", 2, {{Qt::Key_Down}}, "|", "abcd\nef|gh\nij", 8},
        {"Up from the first row goes to the start", "abcd\nefgh", 2, {{Qt::Key_Up}}, "|", "|abcd\nefgh", 1},
        {"Ctrl+End and Ctrl+Home",
         "abcd\nefgh",
         2,
         {{Qt::Key_End, Qt::ControlModifier}},
         "$",
         "abcd\nefgh$",
         10},
        {"Ctrl+Backspace takes the word before",
         "one two",
         7,
         {{Qt::Key_Backspace, Qt::ControlModifier}},
         {},
         "one ",
         4},
        {"Ctrl+Right moves past the next word",
         "one two three",
         3,
         {{Qt::Key_Right, Qt::ControlModifier}},
         "!",
         "one two! three",
         8},
        {"Tab is typed", "ab", 1, {{Qt::Key_Tab}}, {}, "a\tb", 2},
        {"Undo takes back the typed word, Redo brings it",
         "ab",
         1,
         {{Qt::Key_X},
          {Qt::Key_Y},
          {Qt::Key_Z, Qt::ControlModifier},
          {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
         {},
         "axyb",
         3},
        {"Undo after Backspace",
         "abc",
         3,
         {{Qt::Key_Backspace}, {Qt::Key_Z, Qt::ControlModifier}},
         {},
         "abc",
         3},
    };
    // A fresh editor per case, so no undo history or selection carries over from the case before.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto shown = editor(test.text);
        shown->setCursorPosition(test.caret);
        for (const Key& key : test.keys)
            QTest::keyClick(shown.get(), key.key, key.modifiers);
        if (!test.typed.isEmpty())
            QTest::keyClicks(shown.get(), test.typed);
        EXPECT_EQ(shown->text(), test.expected);
        EXPECT_EQ(shown->cursorPosition(), test.expectedCaret);
    }
}

TEST(LargeTextEditor, CutCopyAndPasteGoThroughTheClipboard) {
    // Pastes come through the program's field pastes, which read the clipboard.
    Platform::FakeTextPasteReader reader;
    App::FieldPastes pastes(reader);
    auto shown = editor(QStringLiteral("alpha beta\r\ngamma"));
    // Position 6 is after "alpha ", so four Shift+Right select "beta".
    shown->setCursorPosition(6);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(shown.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), QStringLiteral("beta"));
    QTest::keyClick(shown.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
    EXPECT_EQ(shown->text(), QStringLiteral("alpha \r\ngamma"));
    QTest::keyClick(shown.get(), Qt::Key_End, Qt::ControlModifier);
    // The fake reader is set to answer at once with what the cut put on the clipboard, so Ctrl+V
    // at the end inserts "beta".
    reader.answerAtOnce(Platform::FakeTextPasteReader::text(QGuiApplication::clipboard()->text()));
    QTest::keyClick(shown.get(), Qt::Key_V, Qt::ControlModifier);
    // The paste is waited for, up to 5 seconds, instead of checked at once, since the editor may
    // receive it after the key event returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->text() == QStringLiteral("alpha \r\ngammabeta"); }, 5000))
        << shown->text().toStdString();
    QTest::keyClick(shown.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(shown.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha \r\ngammabeta"));
}

// What the editor was given comes back unit for unit, with the user's edit and nothing else changed.
TEST(LargeTextEditor, GivesBackExactlyTheEditedText) {
    // The body holds a tab, NBSP, CR LF, a lone CR, U+2028, U+2029, a surrogate pair, non-ASCII
    // letters and a NUL, 48 units in all; repeated 20,000 times it becomes 960,000 units, checked
    // the same way.
    const QString body = QStringLiteral("tab\there\u00a0nbsp\r\ncr lf\rlone cr\u2028ls\u2029ps ") + kEmoji +
                         QStringLiteral(" \u017c\u00f3\u0142w\n") + QChar(0) + QStringLiteral(" nul");
    for (const QString& text : {body, body.repeated(20000)}) {
        auto shown = editor(text);
        EXPECT_EQ(shown->text(), text);
        QTest::keyClick(shown.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(shown.get(), QStringLiteral("!"));
        // One "!" typed after Ctrl+End must be the only change, with every lone CR, NUL and CR LF
        // kept.
        EXPECT_EQ(shown->text(), text + u'!');
    }
}

// A long line wraps into rows as wide as the view, and the rows hold the text in order.
TEST(LargeTextEditor, LongLinesWrapIntoRowsOfTheViewsWidth) {
    // Adds numbered records until the line reaches 3 MiB of units, about 3.1 million, with no line
    // break anywhere.
    QString line;
    for (int i = 0; line.size() < 3 * 1024 * 1024; ++i)
        line += QStringLiteral("{\"id\":%1,\"ok\":true},").arg(i);
    auto shown = editor(line);
    const QStringList rows = shown->visibleRows();
    ASSERT_GT(rows.size(), 5);
    // The visible rows joined with nothing between them must be the line's beginning, so wrapping
    // drops, repeats and reorders no unit.
    EXPECT_TRUE(line.startsWith(rows.join(QString())));
    const QFontMetricsF metrics(shown->font());
    // Each row, spaces trimmed, must fit the viewport less kInset on both sides, with one pixel
    // for rounding.
    for (const QString& row : rows)
        EXPECT_LE(metrics.horizontalAdvance(row.trimmed()),
                  shown->viewport()->width() - 2 * LargeTextEditor::kInset + 1)
            << row.toStdString();

    // The end: its last row ends the text, and the scroll bar is at its end.
    QTest::keyClick(shown.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(line.endsWith(shown->visibleRows().last()));
    EXPECT_EQ(shown->verticalScrollBar()->value(), shown->verticalScrollBar()->maximum());
    // Half way down by the scroll bar: the rows shown are the text there.
    shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum() / 2);
    const QString middle = shown->visibleRows().join(QString());
    const qsizetype at = line.indexOf(middle);
    // The scroll bar's middle must show text from the middle third of the line, so scroll position
    // maps to text position roughly in proportion.
    EXPECT_GT(at, line.size() / 3);
    EXPECT_LT(at, line.size() * 2 / 3);
    // Wider: fewer rows for the same text.
    const auto widest = [](const QStringList& shownRows) {
        qsizetype most = 0;
        for (const QString& row : shownRows)
            most = std::max(most, row.size());
        return most;
    };
    shown->resize(840, 300);
    // Twice the width must give rows over one and a half times as long as before, so the rows
    // follow the new width.
    EXPECT_GT(widest(shown->visibleRows()), widest(rows) * 3 / 2);
}

// A line whose layout costs far more than its length says is laid out in pieces that each cost at
// most kPieceCost: the rows hold the text in order, at its start, its end and half way, and edits
// and undo keep every unit.
TEST(LargeTextEditor, CostlyLinesAreLaidOutInPiecesOfBoundedCost) {
    // Each case is a text with much layout work per unit: stacked marks, flags, joined family
    // sequences or bidirectional controls; every visible row must stay within kPieceCost as
    // LayoutCost::of measures it.
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"a letter under a million marks", QStringLiteral("a") + kMark.repeated(1000000)},
        {"letters under 200 marks each", (QStringLiteral("a") + kMark.repeated(200) + u' ').repeated(5000)},
        {"flags", kFlag.repeated(20000)},
        {"families",
         QStringLiteral("\U0001F468\u200d\U0001F469\u200d\U0001F467\u200d\U0001F466").repeated(10000)},
        {"bidirectional controls", QStringLiteral("\u202e\u202d\u202b\u200f\u2067").repeated(40000)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto shown = editor(test.text);
        const auto expectBounded = [&](const QStringList& rows) {
            for (const QString& row : rows)
                EXPECT_LE(LayoutCost::of(row), LargeTextEditor::kPieceCost);
        };
        const QStringList first = shown->visibleRows();
        ASSERT_GT(first.size(), 1);
        EXPECT_TRUE(test.text.startsWith(first.join(QString())));
        expectBounded(first);

        // Half way down by the scroll bar: the rows shown start where a click in the first one and
        // Home put the caret, half way through the text.
        shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum() / 2);
        // The click near the viewport's top-left corner puts the caret in the first visible row,
        // and Home moves it to that row's start.
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, {},
                          QPoint(LargeTextEditor::kInset, LargeTextEditor::kInset + 2));
        QTest::keyClick(shown.get(), Qt::Key_Home);
        const qsizetype at = shown->cursorPosition();
        // The caret must fall in the middle half of the text, so scrolling half way reaches text
        // half way through even when rows are cut by cost.
        EXPECT_GT(at, test.text.size() / 4);
        EXPECT_LT(at, test.text.size() * 3 / 4);
        // The caret is in the first row, or at the start of the second: the left of a row that
        // right-to-left controls turned is its end.
        const QStringList rows = shown->visibleRows();
        const QString fromCaret = test.text.mid(at);
        EXPECT_TRUE(fromCaret.startsWith(rows.join(QString())) ||
                    fromCaret.startsWith(rows.mid(1).join(QString())));
        expectBounded(shown->visibleRows());

        // "q" at the start and "j" at the end exercise edits at both edges of a costly text.
        QTest::keyClick(shown.get(), Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(shown.get(), QStringLiteral("q"));
        QTest::keyClick(shown.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(shown.get(), QStringLiteral("j"));
        EXPECT_EQ(shown->text(), u'q' + test.text + u'j');
        // chopped(1) drops the "j" just typed, so the last row must be the original text's tail.
        EXPECT_TRUE(test.text.endsWith(shown->visibleRows().last().chopped(1)));
        EXPECT_EQ(shown->verticalScrollBar()->value(), shown->verticalScrollBar()->maximum());
        expectBounded(shown->visibleRows());
        // Two undos take back the two letters, "j" and then "q", and must restore the text
        // exactly.
        QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(shown->text(), test.text);
    }
}

// Accepting ShortcutOverride is how a Qt widget claims a key before the window's shortcuts see it,
// so each of these keys must be accepted; Space carries the text " " as a typed key does.
TEST(LargeTextEditor, SubmitAndCancelKeysComeBeforeThePanelsShortcuts) {
    auto shown = editor(QStringLiteral("text"));
    QSignalSpy submitted(shown.get(), &LargeTextEditor::submitted);
    QSignalSpy cancelled(shown.get(), &LargeTextEditor::cancelled);
    for (const Key& key : {Key{Qt::Key_Escape}, Key{Qt::Key_Return, Qt::ControlModifier},
                           Key{Qt::Key_A, Qt::ControlModifier}, Key{Qt::Key_Space}}) {
        QKeyEvent override(QEvent::ShortcutOverride, key.key, key.modifiers,
                           key.key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QCoreApplication::sendEvent(shown.get(), &override);
        EXPECT_TRUE(override.isAccepted()) << key.key;
    }
    // Ctrl+Return and the keypad's Ctrl+Enter each emit submitted once, Escape emits cancelled,
    // and none of them changes the text.
    QTest::keyClick(shown.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(submitted.count(), 1);
    QTest::keyClick(shown.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(submitted.count(), 2);
    QTest::keyClick(shown.get(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(shown->text(), QStringLiteral("text"));
}

TEST(LargeTextEditor, ClicksPlaceTheCaretAndDragsSelect) {
    auto shown = editor(QStringLiteral("first line\nsecond line\nthird line"));
    const QFontMetricsF metrics(shown->font());
    const qreal row = metrics.lineSpacing();
    // Gives the point for a column and line: one pixel right of the column's left edge, so it is
    // nearest that column's start, and half a row down from the line's top.
    const auto at = [&](int column, int line) {
        return QPoint(LargeTextEditor::kInset + qRound(metrics.horizontalAdvance(QLatin1Char('x')) * column) +
                          1,
                      LargeTextEditor::kInset + qRound(row * line + row / 2));
    };
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, at(3, 1));
    EXPECT_EQ(shown->cursorPosition(), 11 + 3);
    QTest::mousePress(shown->viewport(), Qt::LeftButton, {}, at(0, 0));
    QTest::mouseMove(shown->viewport(), at(5, 2));
    QTest::mouseRelease(shown->viewport(), Qt::LeftButton, {}, at(5, 2));
    EXPECT_EQ(shown->selectedText(), QStringLiteral("first line\nsecond line\nthird"));
    // Column 8 of "second line" is the "i" of "line", so the double-click selects that word.
    QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, at(8, 1));
    EXPECT_EQ(shown->selectedText(), QStringLiteral("line"));
}

// A long text is prepared on a worker thread: the editor gives the text it was given meanwhile and
// takes no edits, then edits the prepared one.
TEST(LargeTextEditor, ALongTextIsPreparedOffTheGuiThread) {
    // 400,000 lines of 11 units make 4.4 million units, long enough that setText leaves the editor
    // loading.
    const QString text = QStringLiteral("0123456789\n").repeated(400000);
    LargeTextEditor shown;
    shown.resize(420, 300);
    shown.show();
    QSignalSpy loaded(&shown, &LargeTextEditor::loaded);
    shown.setText(text);
    ASSERT_TRUE(shown.isLoading());
    // Keys typed while loading are dropped: the text stays exactly what was given.
    QTest::keyClicks(&shown, QStringLiteral("ignored"));
    EXPECT_EQ(shown.text(), text);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_FALSE(shown.isLoading());
    shown.setFocus();
    QTest::keyClick(&shown, Qt::Key_PageDown);
    // PageDown must move the caret past the first ten lines, 110 units, and the typed "x" must
    // then add exactly one unit.
    EXPECT_GT(shown.cursorPosition(), 10 * 11);
    QTest::keyClicks(&shown, QStringLiteral("x"));
    EXPECT_EQ(shown.text().size(), text.size() + 1);
    // Moving the caret a page down also scrolls the view.
    EXPECT_GT(shown.verticalScrollBar()->value(), 0);
}

// A long text is copied out for the paste on a worker thread; edits wait until it is out, so the
// paste holds exactly what was shown when it was asked for.
TEST(LargeTextEditor, DeliversALongTextOffTheGuiThread) {
    // 100,000 lines of 14 units make 1.4 million units.
    const QString text = QStringLiteral("line of text\r\n").repeated(100000);
    auto shown = editor(text);
    QTest::keyClicks(shown.get(), QStringLiteral("a"));
    QStringList delivered;
    // Two requests are made back to back with "a" already typed, then "b" is typed while the copy
    // may still be out.
    shown->deliverText([&](const QString& copied) { delivered << copied; });
    shown->deliverText([&](const QString& copied) { delivered << copied; });
    QTest::keyClicks(shown.get(), QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 20000));
    // A second delivery would come right after the first: a short while without one is the check.
    QTest::qWait(50);
    // A single delivery arrives, holding "a" and the original text; the "b" typed meanwhile is in
    // neither it nor, as the next check shows, the text afterwards, while "c" typed later is.
    EXPECT_EQ(delivered, QStringList{u'a' + text}) << "once, without the key typed meanwhile";
    QTest::keyClicks(shown.get(), QStringLiteral("c"));
    EXPECT_EQ(shown->text(), QStringLiteral("ac") + text);

    // A short text comes at once.
    auto small = editor(QStringLiteral("short"));
    small->deliverText([&](const QString& copied) { delivered << copied; });
    // A short text is delivered before deliverText returns, with no waiting.
    EXPECT_EQ(delivered.last(), QStringLiteral("short"));
}

// ---- Input methods --------------------------------------------------------------------------

// One event from an input method: what it composes, with its attributes, and what it commits in
// place of `replaceLength` units from `replaceFrom` (relative to the caret).
struct Composed {
    // Fields default to empty, so a table entry can give only the first fields it needs, as {"ni"}
    // does for a bare preedit.
    QString preedit = {};
    QList<QInputMethodEvent::Attribute> attributes = {};
    QString commit = {};
    int replaceFrom = 0;
    int replaceLength = 0;
};

// Sends the event straight to the editor, not through the platform input method; sendEvent returns
// after the editor has handled it.
void send(LargeTextEditor& shown, const Composed& composed) {
    QInputMethodEvent event(composed.preedit, composed.attributes);
    event.setCommitString(composed.commit, composed.replaceFrom, composed.replaceLength);
    QCoreApplication::sendEvent(&shown, &event);
}

// Start and length count from the start of the text the editor reports to the input method; a
// negative length selects backwards, as (4, -3) on "second" at 6 gives anchor 10 and caret 7.
QInputMethodEvent::Attribute selectionAttribute(int start, int length) {
    return {QInputMethodEvent::Selection, start, length, QVariant()};
}

// A cursor attribute with length 1 shows the preedit's cursor at `at`; length 0 hides it.
QInputMethodEvent::Attribute cursorAttribute(int at, bool shown = true) {
    return {QInputMethodEvent::Cursor, at, shown ? 1 : 0, QVariant()};
}

// The row of the view that holds a text, or an empty text.
QString rowWith(const LargeTextEditor& shown, const QString& part) {
    for (const QString& row : shown.visibleRows()) {
        if (row.contains(part))
            return row;
    }
    return {};
}

// Each case sets anchor and caret, sends the events in order, then checks text, caret, selection,
// preedit and a visible row. With the caret at 10 after "hello wrld", -4 for 4 takes "wrld" and
// puts "world", caret 11; with the caret at 1 in "abc", -5 for 6 covers [-4, 2), cut to [0, 2), so
// "ab" becomes "Z" and the caret stays at 1.
TEST(LargeTextEditor, InputMethodsComposeAtTheCaretAndCommitIntoTheText) {
    const QString longLine = QStringLiteral("x").repeated(3000) + QStringLiteral("abc");
    const QString bigText = QStringLiteral("line of text\n").repeated(20000);
    const struct {
        const char* name;
        QString text;
        qsizetype anchor;
        qsizetype caret;
        std::vector<Composed> events;
        QString expected;
        qsizetype expectedAnchor;
        qsizetype expectedCaret;
        // Shown in a row of the view, the text being composed with it.
        QString shownRow;
        QString expectedPreedit;
        // The text after Ctrl+Z: what was composed never entered the history.
        QString afterUndo;
    } cases[] = {
        {"a preedit is shown at the caret and is not in the text",
         "abc",
         1,
         1,
         {{"ni"}},
         "abc",
         1,
         1,
         "anibc",
         "ni",
         "abc"},
        {"a preedit replaced as it grows, then committed",
         "abc",
         1,
         1,
         {{"n"}, {"ni"}, {"nih"}, {QStringLiteral("你好")}, {{}, {}, QStringLiteral("你好")}},
         QStringLiteral("a你好bc"),
         3,
         3,
         QStringLiteral("a你好bc"),
         {},
         "abc"},
        {"a commit and the next preedit in one event",
         "ab",
         2,
         2,
         {{"k", {}, "X"}},
         "abX",
         3,
         3,
         "abXk",
         "k",
         "ab"},
        {"a cancelled preedit leaves nothing", "ab", 1, 1, {{"zz"}, {}}, "ab", 1, 1, "ab", {}, "ab"},
        {"a commit replaces units before the caret",
         "hello wrld",
         10,
         10,
         {{{}, {}, "world", -4, 4}},
         "hello world",
         11,
         11,
         "hello world",
         {},
         "hello wrld"},
        {"a commit replaces units after the caret",
         "ab cd",
         0,
         0,
         {{{}, {}, "X", 3, 1}},
         "ab Xd",
         4,
         4,
         "ab Xd",
         {},
         "ab cd"},
        {"an empty commit deletes around the caret",
         "abcdef",
         3,
         3,
         {{{}, {}, {}, -2, 2}},
         "adef",
         1,
         1,
         "adef",
         {},
         "abcdef"},
        {"a replacement reaching before the text is cut at its start",
         "abc",
         1,
         1,
         {{{}, {}, "Z", -5, 6}},
         "Zc",
         1,
         1,
         "Zc",
         {},
         "abc"},
        {"a replacement reaching past the text is cut at its end",
         "abc",
         1,
         1,
         {{{}, {}, "Z", 1, 9}},
         "abZ",
         3,
         3,
         "abZ",
         {},
         "abc"},
        {"a commit replaces the selection", "hello", 0, 5, {{{}, {}, "hi"}}, "hi", 2, 2, "hi", {}, "hello"},
        {"a replacement ignores the selection",
         "hello",
         0,
         5,
         {{{}, {}, "p!", -2, 2}},
         "help!",
         5,
         5,
         "help!",
         {},
         "hello"},
        {"a commit in CR LF text at a line's end",
         "one\r\ntwo",
         3,
         3,
         {{{}, {}, "1"}},
         "one1\r\ntwo",
         4,
         4,
         "one1",
         {},
         "one\r\ntwo"},
        {"a surrogate pair committed",
         "ab",
         1,
         1,
         {{{}, {}, kEmoji}},
         "a" + kEmoji + "b",
         3,
         3,
         "a" + kEmoji + "b",
         {},
         "ab"},
        {"a selection in the caret's line",
         "first\nsecond",
         8,
         8,
         {{{}, {selectionAttribute(1, 3)}}},
         "first\nsecond",
         7,
         10,
         "second",
         {},
         "first\nsecond"},
        {"a selection made backwards",
         "first\nsecond",
         8,
         8,
         {{{}, {selectionAttribute(4, -3)}}},
         "first\nsecond",
         10,
         7,
         "second",
         {},
         "first\nsecond"},
        {"a selection after a commit, the preedit at its end",
         "first\nsecond",
         8,
         8,
         {{"ka", {selectionAttribute(0, 2)}, "Q"}},
         "first\nseQcond",
         6,
         8,
         "sekaQcond",
         "ka",
         "first\nsecond"},
        {"a selection on a long line counts from where the text shown to the input method starts",
         longLine,
         3000,
         3000,
         {{{}, {selectionAttribute(int(LargeTextEditor::kSurroundingReach), 3)}}},
         longLine,
         3000,
         3003,
         {},
         {},
         longLine},
        {"a commit in the middle of a line of flags",
         kFlag.repeated(4000),
         8000,
         8000,
         {{"ni"}, {{}, {}, QStringLiteral("你")}},
         kFlag.repeated(2000) + QStringLiteral("你") + kFlag.repeated(2000),
         8001,
         8001,
         {},
         {},
         kFlag.repeated(4000)},
        {"a commit under a letter of 50,000 marks",
         QStringLiteral("a") + kMark.repeated(50000),
         25000,
         25000,
         {{"x"}, {{}, {}, "x"}},
         QStringLiteral("a") + kMark.repeated(24999) + QStringLiteral("x") + kMark.repeated(25001),
         25001,
         25001,
         {},
         {},
         QStringLiteral("a") + kMark.repeated(50000)},
        {"a commit at the end of a long text",
         bigText,
         bigText.size() - 1,
         bigText.size() - 1,
         {{"e"}, {{}, {}, "end"}},
         bigText.chopped(1) + "end\n",
         bigText.size() + 2,
         bigText.size() + 2,
         "line of textend",
         {},
         bigText},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto shown = editor(test.text);
        shown->setCursorPosition(test.anchor);
        // The second call keeps the anchor, so an anchor and caret that differ make a selection,
        // as 0 to 5 does in "a commit replaces the selection".
        shown->setCursorPosition(test.caret, true);
        for (const Composed& event : test.events)
            send(*shown, event);
        // 4,000 flags are 16,000 units and 8,000 is after 2,000 of them, so "你" goes between flags
        // and the caret ends at 8001; at the end of the long text the caret is one before the last
        // LF, and "end" moves it to size + 2.
        EXPECT_EQ(shown->text(), test.expected);
        EXPECT_EQ(shown->cursorPosition(), test.expectedCaret);
        // selection() gives the lower end first, whichever way the selection was made.
        EXPECT_EQ(shown->selection(), std::pair(std::min(test.expectedAnchor, test.expectedCaret),
                                                std::max(test.expectedAnchor, test.expectedCaret)));
        EXPECT_EQ(shown->preeditText(), test.expectedPreedit);
        if (!test.shownRow.isEmpty()) {
            EXPECT_EQ(rowWith(*shown, test.shownRow), test.shownRow)
                << "rows: " << shown->visibleRows().join(u'|').toStdString();
        }
        // A single Ctrl+Z must take back each case's whole commit.
        QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(shown->text(), test.afterUndo);
    }
}

// A commit of one unit joins the typing, as a typed key does; a longer one is a step of its own.
TEST(LargeTextEditor, UndoTakesBackACommitAsOneStep) {
    auto shown = editor(QString());
    QTest::keyClicks(shown.get(), QStringLiteral("ab"));
    // "ab" is typed first, and the one-unit commit "你" joins that typing.
    send(*shown, {QStringLiteral("ni")});
    send(*shown, {{}, {}, QStringLiteral("你")});
    send(*shown, {QStringLiteral("hao ma")});
    send(*shown, {{}, {}, QStringLiteral("好吗")});
    // The first undo removes only "好吗" and the second removes "ab你" together; the two redos bring
    // them back in the same two steps.
    QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown->text(), QStringLiteral("ab你"));
    QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown->text(), QString());
    QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown->text(), QStringLiteral("ab你"));
    QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown->text(), QStringLiteral("ab你好吗"));

    // A replacement comes back whole.
    send(*shown, {{}, {}, QStringLiteral("嗎"), -1, 1});
    EXPECT_EQ(shown->text(), QStringLiteral("ab你好嗎"));
    QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shown->text(), QStringLiteral("ab你好吗"));
    // The undo restores "吗" with the caret after it, at 5.
    EXPECT_EQ(shown->cursorPosition(), 5);
}

// What the input method is told about the text: the caret's line, or a window around the caret on
// a long line, never the whole text; positions count from the start of what it is told.
TEST(LargeTextEditor, TheInputMethodSeesTheTextAroundTheCaret) {
    const qsizetype reach = LargeTextEditor::kSurroundingReach;
    const QString bigText = QStringLiteral("line of text\n").repeated(100000);
    const QString longLine = QStringLiteral("0123456789").repeated(300);
    // Surrogate pairs on both sides of "a", each side as long as the reach.
    const QString pairs = kEmoji.repeated(600) + QStringLiteral("a") + kEmoji.repeated(600);
    // start and end give the window expected; in "one\ntwo three\nfour" the caret at 8 is in "two
    // three", which runs from 4 to 13, and with the caret at 2 in "one\r\ntwo" the window is "one"
    // alone.
    const struct {
        const char* name;
        QString text;
        qsizetype anchor;
        qsizetype caret;
        // What the input method is told: [start, end) of the text.
        qsizetype start;
        qsizetype end;
    } cases[] = {
        {"the middle of a short line", "one\ntwo three\nfour", 8, 8, 4, 13},
        {"CR LF is not part of the line", "one\r\ntwo", 2, 2, 0, 3},
        {"a selection across lines is cut to the caret's line", "one\ntwo", 1, 6, 4, 7},
        {"a selection within the line", "one two three", 8, 4, 0, 13},
        {"the start of a long text", bigText, 0, 0, 0, 12},
        {"the last line of a long text", bigText, bigText.size() - 1, bigText.size() - 1, bigText.size() - 13,
         bigText.size() - 1},
        {"the empty line at the end of a long text", bigText, bigText.size(), bigText.size(), bigText.size(),
         bigText.size()},
        {"near the start of a long line", longLine + "\nnext", 5, 5, 0, 5 + reach},
        {"the middle of a long line", longLine, 1500, 1500, 1500 - reach, 1500 + reach},
        {"the end of a long line", longLine + "\nnext", 3000, 3000, 3000 - reach, 3000},
        {"a selection longer than the window", longLine, 0, 3000, 3000 - reach, 3000},
        {"the window's start never splits a surrogate pair", pairs, 1801, 1801, 1801 - reach + 1,
         pairs.size()},
        {"the window's end never splits a surrogate pair", pairs, 1200, 1200, 1200 - reach, 1200 + reach - 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto shown = editor(test.text);
        shown->setCursorPosition(test.anchor);
        shown->setCursorPosition(test.caret, true);
        ASSERT_EQ(shown->cursorPosition(), test.caret);
        const auto query = [&](Qt::InputMethodQuery what) {
            return shown->inputMethodQuery(what);
        };
        // The caret, anchor and the text before and after the caret all count from the window's
        // start.
        const QString told = test.text.mid(test.start, test.end - test.start);
        EXPECT_EQ(query(Qt::ImSurroundingText).toString(), told);
        EXPECT_EQ(query(Qt::ImCursorPosition).toInt(), test.caret - test.start);
        // An anchor outside the window, as 1 before line start 4 in the selection across lines, is
        // reported at the window's edge.
        const qsizetype anchor = std::clamp(test.anchor, test.start, test.end);
        EXPECT_EQ(query(Qt::ImAnchorPosition).toInt(), anchor - test.start);
        // The current selection runs from the clamped anchor to the caret, so it is cut to the
        // window too.
        EXPECT_EQ(query(Qt::ImCurrentSelection).toString(),
                  test.text.mid(std::min(anchor, test.caret), std::abs(anchor - test.caret)));
        EXPECT_EQ(query(Qt::ImTextBeforeCursor).toString(), told.left(test.caret - test.start));
        EXPECT_EQ(query(Qt::ImTextAfterCursor).toString(), told.mid(test.caret - test.start));
    }

    // Answers that do not depend on the caret: input is on, no length limit, a multi-line hint,
    // and the editor's own font.
    auto shown = editor(QStringLiteral("text"));
    EXPECT_TRUE(shown->inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_FALSE(shown->inputMethodQuery(Qt::ImMaximumTextLength).isValid()) << "no limit";
    EXPECT_TRUE(
        Qt::InputMethodHints(shown->inputMethodQuery(Qt::ImHints).toInt()).testFlag(Qt::ImhMultiLine));
    EXPECT_EQ(shown->inputMethodQuery(Qt::ImFont).value<QFont>(), shown->font());
}

// The cursor and anchor rectangles: where the candidate window goes.
TEST(LargeTextEditor, TheInputMethodIsToldWhereTheCaretAndAnchorAre) {
    auto shown = editor(QStringLiteral("first\nsecond\nthird"));
    const QFontMetricsF metrics(shown->font());
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('x'));
    const QPoint origin = shown->viewport()->pos() + QPoint(LargeTextEditor::kInset, LargeTextEditor::kInset);
    const auto rectangle = [&](Qt::InputMethodQuery query) {
        return shown->inputMethodQuery(query).toRectF();
    };
    const struct {
        const char* name;
        qsizetype anchor;
        qsizetype caret;
        Composed composed;
        // Column and row, in characters, of the caret and the anchor.
        QPoint caretAt;
        QPoint anchorAt;
    } cases[] = {
        {"the start", 0, 0, {}, {0, 0}, {0, 0}},
        {"a selection over a line break", 3, 8, {}, {2, 1}, {3, 0}},
        {"the preedit's end when it sets no cursor", 8, 8, {"abc"}, {5, 1}, {2, 1}},
        {"the preedit's cursor", 8, 8, {"abc", {cursorAttribute(1)}}, {3, 1}, {2, 1}},
        {"the preedit's cursor at its start", 8, 8, {"abc", {cursorAttribute(0)}}, {2, 1}, {2, 1}},
    };
    // All cases use one editor; caret 8 in "first\nsecond\nthird" is column 2 of row 1 since
    // "second" starts at 6, and a preedit "abc" puts the caret at column 5, or at column 2 plus
    // its cursor attribute.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        shown->setCursorPosition(test.anchor);
        shown->setCursorPosition(test.caret, true);
        send(*shown, test.composed);
        const QRectF caret = rectangle(Qt::ImCursorRectangle);
        const QRectF anchor = rectangle(Qt::ImAnchorRectangle);
        // Expected left and top are the viewport's position plus kInset, plus columns times the
        // advance of 'x' and rows times the line spacing, within one pixel.
        EXPECT_NEAR(caret.left(), origin.x() + test.caretAt.x() * advance, 1);
        EXPECT_NEAR(caret.top(), origin.y() + test.caretAt.y() * metrics.lineSpacing(), 1);
        // The caret rectangle must be at least the font's height, less a pixel.
        EXPECT_GE(caret.height(), metrics.height() - 1);
        EXPECT_NEAR(anchor.left(), origin.x() + test.anchorAt.x() * advance, 1);
        EXPECT_NEAR(anchor.top(), origin.y() + test.anchorAt.y() * metrics.lineSpacing(), 1);
        // An empty event clears the preedit, so the next case starts without one.
        send(*shown, {});
    }

    // Scrolled out of view, the caret is at the view's edge, not rows away from it.
    auto tall = editor(QStringLiteral("row\n").repeated(2000));
    // With 2,000 rows scrolled to the bottom the caret lies above the view; its rectangle must
    // stay within kInset of the viewport's top.
    tall->verticalScrollBar()->setValue(tall->verticalScrollBar()->maximum());
    const QRectF above = tall->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_GE(above.top(), tall->viewport()->y());
    EXPECT_LE(above.bottom(), tall->viewport()->y() + LargeTextEditor::kInset);
}

// The text being composed is drawn where it will go, underlined, and nothing else differs from the
// same text committed.
TEST(LargeTextEditor, ThePreeditIsDrawnUnderlinedInPlace) {
    // The two editors differ only in the preedit: "ab cd" composing "xyz" at 2, and "abxyz cd"
    // with it typed out.
    auto composing = editor(QStringLiteral("ab cd"));
    auto committed = editor(QStringLiteral("abxyz cd"));
    // Unfocused, neither draws a caret.
    composing->clearFocus();
    committed->clearFocus();
    composing->setCursorPosition(2);
    send(*composing, {QStringLiteral("xyz")});
    ASSERT_EQ(composing->preeditText(), QStringLiteral("xyz"));
    const QImage withPreedit = composing->viewport()->grab().toImage();
    const QImage withText = committed->viewport()->grab().toImage();
    ASSERT_EQ(withPreedit.size(), withText.size());

    const QFontMetricsF metrics(composing->font());
    // The preedit spans from the advance of "ab" to that of "abxyz" past the inset, and a
    // difference may lie only from the baseline down to the font's height, where an underline
    // goes.
    const qreal left = LargeTextEditor::kInset + metrics.horizontalAdvance(QStringLiteral("ab"));
    const qreal right = LargeTextEditor::kInset + metrics.horizontalAdvance(QStringLiteral("abxyz"));
    const qreal baseline = LargeTextEditor::kInset + metrics.ascent();
    int differing = 0;
    for (int y = 0; y < withText.height(); ++y) {
        for (int x = 0; x < withText.width(); ++x) {
            // Pixels equal in both grabs are skipped; each differing one must lie in that box,
            // with a pixel of slack.
            if (withPreedit.pixel(x, y) == withText.pixel(x, y))
                continue;
            ++differing;
            EXPECT_GE(x, left - 1) << "at " << x << ',' << y;
            EXPECT_LE(x, right + 1) << "at " << x << ',' << y;
            EXPECT_GE(y, baseline - 1) << "at " << x << ',' << y;
            EXPECT_LE(y, LargeTextEditor::kInset + metrics.height() + 1) << "at " << x << ',' << y;
        }
    }
    // At least as many differing pixels as the preedit is wide: one row of underline across it.
    EXPECT_GE(differing, qFloor(right - left)) << "an underline under the preedit";
}

// Every move of the caret, every edit and every scroll tells the input method, so that its
// candidate window follows the caret.
TEST(LargeTextEditor, TheInputMethodHearsOfEveryChangeAtTheCaret) {
    // The 200 extra rows make the text taller than the view, so the scroll cases have room to
    // move.
    auto shown = editor(QStringLiteral("first line\nsecond line\n") + QStringLiteral("more\n").repeated(200));
    // The window must be active and the editor the focus object, since QInputMethod takes its
    // rectangles from the focus object.
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.get()));
    shown->setFocus();
    ASSERT_EQ(QGuiApplication::focusObject(), shown.get());
    QInputMethod* inputMethod = QGuiApplication::inputMethod();
    QSignalSpy cursorMoved(inputMethod, &QInputMethod::cursorRectangleChanged);
    QSignalSpy anchorMoved(inputMethod, &QInputMethod::anchorRectangleChanged);
    const QFontMetricsF metrics(shown->font());
    // A point 20 pixels in and half way down the second row, inside "second line".
    const QPoint onSecondRow(LargeTextEditor::kInset + 20,
                             LargeTextEditor::kInset + qRound(metrics.lineSpacing() * 1.5));
    const struct {
        const char* name;
        std::function<void()> change;
        // Whether the anchor, not only the caret, is somewhere else afterwards.
        bool anchorMoves;
    } cases[] = {
        {"Right", [&] { QTest::keyClick(shown.get(), Qt::Key_Right); }, true},
        {"Shift+End", [&] { QTest::keyClick(shown.get(), Qt::Key_End, Qt::ShiftModifier); }, false},
        {"a click", [&] { QTest::mouseClick(shown->viewport(), Qt::LeftButton, {}, onSecondRow); }, true},
        {"a typed key", [&] { QTest::keyClicks(shown.get(), QStringLiteral("x")); }, true},
        {"Backspace", [&] { QTest::keyClick(shown.get(), Qt::Key_Backspace); }, true},
        {"Undo", [&] { QTest::keyClick(shown.get(), Qt::Key_Z, Qt::ControlModifier); }, false},
        {"a preedit", [&] { send(*shown, {QStringLiteral("ka")}); }, false},
        {"a preedit's cursor",
         [&] {
             send(*shown, {QStringLiteral("ka"), {cursorAttribute(1)}});
         },
         false},
        {"a commit",
         [&] {
             send(*shown, {{}, {}, QStringLiteral("か")});
         },
         true},
        {"a selection from the input method",
         [&] {
             send(*shown, {{}, {selectionAttribute(0, 2)}});
         },
         true},
        {"the caret moved by code", [&] { shown->setCursorPosition(3); }, true},
        {"Select All", [&] { QTest::keyClick(shown.get(), Qt::Key_A, Qt::ControlModifier); }, true},
        {"a scroll", [&] { shown->verticalScrollBar()->setValue(0); }, true},
        {"a resize", [&] { shown->resize(shown->width(), shown->height() - 40); }, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The spies are cleared per case, so each count belongs to that change alone.
        cursorMoved.clear();
        anchorMoved.clear();
        test.change();
        // Every change must emit cursorRectangleChanged; anchorRectangleChanged is required only
        // where the anchor ends elsewhere, so Shift+End, which keeps the anchor, needs only the
        // cursor signal.
        EXPECT_GE(cursorMoved.count(), 1);
        if (test.anchorMoves) {
            EXPECT_GE(anchorMoved.count(), 1);
        }
        // The rectangle QInputMethod holds must equal the editor's current answer mapped through
        // the input item transform, so it was updated after the change.
        EXPECT_EQ(inputMethod->cursorRectangle(),
                  inputMethod->inputItemTransform().mapRect(
                      shown->inputMethodQuery(Qt::ImCursorRectangle).toRectF()));
    }
}

} // namespace
