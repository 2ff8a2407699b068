/*
 * Classifies stored rich-text bytes by skipping leading white-space bytes and checking what
 * remains for the RTF opening, falling back to HTML.
 */
#include "Platform/Pasteboard.h"

namespace Platform {

RichTextFormat richTextFormatOf(const QByteArray& data) {
    qsizetype start = 0;
    // Each byte is cast to uchar so bytes above 127 are tested as Latin-1 characters rather than
    // negative values; data of only spaces leaves an empty slice, which is HTML.
    while (start < data.size() && QChar::isSpace(static_cast<uchar>(data[start])))
        ++start;
    return QByteArrayView(data).sliced(start).startsWith("{\\rtf") ? RichTextFormat::Rtf
                                                                   : RichTextFormat::Html;
}

} // namespace Platform
