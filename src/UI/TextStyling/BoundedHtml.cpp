#include "BoundedHtml.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace TextStyling {

namespace {

// The elements the rewrite treats apart; every other one is `Other`.
enum class Tag {
    Other,
    Table,
    Caption,
    ColGroup,
    Col,
    Section, // thead, tbody, tfoot
    Row,
    Cell,
    HeaderCell,
    Paragraph,
    ListItem,
    List, // ul, ol, menu, dir
    DefinitionList,
    DefinitionTerm, // dt, dd
    Quote,
    Pre,
    Block, // div, h1..h6, center, address, html, body
    Inline,
    Break,
    Rule,
    Void,    // elements without content
    Dropped, // void elements left out: <link>, <base>
    Script,  // script, title: left out with their content
    Style,
};

struct NamedTag {
    QLatin1StringView name;
    Tag tag;
};

constexpr std::array kTags{
    NamedTag{QLatin1StringView("table"), Tag::Table},
    NamedTag{QLatin1StringView("caption"), Tag::Caption},
    NamedTag{QLatin1StringView("colgroup"), Tag::ColGroup},
    NamedTag{QLatin1StringView("col"), Tag::Col},
    NamedTag{QLatin1StringView("thead"), Tag::Section},
    NamedTag{QLatin1StringView("tbody"), Tag::Section},
    NamedTag{QLatin1StringView("tfoot"), Tag::Section},
    NamedTag{QLatin1StringView("tr"), Tag::Row},
    NamedTag{QLatin1StringView("td"), Tag::Cell},
    NamedTag{QLatin1StringView("th"), Tag::HeaderCell},
    NamedTag{QLatin1StringView("p"), Tag::Paragraph},
    NamedTag{QLatin1StringView("li"), Tag::ListItem},
    NamedTag{QLatin1StringView("ul"), Tag::List},
    NamedTag{QLatin1StringView("ol"), Tag::List},
    NamedTag{QLatin1StringView("menu"), Tag::List},
    NamedTag{QLatin1StringView("dir"), Tag::List},
    NamedTag{QLatin1StringView("dl"), Tag::DefinitionList},
    NamedTag{QLatin1StringView("dt"), Tag::DefinitionTerm},
    NamedTag{QLatin1StringView("dd"), Tag::DefinitionTerm},
    NamedTag{QLatin1StringView("blockquote"), Tag::Quote},
    NamedTag{QLatin1StringView("pre"), Tag::Pre},
    NamedTag{QLatin1StringView("div"), Tag::Block},
    NamedTag{QLatin1StringView("h1"), Tag::Block},
    NamedTag{QLatin1StringView("h2"), Tag::Block},
    NamedTag{QLatin1StringView("h3"), Tag::Block},
    NamedTag{QLatin1StringView("h4"), Tag::Block},
    NamedTag{QLatin1StringView("h5"), Tag::Block},
    NamedTag{QLatin1StringView("h6"), Tag::Block},
    NamedTag{QLatin1StringView("center"), Tag::Block},
    NamedTag{QLatin1StringView("address"), Tag::Block},
    NamedTag{QLatin1StringView("html"), Tag::Block},
    NamedTag{QLatin1StringView("body"), Tag::Block},
    NamedTag{QLatin1StringView("head"), Tag::Block},
    NamedTag{QLatin1StringView("span"), Tag::Inline},
    NamedTag{QLatin1StringView("b"), Tag::Inline},
    NamedTag{QLatin1StringView("i"), Tag::Inline},
    NamedTag{QLatin1StringView("u"), Tag::Inline},
    NamedTag{QLatin1StringView("s"), Tag::Inline},
    NamedTag{QLatin1StringView("a"), Tag::Inline},
    NamedTag{QLatin1StringView("em"), Tag::Inline},
    NamedTag{QLatin1StringView("strong"), Tag::Inline},
    NamedTag{QLatin1StringView("font"), Tag::Inline},
    NamedTag{QLatin1StringView("code"), Tag::Inline},
    NamedTag{QLatin1StringView("tt"), Tag::Inline},
    NamedTag{QLatin1StringView("small"), Tag::Inline},
    NamedTag{QLatin1StringView("big"), Tag::Inline},
    NamedTag{QLatin1StringView("sub"), Tag::Inline},
    NamedTag{QLatin1StringView("sup"), Tag::Inline},
    NamedTag{QLatin1StringView("strike"), Tag::Inline},
    NamedTag{QLatin1StringView("del"), Tag::Inline},
    NamedTag{QLatin1StringView("ins"), Tag::Inline},
    NamedTag{QLatin1StringView("kbd"), Tag::Inline},
    NamedTag{QLatin1StringView("samp"), Tag::Inline},
    NamedTag{QLatin1StringView("var"), Tag::Inline},
    NamedTag{QLatin1StringView("cite"), Tag::Inline},
    NamedTag{QLatin1StringView("dfn"), Tag::Inline},
    NamedTag{QLatin1StringView("abbr"), Tag::Inline},
    NamedTag{QLatin1StringView("q"), Tag::Inline},
    NamedTag{QLatin1StringView("nobr"), Tag::Inline},
    NamedTag{QLatin1StringView("mark"), Tag::Inline},
    NamedTag{QLatin1StringView("label"), Tag::Inline},
    NamedTag{QLatin1StringView("br"), Tag::Break},
    NamedTag{QLatin1StringView("hr"), Tag::Rule},
    NamedTag{QLatin1StringView("img"), Tag::Void},
    NamedTag{QLatin1StringView("meta"), Tag::Void},
    NamedTag{QLatin1StringView("input"), Tag::Void},
    NamedTag{QLatin1StringView("wbr"), Tag::Void},
    NamedTag{QLatin1StringView("area"), Tag::Void},
    NamedTag{QLatin1StringView("embed"), Tag::Void},
    NamedTag{QLatin1StringView("param"), Tag::Void},
    NamedTag{QLatin1StringView("source"), Tag::Void},
    NamedTag{QLatin1StringView("track"), Tag::Void},
    NamedTag{QLatin1StringView("link"), Tag::Dropped},
    NamedTag{QLatin1StringView("base"), Tag::Dropped},
    NamedTag{QLatin1StringView("script"), Tag::Script},
    NamedTag{QLatin1StringView("title"), Tag::Script},
    NamedTag{QLatin1StringView("style"), Tag::Style},
};

Tag tagOf(QStringView name) {
    for (const NamedTag& known : kTags) {
        if (name.size() == known.name.size() && name.compare(known.name, Qt::CaseInsensitive) == 0)
            return known.tag;
    }
    return Tag::Other;
}

bool isTablePart(Tag tag) {
    switch (tag) {
    case Tag::Caption:
    case Tag::ColGroup:
    case Tag::Col:
    case Tag::Section:
    case Tag::Row:
    case Tag::Cell:
    case Tag::HeaderCell:
        return true;
    default:
        return false;
    }
}

bool startsBlock(Tag tag) {
    switch (tag) {
    case Tag::Table:
    case Tag::Caption:
    case Tag::Row:
    case Tag::Cell:
    case Tag::HeaderCell:
    case Tag::Paragraph:
    case Tag::ListItem:
    case Tag::List:
    case Tag::DefinitionList:
    case Tag::DefinitionTerm:
    case Tag::Quote:
    case Tag::Pre:
    case Tag::Block:
    case Tag::Rule:
        return true;
    default:
        return false;
    }
}

bool isInline(Tag tag) {
    return tag == Tag::Inline || tag == Tag::Other;
}

bool indents(Tag tag) {
    return tag == Tag::List || tag == Tag::DefinitionList || tag == Tag::Quote;
}

bool isNameStart(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A name Qt reads as the markup has it: letters, digits and a few marks (as in Office's <o:p>), and
// no longer than names are.
bool isPlainName(QStringView name) {
    constexpr qsizetype kLongestName = 64;
    if (name.isEmpty() || name.size() > kLongestName || !isNameStart(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':' || c == u'.';
    });
}

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// One piece of the markup: a run of text, a start or end tag, a style sheet, or a "<" that starts
// no tag. Positions are in the source.
struct Token {
    enum class Kind { Text, LessThan, Start, End, StyleSheet } kind = Kind::Text;
    Tag tag = Tag::Other;
    // Text and StyleSheet: the characters; Start and End: the element's name.
    qsizetype begin = 0;
    qsizetype end = 0;
    // Start: the characters between the name and the closing ">".
    qsizetype attributesBegin = 0;
    qsizetype attributesEnd = 0;
    // Start: ends with "/>", an element without content.
    bool selfClosing = false;
};

// The tokens of the markup, one at a time: a pass over it holds only the token at hand.
class Tokenizer {
public:
    explicit Tokenizer(QStringView source) : m_source(source) {}

    // The next token into `token`; false at the end of the markup.
    bool next(Token& token) {
        while (m_taken == m_found.size()) {
            m_found.clear();
            m_taken = 0;
            if (m_at >= m_source.size())
                return false;
            // The text up to the next markup, then what that markup makes.
            const qsizetype textStart = m_at;
            qsizetype markup = m_source.indexOf(u'<', m_at);
            if (markup < 0)
                markup = m_source.size();
            if (markup > textStart)
                m_found.push_back({Token::Kind::Text, Tag::Other, textStart, markup});
            m_at = markup < m_source.size() ? readMarkup(markup, m_found) : markup;
        }
        token = m_found[m_taken++];
        return true;
    }

private:
    // Reads what starts with the "<" at `at`; returns where the text after it starts.
    qsizetype readMarkup(qsizetype at, std::vector<Token>& out) {
        const QStringView rest = m_source.sliced(at);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = m_source.indexOf(u"-->", at + 4);
            return end < 0 ? m_source.size() : end + 3;
        }
        if (rest.size() > 1 && (rest[1] == u'!' || rest[1] == u'?')) {
            const qsizetype end = m_source.indexOf(u'>', at + 2);
            return end < 0 ? m_source.size() : end + 1;
        }
        const bool closing = rest.size() > 1 && rest[1] == u'/';
        const qsizetype nameBegin = at + (closing ? 2 : 1);
        if (nameBegin >= m_source.size() || !isNameStart(m_source[nameBegin])) {
            out.push_back({Token::Kind::LessThan, Tag::Other, at, at + 1});
            return at + 1;
        }
        qsizetype nameEnd = nameBegin;
        while (nameEnd < m_source.size() && !isSpace(m_source[nameEnd]) && m_source[nameEnd] != u'/' &&
               m_source[nameEnd] != u'>')
            ++nameEnd;
        const qsizetype close = tagEnd(nameEnd);
        // A tag cut off by the end of the markup is left out.
        if (close < 0)
            return m_source.size();
        Token token;
        token.kind = closing ? Token::Kind::End : Token::Kind::Start;
        token.tag = tagOf(m_source.sliced(nameBegin, nameEnd - nameBegin));
        token.begin = nameBegin;
        token.end = nameEnd;
        token.attributesBegin = nameEnd;
        token.attributesEnd = close;
        token.selfClosing = close > nameEnd && m_source[close - 1] == u'/';
        if (closing || (token.tag != Tag::Script && token.tag != Tag::Style)) {
            out.push_back(token);
            return close + 1;
        }
        // The content of a script, title or style sheet is not markup: it runs to its end tag.
        const QStringView name = m_source.sliced(nameBegin, nameEnd - nameBegin);
        qsizetype contentEnd = close + 1;
        qsizetype after = m_source.size();
        for (;;) {
            contentEnd = m_source.indexOf(u"</", contentEnd);
            if (contentEnd < 0) {
                contentEnd = m_source.size();
                break;
            }
            const QStringView candidate = m_source.sliced(contentEnd + 2);
            if (candidate.startsWith(name, Qt::CaseInsensitive) &&
                (candidate.size() == name.size() || isSpace(candidate[name.size()]) ||
                 candidate[name.size()] == u'>')) {
                const qsizetype end = m_source.indexOf(u'>', contentEnd + 2 + name.size());
                after = end < 0 ? m_source.size() : end + 1;
                break;
            }
            contentEnd += 2;
        }
        if (token.tag == Tag::Style)
            out.push_back({Token::Kind::StyleSheet, Tag::Style, close + 1, contentEnd});
        return after;
    }

    // The ">" that ends a tag whose name ends at `at`, quoted attribute values skipped; -1 if the
    // markup ends first.
    qsizetype tagEnd(qsizetype at) const {
        QChar quote;
        for (; at < m_source.size(); ++at) {
            const QChar c = m_source[at];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                // Only a value is quoted: right after "=" and spaces.
                qsizetype before = at - 1;
                while (before > 0 && isSpace(m_source[before]))
                    --before;
                if (m_source[before] == u'=')
                    quote = c;
            } else if (c == u'>') {
                return at;
            }
        }
        return -1;
    }

    QStringView m_source;
    qsizetype m_at = 0;
    // The tokens found at the last step (a text and what follows it), and how many were taken.
    std::vector<Token> m_found;
    std::size_t m_taken = 0;
};

struct Attribute {
    QStringView name;
    QStringView value;
    bool hasValue = false;
};

// Calls `visit` with each attribute of the characters between a tag's name and its ">".
template <typename Visit> void forEachAttribute(QStringView text, Visit visit) {
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        while (at < size && (isSpace(text[at]) || text[at] == u'/'))
            ++at;
        if (at >= size)
            break;
        const qsizetype nameBegin = at;
        while (at < size && !isSpace(text[at]) && text[at] != u'/' && text[at] != u'=')
            ++at;
        Attribute attribute{text.sliced(nameBegin, at - nameBegin), {}, false};
        if (attribute.name.isEmpty()) {
            ++at;
            continue;
        }
        qsizetype look = at;
        while (look < size && isSpace(text[look]))
            ++look;
        if (look < size && text[look] == u'=') {
            at = look + 1;
            while (at < size && isSpace(text[at]))
                ++at;
            attribute.hasValue = true;
            if (at < size && (text[at] == u'"' || text[at] == u'\'')) {
                const QChar quote = text[at];
                const qsizetype valueBegin = ++at;
                while (at < size && text[at] != quote)
                    ++at;
                attribute.value = text.sliced(valueBegin, at - valueBegin);
                ++at;
            } else {
                const qsizetype valueBegin = at;
                while (at < size && !isSpace(text[at]))
                    ++at;
                attribute.value = text.sliced(valueBegin, at - valueBegin);
            }
        }
        visit(attribute);
    }
}

