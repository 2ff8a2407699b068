// The large-text editor offscreen: its keys on tables of texts (line breaks of both kinds,
// surrogate pairs, selections, the clipboard, undo), the exact text it gives back, wrapping of long
// lines into rows of the view's width, the pointer, submit and cancel, and a long text prepared on
// a worker thread.
#include <UI/LargeText/LargeTextEditor.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kEmoji = QStringLiteral("\U0001F600");

// A key with its modifiers; the text it types is what QTest gives it.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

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
    auto shown = editor(QStringLiteral("alpha beta\r\ngamma"));
    shown->setCursorPosition(6);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(shown.get(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(shown->selectedText(), QStringLiteral("beta"));
    QTest::keyClick(shown.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
    EXPECT_EQ(shown->text(), QStringLiteral("alpha \r\ngamma"));
    QTest::keyClick(shown.get(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(shown.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown->text(), QStringLiteral("alpha \r\ngammabeta"));
    QTest::keyClick(shown.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(shown.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha \r\ngammabeta"));
}

// What the editor was given comes back unit for unit, with the user's edit and nothing else changed.
TEST(LargeTextEditor, GivesBackExactlyTheEditedText) {
    const QString body = QStringLiteral("tab\there\u00a0nbsp\r\ncr lf\rlone cr\u2028ls\u2029ps ") + kEmoji +
                         QStringLiteral(" \u017c\u00f3\u0142w\n") + QChar(0) + QStringLiteral(" nul");
    for (const QString& text : {body, body.repeated(20000)}) {
        auto shown = editor(text);
        EXPECT_EQ(shown->text(), text);
        QTest::keyClick(shown.get(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(shown.get(), QStringLiteral("!"));
        EXPECT_EQ(shown->text(), text + u'!');
    }
}

// A long line wraps into rows as wide as the view, and the rows hold the text in order.
TEST(LargeTextEditor, LongLinesWrapIntoRowsOfTheViewsWidth) {
    QString line;
    for (int i = 0; line.size() < 3 * 1024 * 1024; ++i)
        line += QStringLiteral("{\"id\":%1,\"ok\":true},").arg(i);
    auto shown = editor(line);
    const QStringList rows = shown->visibleRows();
    ASSERT_GT(rows.size(), 5);
    EXPECT_TRUE(line.startsWith(rows.join(QString())));
    const QFontMetricsF metrics(shown->font());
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
    EXPECT_GT(widest(shown->visibleRows()), widest(rows) * 3 / 2);
}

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
    QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, at(8, 1));
    EXPECT_EQ(shown->selectedText(), QStringLiteral("line"));
}

// A long text is prepared on a worker thread: the editor gives the text it was given meanwhile and
// takes no edits, then edits the prepared one.
TEST(LargeTextEditor, ALongTextIsPreparedOffTheGuiThread) {
    const QString text = QStringLiteral("0123456789\n").repeated(400000);
    LargeTextEditor shown;
    shown.resize(420, 300);
    shown.show();
    QSignalSpy loaded(&shown, &LargeTextEditor::loaded);
    shown.setText(text);
    ASSERT_TRUE(shown.isLoading());
    QTest::keyClicks(&shown, QStringLiteral("ignored"));
    EXPECT_EQ(shown.text(), text);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_FALSE(shown.isLoading());
    shown.setFocus();
    QTest::keyClick(&shown, Qt::Key_PageDown);
    EXPECT_GT(shown.cursorPosition(), 10 * 11);
    QTest::keyClicks(&shown, QStringLiteral("x"));
    EXPECT_EQ(shown.text().size(), text.size() + 1);
    EXPECT_GT(shown.verticalScrollBar()->value(), 0);
}

// A long text is copied out for the paste on a worker thread; edits wait until it is out, so the
// paste holds exactly what was shown when it was asked for.
TEST(LargeTextEditor, DeliversALongTextOffTheGuiThread) {
    const QString text = QStringLiteral("line of text\r\n").repeated(100000);
    auto shown = editor(text);
    QTest::keyClicks(shown.get(), QStringLiteral("a"));
    QStringList delivered;
    shown->deliverText([&](const QString& copied) { delivered << copied; });
    shown->deliverText([&](const QString& copied) { delivered << copied; });
    QTest::keyClicks(shown.get(), QStringLiteral("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 20000));
    QTest::qWait(50);
    EXPECT_EQ(delivered, QStringList{u'a' + text}) << "once, without the key typed meanwhile";
    QTest::keyClicks(shown.get(), QStringLiteral("c"));
    EXPECT_EQ(shown->text(), QStringLiteral("ac") + text);

    // A short text comes at once.
    auto small = editor(QStringLiteral("short"));
    small->deliverText([&](const QString& copied) { delivered << copied; });
    EXPECT_EQ(delivered.last(), QStringLiteral("short"));
}

} // namespace
