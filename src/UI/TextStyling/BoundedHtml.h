#pragma once
// Markup from another program rewritten, before Qt's parser sees it, into markup whose layout costs
// a bounded time, whatever the original nests or repeats. All its text stays, up to the bound of
// the markup's length.

#include <QString>
#include <QStringView>

#include <limits>

namespace TextStyling {

// What the rewritten markup keeps to. Qt lays a table's cells out again for every table around it,
// so the time grows about twofold to fourfold with each level of nesting; a colspan makes as many
// columns, each with a cell in every row; a block with thousands of differently styled pieces
// costs more than linearly; every list or quote inside another indents its text further.
struct HtmlBounds {
    // Tables inside this many tables (the outermost counting one) stay tables; deeper ones become
    // a block per row, the cells' text apart by spaces.
    int tableDepth = 3;
    // The largest colspan and rowspan kept.
    int span = 16;
    // The cells of all tables kept, each table counted as rows × columns and each of its cells
    // four times for every table around it. A table that would go beyond becomes blocks.
    qint64 tableCells = 1000;
    // The text of all tables kept, each table's counted twice for every table around it. A table
    // that would go beyond becomes blocks (a page laid out in tables keeps its inner ones).
    qint64 tableCharacters = 20000;
    // Elements open at once; the text of deeper ones goes on in the element around them.
    int elementDepth = 32;
    // Lists, quotes and definitions inside each other; deeper ones are plain blocks.
    int indentDepth = 6;
    // Inline elements (a span, a bold word, a link) in one block; the text of further ones goes on
    // in the style around them.
    int inlineElementsPerBlock = 200;
    // Characters in one block (a line break counting one): a longer block is broken at the next
    // space after this many characters, or an eighth further on where no space comes.
    int blockCharacters = 2000;
    // Characters of style sheets kept; later style sheets are left out.
    int styleSheetCharacters = 16 * 1024;
    // Characters of one tag's attributes kept; an attribute that would go beyond (a style of a
    // megabyte, a picture's data) is left out.
    int attributeCharacters = 4 * 1024;
    // Characters of markup written; the rest of the markup is left out, the last text cut short.
    qsizetype markupCharacters = std::numeric_limits<qsizetype>::max();
};

// The markup rewritten within `bounds`, in one pass over it (and one over its tables), in time
// linear in its length and memory linear in what is written. Elements come out well nested, closed
// where they end (or where HTML ends them implicitly: a new paragraph, list item, row or cell); what
// goes: scripts, titles, comments, declarations, <link> and <base> (Qt takes <link> for an element
// that hides the text after it), and style sheets and attributes beyond their bounds. `markupCut`,
// when given, tells whether the markup was cut at bounds.markupCharacters.
QString boundedHtml(QStringView html, const HtmlBounds& bounds = {}, bool* markupCut = nullptr);

} // namespace TextStyling
