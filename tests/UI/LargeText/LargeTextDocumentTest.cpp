// The gap-buffer document: a table of edits checked against the same edits on a plain string, its
// line index after every one, and the gap growing under a long insertion.
#include <UI/LargeText/LargeTextDocument.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Lets gtest failure messages show a QString as its UTF-8 text in quotes instead of an unreadable
// dump of the object.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The line starts and ends of `text` as the document must have them.
struct Lines {
    // Indexed by line number; linesOf always pushes a start and an end together, so both vectors
    // have one entry per line.
    std::vector<qsizetype> starts;
    std::vector<qsizetype> ends;
};
// Builds the expected index the slow way: each LF ends a line and starts the next one unit later,
// and a CR directly before that LF is left out of the line, so "a\r\nb" gives starts {0, 3} and
// ends {1, 4}. The check that i is past the line's start keeps an empty line, including one at
// index 0, from reading a unit before its own start.
Lines linesOf(const QString& text) {
    Lines lines;
    lines.starts.push_back(0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            lines.ends.push_back(i > lines.starts.back() && text[i - 1] == u'\r' ? i - 1 : i);
            lines.starts.push_back(i + 1);
        }
    }
    // The last line runs to the end of the text, so an empty text has one line [0, 0) and each LF
    // adds one more.
    lines.ends.push_back(text.size());
    return lines;
}

// Stops on a mismatch in length or line count, because the per-line loop below indexes the
// expected vectors by the document's own count.
void expectSame(const LargeTextDocument& document, const QString& text) {
    ASSERT_EQ(document.length(), text.size());
    EXPECT_EQ(document.toString(), text);
    const Lines lines = linesOf(text);
    ASSERT_EQ(document.lineCount(), static_cast<qsizetype>(lines.starts.size()));
    for (qsizetype line = 0; line < document.lineCount(); ++line) {
        EXPECT_EQ(document.lineStart(line), lines.starts[line]) << "line " << line;
        EXPECT_EQ(document.lineEnd(line), lines.ends[line]) << "line " << line;
    }
    // Every position up to and including the length, the place after the last unit, must map to a
    // line that starts at or before it and whose next line starts after it.
    for (qsizetype position = 0; position <= text.size(); ++position) {
        const qsizetype line = document.lineOf(position);
        EXPECT_LE(document.lineStart(line), position);
        if (line + 1 < document.lineCount()) {
            EXPECT_LT(position, document.lineStart(line + 1));
        }
    }
}

// One edit in a case's table: an insert uses position and text, a remove uses position and count,
// and the unused field is left empty.
struct Step {
    enum { insert, remove } kind;
    qsizetype position;
    qsizetype count; // removed units
    QString text;    // inserted text
};