// A colspan or rowspan as a count of at least one and at most `largest`.
int spanValue(QStringView value, int largest) {
    value = value.trimmed();
    qint64 number = 0;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            break;
        number = std::min<qint64>(number * 10 + (c.unicode() - u'0'), largest);
    }
    return static_cast<int>(std::clamp<qint64>(number, 1, largest));
}

// What a table holds, found before it is written: the grid Qt will make of it.
struct TableFacts {
    qint64 rows = 0;
    // The widest row, in columns, the columns taken by cells of earlier rows counted.
    qint64 widest = 0;
    // The text inside it, its tables' included.
    qint64 characters = 0;

    qint64 gridCells() const { return std::max<qint64>(rows, 1) * widest; }
};

// A table being counted: its current row, and the columns its cells that span rows take in the
// rows below, by the row where they end (a ring: no span is longer than the ring).
struct CountedTable {
    int index;
    qint64 row = 0;
    qint64 rowWidth = 0;
    qint64 carried = 0;
    qint64 carriedFromNextRow = 0;
    std::vector<qint64> ending;
};

// The tables' facts, in the order their start tags come.
std::vector<TableFacts> tableFacts(QStringView source, int largestSpan) {
    std::vector<TableFacts> tables;
    std::vector<CountedTable> open;
    auto endRow = [&](CountedTable& counted) {
        TableFacts& table = tables[static_cast<std::size_t>(counted.index)];
        table.widest = std::max(table.widest, counted.rowWidth + counted.carried);
        counted.rowWidth = 0;
    };
    // A table's text is also the text of the table around it.
    auto close = [&] {
        endRow(open.back());
        const qint64 characters = tables[static_cast<std::size_t>(open.back().index)].characters;
        open.pop_back();
        if (!open.empty())
            tables[static_cast<std::size_t>(open.back().index)].characters += characters;
    };
    Tokenizer tokenizer(source);
    for (Token token; tokenizer.next(token);) {
        if (token.kind == Token::Kind::Start && token.tag == Tag::Table) {
            open.push_back(CountedTable{static_cast<int>(tables.size()), 0, 0, 0, 0, {}});
            tables.emplace_back();
        } else if (token.kind == Token::Kind::End && token.tag == Tag::Table && !open.empty()) {
            close();
        } else if (token.kind == Token::Kind::Text && !open.empty()) {
            tables[static_cast<std::size_t>(open.back().index)].characters += token.end - token.begin;
        } else if (token.kind == Token::Kind::Start && !open.empty()) {
            CountedTable& counted = open.back();
            if (token.tag == Tag::Row) {
                TableFacts& table = tables[static_cast<std::size_t>(counted.index)];
                if (table.rows > 0 || counted.rowWidth > 0) {
                    endRow(counted);
                    ++counted.row;
                }
                ++table.rows;
                counted.carried += std::exchange(counted.carriedFromNextRow, 0);
                if (!counted.ending.empty()) {
                    qint64& ending =
                        counted.ending[static_cast<std::size_t>(counted.row) % counted.ending.size()];
                    counted.carried -= std::exchange(ending, 0);
                }
            } else if (token.tag == Tag::Cell || token.tag == Tag::HeaderCell) {
                int columns = 1;
                int rows = 1;
                forEachAttribute(
                    source.sliced(token.attributesBegin, token.attributesEnd - token.attributesBegin),
                    [&](const Attribute& attribute) {
                        if (attribute.name.compare(QLatin1StringView("colspan"), Qt::CaseInsensitive) == 0)
                            columns = spanValue(attribute.value, largestSpan);
                        else if (attribute.name.compare(QLatin1StringView("rowspan"), Qt::CaseInsensitive) ==
                                 0)
                            rows = spanValue(attribute.value, largestSpan);
                    });
                counted.rowWidth += columns;
                if (rows > 1) {
                    if (counted.ending.empty())
                        counted.ending.resize(static_cast<std::size_t>(largestSpan) + 1);
                    counted.carriedFromNextRow += columns;
                    counted.ending[static_cast<std::size_t>(counted.row + rows) % counted.ending.size()] +=
                        columns;
                }
            }
        }
    }
    while (!open.empty())
        close();
    return tables;
}

