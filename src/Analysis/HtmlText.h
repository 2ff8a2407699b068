#pragma once

#include <QByteArray>
#include <QString>

// The text a reader sees in HTML that another program put on the clipboard, made without a document
// model: one pass over the characters, nothing kept per element, so any HTML (broken, hostile or
// huge) costs time linear in its length. Safe on any thread; long HTML belongs on a worker.
namespace HtmlText {

// The text is cut after this many UTF-16 units.
constexpr qsizetype kMaxLength = 16 * 1024 * 1024;

// The text of `html`, decoded by its byte-order mark or its <meta> charset (else UTF-8). Character
// references are decoded (the named ones of HTML 4.01, &apos; and numeric ones); scripts, styles,
// the title and other content a browser does not show are dropped, as are comments and every tag;
// white space collapses as a browser collapses it, except inside <pre> and <textarea>; block
// elements start new lines (a paragraph leaves an empty line), <br> breaks a line and table cells
// are separated by tabs. Markup broken off by the end of the HTML is dropped. White space at the
// end is dropped; the result is empty when the HTML shows no text.
QString plainText(const QByteArray& html);

} // namespace HtmlText