TEST(LargeTextDocument, EditsKeepEveryUnitAndTheLineIndex) {
    const QString emoji = QStringLiteral("\U0001F600");
    const struct {
        const char* name;
        QString start;
        std::vector<Step> steps;
    } cases[] = {
        {"typing into an empty text",
         {},
         {{Step::insert, 0, 0, "a"}, {Step::insert, 1, 0, "b\n"}, {Step::insert, 3, 0, "c"}}},
        {"line breaks inserted and removed",
         "one\ntwo\nthree",
         {{Step::insert, 3, 0, "\nand a half"}, {Step::remove, 0, 4, {}}, {Step::remove, 10, 5, {}}}},
        {"CR LF kept, and a break split between its halves",
         "alpha\r\nbeta\r\ngamma",
         {{Step::insert, 5, 0, "X"},
          {Step::insert, 7, 0, "Y"},
          {Step::remove, 6, 1, {}},
          {Step::insert, 0, 0, "\r\n"}}},
        {"a lone CR, NBSP, tabs, U+2028 and U+2029 are text",
         QStringLiteral("a\rb\u00a0c\td\u2028e\u2029f"),
         {{Step::insert, 2, 0, "\r"},
          {Step::remove, 0, 1, {}},
          {Step::insert, 9, 0, QStringLiteral("\u00a0\n")}}},
        {"surrogate pairs and multi-unit characters",
         emoji + "\n" + QStringLiteral("za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144"),
         {{Step::insert, 2, 0, emoji + emoji},
          {Step::remove, 0, 2, {}},
          {Step::insert, 0, 0, QStringLiteral("\u0301")}}},
        {"removing everything, then the edges",
         "x\ny\nz",
         {{Step::remove, 0, 5, {}},
          {Step::insert, 0, 0, "\n\n"},
          {Step::insert, 2, 0, "end"},
          {Step::remove, 1, 1, {}}}},
        {"positions beyond the text are clamped",
         "abc",
         {{Step::insert, 99, 0, "!"}, {Step::remove, 2, 99, {}}, {Step::remove, -5, 1, {}}}},
    };
    // Each step runs on the document and on a plain QString side by side, and expectSame compares
    // them after every step, so a failure shows at the step that caused it.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LargeTextDocument document(test.start);
        QString expected = test.start;
        expectSame(document, expected);
        for (const Step& step : test.steps) {
            if (step.kind == Step::insert) {
                document.insert(step.position, step.text);
                // The reference clamps as the document must: a position outside [0, size] goes to
                // the nearest end, and a removal stops at the text's end. In the clamping case
                // "abc" becomes "abc!", removing 99 at 2 takes only the 2 units left, giving "ab",
                // and removing 1 at -5 takes it from 0, leaving "b".
                expected.insert(std::clamp<qsizetype>(step.position, 0, expected.size()), step.text);
            } else {
                document.remove(step.position, step.count);
                const qsizetype at = std::clamp<qsizetype>(step.position, 0, expected.size());
                expected.remove(at, std::min(step.count, expected.size() - at));
            }
            expectSame(document, expected);
        }
    }
}

// The text is 14 units; text(2, 5) reads 5 units from position 2, and text(12, 99) stops at the
// end with "bc".
TEST(LargeTextDocument, PiecesAndTheLineBreakTheTextUses) {
    const LargeTextDocument document(QStringLiteral("0123\n5678\r\nabc"));
    EXPECT_EQ(document.text(2, 5), QStringLiteral("23\n56"));
    EXPECT_EQ(document.text(12, 99), QStringLiteral("bc"));
    EXPECT_EQ(document.at(4), u'\n');
    // In these texts the reported break is the first one found, LF here and CR LF in the next, and
    // a text with no break reports LF.
    EXPECT_EQ(document.lineBreak(), QStringLiteral("\n"));
    EXPECT_EQ(LargeTextDocument(QStringLiteral("a\r\nb\nc")).lineBreak(), QStringLiteral("\r\n"));
    EXPECT_EQ(LargeTextDocument(QStringLiteral("no break")).lineBreak(), QStringLiteral("\n"));
    EXPECT_EQ(LargeTextDocument(QStringLiteral("a\r")).lineEnd(0), 2) << "a CR at the end is text";
}

// Insertions far larger than the gap, and edits that move the gap from one end to the other.
TEST(LargeTextDocument, TheGapGrowsAndMovesWithoutLosingText) {
    // Each line is 27 units, so big is 540,000 units; inserting it in the middle, then adding at
    // the start and at the end, drags the gap across the whole text.
    QString line = QStringLiteral("{\"id\": 1, \"name\": \"\u017c\u00f3\u0142w\"},\n");
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += line;
    LargeTextDocument document(QStringLiteral("head\ntail"));
    QString expected = QStringLiteral("head\ntail");
    document.insert(5, big);
    expected.insert(5, big);
    document.insert(0, QStringLiteral("first\r\n"));
    expected.insert(0, QStringLiteral("first\r\n"));
    document.insert(expected.size(), QStringLiteral("\nlast"));
    expected.append(QStringLiteral("\nlast"));
    // After "first\r\n" big starts at unit 12, so removing 300,000 units from 100 cuts inside it
    // and joins two of its lines part way through each.
    document.remove(100, 300000);
    expected.remove(100, 300000);
    expectSame(document, expected);
}

} // namespace