// Writes the tokens out within the bounds, keeping track of the open elements.
class Writer {
public:
    Writer(QStringView source, const HtmlBounds& bounds, std::vector<TableFacts> tables)
        : m_source(source), m_bounds(bounds), m_tables(std::move(tables)), m_cellBudget(bounds.tableCells),
          m_characterBudget(bounds.tableCharacters) {
        // The slack is added after the minimum: an unbounded size would overflow.
        m_out.reserve(std::min(source.size() + source.size() / 8, bounds.markupCharacters) + kTagSlack);
    }

    // The markup written; `cut` tells whether it stopped at the bound of its characters.
    QString write(bool& cut) {
        Tokenizer tokenizer(m_source);
        cut = false;
        for (Token token; tokenizer.next(token);) {
            const qsizetype room = m_bounds.markupCharacters - m_out.size();
            if (room <= 0) {
                cut = true;
                break;
            }
            switch (token.kind) {
            case Token::Kind::Text: {
                const QStringView run = m_source.sliced(token.begin, token.end - token.begin);
                if (run.size() > room) {
                    text(run.first(safeCut(run, room)));
                    cut = true;
                } else {
                    text(run);
                }
                break;
            }
            case Token::Kind::LessThan:
                text(QStringView(u"&lt;"));
                break;
            case Token::Kind::StyleSheet:
                styleSheet(m_source.sliced(token.begin, token.end - token.begin));
                break;
            case Token::Kind::Start: {
                const std::size_t open = m_open.size();
                start(token);
                if (token.selfClosing && m_open.size() > open)
                    popTo(m_open.size() - 1);
                break;
            }
            case Token::Kind::End:
                end(token);
                break;
            }
            if (cut)
                break;
        }
        popTo(0);
        return std::move(m_out);
    }

private:
    // How far down the open elements an end tag, or a start tag that ends an open element, looks.
    static constexpr std::size_t kSearch = 64;
    // The open elements kept track of. Deeper ones (far beyond the depth written) are only counted,
    // and an end tag while any is counted ends the latest of them: nesting a million deep holds no
    // more than these.
    static constexpr std::size_t kLongestStack = 4096;
    // The most one tag writes beyond the bound of the markup's characters: its name and attributes.
    static constexpr qsizetype kTagSlack = 8192;

