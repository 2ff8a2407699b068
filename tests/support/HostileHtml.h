#pragma once
// HTML made to cost Qt's layout as much as possible (or copied from pages that do by accident):
// tables nested deep, huge spans, megabytes of markup, elements nested a hundred thousand deep, a
// style attribute of a megabyte, thousands of tiny styled pieces, deep lists, quotes and blocks,
// overlong paragraphs, characters of thousands of marks, lines of flags. Each comes with the words
// it holds, in reading order. Beside them, plain texts made to cost a layout as much (texts()).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <tuple>
#include <utility>
#include <vector>

namespace HostileHtml {

struct Document {
    QByteArray name;
    QByteArray html;
    // The document's words in reading order, as many as its text holds.
    QStringList words;
};

// A word no other word contains: "w" and a number.
inline QString word(int number) {
    return QStringLiteral("w%1").arg(number);
}

// Each level a table whose first cell holds a word and whose second cell holds the next level.
inline Document nestedTables(int depth) {
    Document document{"tables nested " + QByteArray::number(depth) + " deep", {}, {}};
    for (int level = 0; level < depth; ++level) {
        document.html += "<table border=1><tr><td>" + word(level).toUtf8() + "</td><td>";
        document.words << word(level);
    }
    document.html += "core";
    document.words << QStringLiteral("core");
    for (int level = 0; level < depth; ++level)
        document.html += "</td></tr></table>";
    return document;
}

// `depth` elements of `name` nested and closed, words deep inside them and words after them.
inline Document nestedElements(const QByteArray& name, int depth) {
    Document document{QByteArray::number(depth) + " nested " + name + " elements", {}, {}};
    document.html.reserve(depth * (2 * name.size() + 5) + 64);
    for (int level = 0; level < depth; ++level)
        document.html += '<' + name + '>';
    document.html += word(0).toUtf8() + ' ' + word(1).toUtf8();
    for (int level = 0; level < depth; ++level)
        document.html += "</" + name + '>';
    document.html += "<p>" + word(2).toUtf8() + ' ' + word(3).toUtf8() + "</p>";
    document.words << word(0) << word(1) << word(2) << word(3);
    return document;
}

// A style attribute of `bytes` bytes on the span around the first words.
inline Document hugeStyleAttribute(qsizetype bytes) {
    Document document{
        "a style attribute of " + QByteArray::number(bytes) + " bytes", "<p><span style=\"", {}};
    document.html.reserve(bytes + 128);
    while (document.html.size() < bytes)
        document.html += "font-family:Serif;";
    document.html +=
        "\">" + word(0).toUtf8() + ' ' + word(1).toUtf8() + "</span> " + word(2).toUtf8() + "</p>";
    document.words << word(0) << word(1) << word(2);
    return document;
}

inline std::vector<Document> documents() {
    std::vector<Document> all;
    for (const int depth : {14, 16, 18, 20, 40, 2000})
        all.push_back(nestedTables(depth));
    all.push_back(nestedElements("div", 100000));
    all.push_back(nestedElements("span", 100000));
    all.push_back(hugeStyleAttribute(1024 * 1024));
    {
        Document spans{"colspan and rowspan 100000", "<table>", {}};
        for (int row = 0; row < 200; ++row) {
            spans.html += "<tr><td colspan=\"100000\">" + word(2 * row).toUtf8() +
                          "</td><td rowspan=100000>" + word(2 * row + 1).toUtf8() + "</td></tr>";
            spans.words << word(2 * row) << word(2 * row + 1);
        }
        spans.html += "</table>";
        all.push_back(std::move(spans));
    }
    {
        // Tables never closed, each opened in the cell of the one before, and wide: 10 MB of them.
        Document unclosed{"10 MB of unclosed wide tables", {}, {}};
        unclosed.html.reserve(10 * 1024 * 1024 + 64);
        for (int number = 0; unclosed.html.size() < 10 * 1024 * 1024; ++number) {
            unclosed.html += "<table><tr><td colspan=999>" + word(number).toUtf8() + "</td><td>";
            unclosed.words << word(number);
        }
        all.push_back(std::move(unclosed));
    }
    {
        Document spans{"10000 tiny styled spans in one paragraph", "<p>", {}};
        for (int number = 0; number < 10000; ++number) {
            spans.html += "<span style=\"font-size:" + QByteArray::number(10 + number % 7) + "px\">" +
                          word(number).toUtf8() + "</span> ";
            spans.words << word(number);
        }
        spans.html += "</p>";
        all.push_back(std::move(spans));
    }
    struct Deep {
        QByteArray open;
        int depth;
    };
    // Each level opened and never closed, a word in each.
    for (const Deep& deep : {Deep{"<ul><li>", 2000}, Deep{"<ol><li>", 2000}, Deep{"<blockquote>", 2000},
                             Deep{"<dl><dd>", 2000}, Deep{"<div>", 5000}, Deep{"<b><i>", 5000}}) {
        Document document{deep.open + " nested " + QByteArray::number(deep.depth) + " deep", {}, {}};
        for (int level = 0; level < deep.depth; ++level) {
            document.html += deep.open + word(level).toUtf8() + ' ';
            document.words << word(level);
        }
        all.push_back(std::move(document));
    }
    {
        Document paragraph{"one paragraph of 300000 characters", "<p>", {}};
        for (int number = 0; paragraph.html.size() < 300000; ++number) {
            paragraph.html += word(number).toUtf8() + ' ';
            paragraph.words << word(number);
        }
        paragraph.html += "</p>";
        all.push_back(std::move(paragraph));
    }
    {
        // No space to break at.
        Document unbroken{"a word of 100000 letters", "<p>" + QByteArray(100000, 'x') + "</p>", {}};
        unbroken.words << QString(100000, u'x');
        all.push_back(std::move(unbroken));
    }
    // Text whose layout costs far more than its length says: one character (grapheme cluster) of
    // a hundred thousand combining marks, characters of two hundred marks each, a line of flags
    // (each shaped for as long as a hundred letters).
    const QString mark(1, QChar(0x0301));
    const QString flag = QStringLiteral("🇵🇱");
    for (const auto& [name, word, count] :
         {std::tuple{"a letter under 100000 marks", QStringLiteral("a") + mark.repeated(100000), 1},
          std::tuple{"5000 letters under 200 marks each", QStringLiteral("a") + mark.repeated(200), 5000},
          std::tuple{"a line of 20000 flags", flag.repeated(20000), 1}}) {
        Document document{name, "<p>", {}};
        for (int i = 0; i < count; ++i) {
            document.html += word.toUtf8() + ' ';
            document.words << word;
        }
        document.html += "</p>";
        all.push_back(std::move(document));
    }
    return all;
}

// A plain text made to cost Qt's layout far more than its length says.
struct Text {
    QByteArray name;
    QString text;
};

// Plain texts whose layout costs far more than their length says, as an editor meets them: a
// letter under a million combining marks, or under 8,000 (short enough for a small editor), 5,000
// letters under 200 marks each, lines of flags (20,000, and 2,048: short), of families (emoji
// joined by zero-width joiners) and of emoji in no order (each piece of the line different),
// 200,000 bidirectional controls (overrides, embeddings, marks, isolates) and a word of a megabyte.
inline std::vector<Text> texts() {
    const QString mark(1, QChar(0x0301));
    const QString flag = QStringLiteral("🇵🇱");
    const QString family = QStringLiteral("👨\u200d👩\u200d👧\u200d👦");
    // Pictures in an order that never repeats a piece of the line: each a different layout.
    QString pictures;
    quint32 seed = 1;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char32_t picture = 0x1F300 + (seed >> 16) % 0x350;
        pictures += QString::fromUcs4(&picture, 1);
    }
    return {
        {"a letter under 1000000 marks", QStringLiteral("a") + mark.repeated(1000000)},
        {"a letter under 8000 marks", QStringLiteral("a") + mark.repeated(8000)},
        {"5000 letters under 200 marks each",
         (QStringLiteral("a") + mark.repeated(200) + u' ').repeated(5000)},
        {"a line of 20000 flags", flag.repeated(20000)},
        {"a line of 2048 flags", flag.repeated(2048)},
        {"a line of 10000 families", family.repeated(10000)},
        {"a line of 20000 emoji in no order", pictures},
        {"200000 bidirectional controls", QStringLiteral("\u202e\u202d\u202b\u200f\u2067").repeated(40000)},
        {"a word of 1 MB", QString(1024 * 1024, u'w')},
    };
}

} // namespace HostileHtml
