#pragma once
// HTML that another program put on the clipboard, turned into a document safe to show.

#include <QByteArray>
#include <QTextDocument>

#include <memory>

namespace TextStyling {

// A document that loads nothing its content names: no picture, style sheet or other resource,
// local or remote, is read for it.
class ResourceFreeDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Markup the import reads per character it keeps, as it came: what nesting, attributes and
// elements beyond boundedHtml()'s bounds take away leaves much less. The rest of a longer HTML is
// not read.
constexpr qsizetype kForeignSourcePerCharacter = 200;
// Bounded markup Qt parses per character kept: the rest is left out.
constexpr qsizetype kForeignMarkupPerCharacter = 20;
// Font sizes the import keeps to, in pixels and points.
constexpr int kSmallestForeignFontPixels = 8;
constexpr int kLargestForeignFontPixels = 48;

// HTML in UTF-8 from another program, as a document to show in our own look, imported into a
// ResourceFreeDocument. Paragraphs, headings, lists, tables, bold, italic, underline, strike-out,
// fonts and links stay; what would spoil our light or dark look or the time drawing takes goes:
// pictures, text and background colours and background pictures; font sizes are kept between
// kSmallestForeignFontPixels and kLargestForeignFontPixels. Before Qt reads it, the markup is kept
// within boundedHtml()'s bounds (deep tables laid out flat, spans, nesting and blocks bounded), so
// that laying the document out takes a bounded time; so markup nested a hundred thousand deep, or
// with attributes of megabytes, still shows its text, flatter. Only the first `characterLimit`
// characters are kept, then "…"; and of a long HTML only its start is read. Runs on any thread; the
// document belongs to the calling thread.
std::unique_ptr<QTextDocument> importForeignHtml(const QByteArray& html, qsizetype characterLimit);

} // namespace TextStyling