    struct Open {
        Tag tag;
        QStringView name;
        // What was written for it; empty: nothing.
        QString written;
        bool keptTable = false;
        // Written as a plain block instead of a list, quote or list item.
        bool flat = false;
        bool indents = false;
        // A table's cells so far in its current row.
        int cellsInRow = 0;
    };

    void start(const Token& token) {
        const QStringView name = m_source.sliced(token.begin, token.end - token.begin);
        const QStringView attributes =
            m_source.sliced(token.attributesBegin, token.attributesEnd - token.attributesBegin);
        switch (token.tag) {
        case Tag::Dropped:
        case Tag::Script:
        case Tag::Style:
            return;
        case Tag::Void:
            writeTag(name, attributes);
            return;
        case Tag::Break:
            // A line break is a character of its block.
            writeTag(name, attributes);
            if (++m_blockCharacters >= m_bounds.blockCharacters)
                breakBlock();
            return;
        case Tag::Rule:
            writeTag(name, attributes);
            newBlock();
            return;
        case Tag::Col:
            if (innermostTableKept())
                writeTag(name, attributes);
            return;
        default:
            break;
        }
        // The facts of every table, in the order they come, kept or not.
        const std::size_t table = token.tag == Tag::Table ? m_nextTable++ : 0;
        closeImplied(token.tag);
        if (m_open.size() >= kLongestStack) {
            // An element that is closed at once takes no place.
            if (!token.selfClosing)
                ++m_uncounted;
            if (startsBlock(token.tag))
                separate();
            return;
        }
        if (token.tag == Tag::Table) {
            startTable(m_tables[table], name, attributes);
            return;
        }
        if (isTablePart(token.tag)) {
            startTablePart(token.tag, name, attributes);
            return;
        }
        const bool roomy = m_depth < m_bounds.elementDepth;
        QString written;
        bool flat = false;
        if (isInline(token.tag)) {
            if (roomy && m_inlineInBlock < m_bounds.inlineElementsPerBlock && isPlainName(name)) {
                ++m_inlineInBlock;
                written = tagText(name, attributes);
            }
        } else if (roomy) {
            flat = (indents(token.tag) && m_indentDepth >= m_bounds.indentDepth) ||
                   ((token.tag == Tag::ListItem || token.tag == Tag::DefinitionTerm) && innermostListFlat());
            written = flat ? QStringLiteral("<div>") : tagText(name, attributes);
        }
        push({token.tag, name, std::move(written), false, flat, indents(token.tag) && !flat});
        if (token.tag == Tag::List || token.tag == Tag::DefinitionList)
            m_lists.push_back(m_open.size() - 1);
        if (token.tag == Tag::Pre)
            ++m_preDepth;
    }

    void startTable(const TableFacts& facts, QStringView name, QStringView attributes) {
        const int keptDepth = m_keptTables + 1;
        // Each table around a cell lays it out again: its cells weigh fourfold, its text twofold,
        // per level.
        const bool deep = keptDepth > m_bounds.tableDepth;
        const qint64 cells = deep ? 0 : facts.gridCells() << (2 * (keptDepth - 1));
        const qint64 characters = deep ? 0 : facts.characters << (keptDepth - 1);
        // Room for the table, a row and a cell.
        const bool keep = !deep && cells <= m_cellBudget && characters <= m_characterBudget &&
                          m_depth + 3 <= m_bounds.elementDepth;
        QString written;
        if (keep) {
            m_cellBudget -= cells;
            m_characterBudget -= characters;
            ++m_keptTables;
            written = tagText(name, attributes);
        } else if (m_depth < m_bounds.elementDepth) {
            written = QStringLiteral("<div>");
        }
        push({Tag::Table, name, std::move(written), keep, !keep});
        m_openTables.push_back(m_open.size() - 1);
    }

    void startTablePart(Tag tag, QStringView name, QStringView attributes) {
        Open* table = m_openTables.empty() ? nullptr : &m_open[m_openTables.back()];
        const bool kept = table && table->keptTable;
        QString written;
        if (tag == Tag::Row && table)
            table->cellsInRow = 0;
        if (kept) {
            written = tag == Tag::Cell || tag == Tag::HeaderCell ? cellTagText(name, attributes)
                                                                 : tagText(name, attributes);
        } else {
            // A table laid out flat: a block per row and caption, the cells' text apart by spaces.
            const bool cell = tag == Tag::Cell || tag == Tag::HeaderCell;
            if (cell && table && table->cellsInRow > 0)
                separate();
            const bool roomy = m_depth < m_bounds.elementDepth;
            if (roomy && (tag == Tag::Row || tag == Tag::Caption))
                written = QStringLiteral("<div>");
            else if (roomy && cell)
                written = tag == Tag::HeaderCell ? QStringLiteral("<b>") : QStringLiteral("<span>");
        }
        if ((tag == Tag::Cell || tag == Tag::HeaderCell) && table)
            ++table->cellsInRow;
        push({tag, name, std::move(written)});
    }

    void end(const Token& token) {
        switch (token.tag) {
        case Tag::Break:
        case Tag::Rule:
        case Tag::Col:
        case Tag::Void:
        case Tag::Dropped:
        case Tag::Script:
        case Tag::Style:
            return;
        default:
            break;
        }
        if (m_uncounted > 0) {
            --m_uncounted;
            if (startsBlock(token.tag))
                separate();
            return;
        }
        const QStringView name = m_source.sliced(token.begin, token.end - token.begin);
        const std::size_t bottom = m_open.size() > kSearch ? m_open.size() - kSearch : 0;
        for (std::size_t at = m_open.size(); at > bottom; --at) {
            const Open& open = m_open[at - 1];
            if (open.tag == token.tag && open.name.size() == name.size() &&
                open.name.compare(name, Qt::CaseInsensitive) == 0) {
                popTo(at - 1);
                return;
            }
            // An end tag inside a table does not end what is around the table.
            if (open.tag == Tag::Table)
                return;
        }
    }

    // A start tag of `tag` ends the open element HTML ends there: a paragraph ends at the next
    // paragraph, a list item at the next item of its list, a cell at the next cell or row.
    void closeImplied(Tag tag) {
        auto closeUpTo = [this](std::initializer_list<Tag> ended, std::initializer_list<Tag> limits) {
            const std::size_t bottom = m_open.size() > kSearch ? m_open.size() - kSearch : 0;
            for (std::size_t at = m_open.size(); at > bottom; --at) {
                const Tag open = m_open[at - 1].tag;
                if (std::find(ended.begin(), ended.end(), open) != ended.end()) {
                    popTo(at - 1);
                    return;
                }
                if (std::find(limits.begin(), limits.end(), open) != limits.end())
                    return;
            }
        };
        switch (tag) {
        case Tag::Paragraph:
            closeUpTo({Tag::Paragraph}, {Tag::Block, Tag::ListItem, Tag::Cell, Tag::HeaderCell, Tag::Table,
                                         Tag::Quote, Tag::DefinitionTerm, Tag::Caption});
            break;
        case Tag::ListItem:
            closeUpTo({Tag::ListItem}, {Tag::List, Tag::Table});
            break;
        case Tag::DefinitionTerm:
            closeUpTo({Tag::DefinitionTerm}, {Tag::DefinitionList, Tag::Table});
            break;
        case Tag::Row:
            closeUpTo({Tag::Row}, {Tag::Table});
            break;
        case Tag::Cell:
        case Tag::HeaderCell:
            closeUpTo({Tag::Cell, Tag::HeaderCell}, {Tag::Row, Tag::Table});
            break;
        case Tag::Section:
            closeUpTo({Tag::Section}, {Tag::Table});
            break;
        default:
            break;
        }
    }

    void push(Open open) {
        if (!open.written.isEmpty()) {
            m_out += open.written;
            ++m_depth;
            if (startsBlock(open.tag))
                newBlock();
            if (open.indents)
                ++m_indentDepth;
        } else {
            open.indents = false;
            // The text of a block left out stays apart from the text around it.
            if (startsBlock(open.tag))
                separate();
        }
        m_open.push_back(std::move(open));
    }

    // Closes the open elements down to `index`, that one included.
    void popTo(std::size_t index) {
        while (m_open.size() > index) {
            Open& open = m_open.back();
            if (!open.written.isEmpty()) {
                m_out += u"</";
                m_out += QStringView(open.written).sliced(1, endOfName(open.written) - 1);
                m_out += u'>';
                --m_depth;
                if (startsBlock(open.tag))
                    newBlock();
            } else if (startsBlock(open.tag)) {
                separate();
            }
            if (open.indents)
                --m_indentDepth;
            if (open.keptTable)
                --m_keptTables;
            if (open.tag == Tag::Pre)
                --m_preDepth;
            if (!m_openTables.empty() && m_openTables.back() == m_open.size() - 1)
                m_openTables.pop_back();
            if (!m_lists.empty() && m_lists.back() == m_open.size() - 1)
                m_lists.pop_back();
            m_open.pop_back();
        }
    }

    static qsizetype endOfName(const QString& tag) {
        qsizetype at = 1;
        while (at < tag.size() && tag[at] != u' ' && tag[at] != u'>')
            ++at;
        return at;
    }

    bool innermostTableKept() const { return !m_openTables.empty() && m_open[m_openTables.back()].keptTable; }

    bool innermostListFlat() const { return !m_lists.empty() && m_open[m_lists.back()].flat; }

    // A space, unless one is there: the text on either side stays apart.
    void separate() {
        if (m_out.isEmpty() || !isSpace(m_out.back())) {
            m_out += u' ';
            ++m_blockCharacters;
        }
    }

    // An empty block ends the one the text is in; the text goes on in a new one, in the same styles.
    void breakBlock() {
        m_out += u"<div></div>";
        m_blockCharacters = 0;
    }

    void newBlock() {
        m_inlineInBlock = 0;
        m_blockCharacters = 0;
    }

    void writeTag(QStringView name, QStringView attributes) {
        if (isPlainName(name))
            m_out += tagText(name, attributes);
    }

    // Adds an attribute to the tag begun in `out`, unless the tag's attributes would then go beyond
    // their bound.
    void appendAttribute(QString& out, QStringView name, QStringView value, bool hasValue) const {
        if (!isPlainName(name))
            return;
        const qsizetype nameEnd = endOfName(out);
        const qsizetype length = 1 + name.size() + (hasValue ? 3 + value.size() : 0);
        if (out.size() - nameEnd + length > m_bounds.attributeCharacters)
            return;
        out += u' ';
        out += name;
        if (!hasValue)
            return;
        out += u"=\"";
        for (const QChar c : value) {
            if (c == u'"')
                out += u"&quot;";
            else
                out += c;
        }
        out += u'"';
    }

    QString tagText(QStringView name, QStringView attributes) const {
        QString tag = QStringLiteral("<") + name.toString().toLower();
        forEachAttribute(attributes, [&](const Attribute& attribute) {
            appendAttribute(tag, attribute.name, attribute.value, attribute.hasValue);
        });
        tag += u'>';
        return tag;
    }

    QString cellTagText(QStringView name, QStringView attributes) const {
        QString tag = QStringLiteral("<") + name.toString().toLower();
        forEachAttribute(attributes, [&](const Attribute& attribute) {
            if (attribute.name.compare(QLatin1StringView("colspan"), Qt::CaseInsensitive) == 0 ||
                attribute.name.compare(QLatin1StringView("rowspan"), Qt::CaseInsensitive) == 0) {
                appendAttribute(tag, attribute.name,
                                QString::number(spanValue(attribute.value, m_bounds.span)), true);
            } else {
                appendAttribute(tag, attribute.name, attribute.value, attribute.hasValue);
            }
        });
        tag += u'>';
        return tag;
    }

    void styleSheet(QStringView content) {
        if (m_styleCharacters + content.size() > m_bounds.styleSheetCharacters)
            return;
        m_styleCharacters += content.size();
        m_out += u"<style>";
        m_out += content;
        m_out += u"</style>";
    }

    // Text, a block broken where it grows too long. In preformatted text a line ends a block.
    void text(QStringView run) {
        while (!run.isEmpty()) {
            qsizetype lineEnd = m_preDepth > 0 ? run.indexOf(u'\n') : -1;
            const QStringView line = lineEnd < 0 ? run : run.first(lineEnd + 1);
            textInBlock(line);
            if (lineEnd >= 0)
                m_blockCharacters = 0;
            run = run.sliced(line.size());
        }
    }

    void textInBlock(QStringView run) {
        const qsizetype limit = m_bounds.blockCharacters;
        // Where no space comes, the block is broken this far beyond the limit.
        const qsizetype slack = std::max<qsizetype>(limit / 8, 16);
        while (!run.isEmpty()) {
            const qsizetype from = std::max<qsizetype>(0, limit - m_blockCharacters);
            if (from >= run.size()) {
                m_out += run;
                m_blockCharacters += run.size();
                return;
            }
            const qsizetype forced = std::max(from, limit + slack - m_blockCharacters);
            qsizetype cut = -1;
            for (qsizetype at = from; at < std::min(forced, run.size()); ++at) {
                if (isSpace(run[at])) {
                    cut = at;
                    break;
                }
            }
            if (cut < 0) {
                if (forced >= run.size()) {
                    m_out += run;
                    m_blockCharacters += run.size();
                    return;
                }
                cut = safeCut(run, forced);
            }
            m_out += run.first(cut);
            breakBlock();
            run = run.sliced(cut);
        }
    }

    // A place at or before `at` that splits neither a character reference nor a surrogate pair.
    static qsizetype safeCut(QStringView run, qsizetype at) {
        const qsizetype ampersand = run.first(at).lastIndexOf(u'&');
        if (ampersand >= 0 && at - ampersand <= 32 && run.sliced(ampersand, at - ampersand).indexOf(u';') < 0)
            at = ampersand;
        if (at > 0 && at < run.size() && run[at].isLowSurrogate())
            --at;
        return at;
    }

    QStringView m_source;
    const HtmlBounds& m_bounds;
    std::vector<TableFacts> m_tables;
    QString m_out;
    std::vector<Open> m_open;
    // Indexes into m_open of the open tables and lists.
    std::vector<std::size_t> m_openTables;
    std::vector<std::size_t> m_lists;
    qint64 m_cellBudget;
    qint64 m_characterBudget;
    int m_depth = 0;
    int m_indentDepth = 0;
    int m_keptTables = 0;
    int m_preDepth = 0;
    // The elements opened beyond kLongestStack and not yet closed.
    std::size_t m_uncounted = 0;
    // The index of the next table's facts.
    std::size_t m_nextTable = 0;
    int m_inlineInBlock = 0;
    qsizetype m_blockCharacters = 0;
    qsizetype m_styleCharacters = 0;
};

} // namespace

QString boundedHtml(QStringView html, const HtmlBounds& bounds, bool* markupCut) {
    bool cut = false;
    QString bounded = Writer(html, bounds, tableFacts(html, bounds.span)).write(cut);
    if (markupCut)
        *markupCut = cut;
    return bounded;
}

} // namespace TextStyling
