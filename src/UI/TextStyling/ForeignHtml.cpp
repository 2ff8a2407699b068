#include "ForeignHtml.h"

#include "BoundedHtml.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace TextStyling {

namespace {

// Text points at the usual 96 dots per inch.
constexpr qreal kSmallestPoints = kSmallestForeignFontPixels * 0.75;
constexpr qreal kLargestPoints = kLargestForeignFontPixels * 0.75;

const QChar kEllipsis(u'…');

// Without the colours (and their pictures) that were chosen for another background than ours.
template <typename Format> Format withoutColours(Format format) {
    for (const int property :
         {QTextFormat::ForegroundBrush, QTextFormat::BackgroundBrush, QTextFormat::BackgroundImageUrl,
          QTextFormat::TextOutline, QTextFormat::TextUnderlineColor})
        format.clearProperty(property);
    return format;
}

QTextCharFormat inOurLook(const QTextCharFormat& format) {
    QTextCharFormat look = withoutColours(format);
    if (look.hasProperty(QTextFormat::FontPointSize))
        look.setFontPointSize(std::clamp(look.fontPointSize(), kSmallestPoints, kLargestPoints));
    if (look.hasProperty(QTextFormat::FontPixelSize))
        look.setProperty(QTextFormat::FontPixelSize,
                         std::clamp(look.intProperty(QTextFormat::FontPixelSize), kSmallestForeignFontPixels,
                                    kLargestForeignFontPixels));
    return look;
}

void removeBetween(QTextDocument& document, int from, int to) {
    if (from >= to)
        return;
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Removes everything after `position`. A selection from inside a table to beyond it would take
// the whole table, the text before the position with it; so the cut goes from the innermost
// table outwards: the rest of the cell, the later cells of its row emptied, the later rows
// removed, then on after the table, in the cell or frame around it.
void removeAfter(QTextDocument& document, int position) {
    QTextFrame* frame = document.frameAt(position);
    while (frame && frame != document.rootFrame()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        const QTextTableCell cell = table ? table->cellAt(position) : QTextTableCell();
        if (cell.isValid()) {
            const int lastRow = cell.row() + cell.rowSpan() - 1;
            if (lastRow + 1 < table->rows())
                table->removeRows(lastRow + 1, table->rows() - lastRow - 1);
            std::vector<std::pair<int, int>> later;
            for (int row = cell.row(); row <= lastRow; ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell other = table->cellAt(row, column);
                    // A spanning cell is met once, at its first row and column.
                    if (other.row() == row && other.column() == column &&
                        other.firstPosition() > cell.firstPosition())
                        later.emplace_back(other.firstPosition(), other.lastPosition());
                }
            }
            // From the end, so that the places still to empty stay where they are.
            std::sort(later.rbegin(), later.rend());
            for (const auto& [first, last] : later)
                removeBetween(document, first, last);
            removeBetween(document, position, table->cellAt(position).lastPosition());
        } else {
            removeBetween(document, position, frame->lastPosition());
        }
        position = frame->lastPosition() + 1;
        frame = frame->parentFrame();
    }
    removeBetween(document, position, document.characterCount() - 1);
}

void cutAfter(QTextDocument& document, qsizetype characterLimit, bool sourceCut) {
    // The count includes the separator after the last block.
    const int characters = document.characterCount() - 1;
    if (characters <= characterLimit && !sourceCut)
        return;
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    if (characters > characterLimit) {
        removeAfter(document, static_cast<int>(characterLimit));
        cursor.setPosition(static_cast<int>(characterLimit));
    }
    cursor.insertText(QString(kEllipsis));
}

void restyleFrames(QTextFrame& frame) {
    const QTextFrameFormat format = frame.frameFormat();
    if (const QTextFrameFormat look = withoutColours(format); look != format)
        frame.setFrameFormat(look);
    if (auto* table = qobject_cast<QTextTable*>(&frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // A spanning cell is met once, at its first row and column.
                if (cell.row() != row || cell.column() != column)
                    continue;
                const QTextCharFormat cellFormat = cell.format();
                if (const QTextCharFormat look = withoutColours(cellFormat); look != cellFormat)
                    cell.setFormat(look);
            }
        }
    }
    for (QTextFrame* child : frame.childFrames())
        restyleFrames(*child);
}

void restyleText(QTextDocument& document) {
    struct Change {
        int position;
        int length;
        // Nothing: the fragment goes (a picture).
        std::optional<QTextCharFormat> format;
    };
    std::vector<Change> changes;
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        cursor.setPosition(block.position());
        const QTextBlockFormat blockFormat = block.blockFormat();
        if (const QTextBlockFormat look = withoutColours(blockFormat); look != blockFormat)
            cursor.setBlockFormat(look);
        // The block's own character format colours its list bullet.
        const QTextCharFormat blockCharFormat = block.charFormat();
        if (const QTextCharFormat look = inOurLook(blockCharFormat); look != blockCharFormat)
            cursor.setBlockCharFormat(look);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                changes.push_back({fragment.position(), fragment.length(), std::nullopt});
            } else if (const QTextCharFormat look = inOurLook(format); look != format) {
                changes.push_back({fragment.position(), fragment.length(), look});
            }
        }
    }
    // From the end, so that removed pictures do not move the places still to change.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        cursor.setPosition(change->position);
        cursor.setPosition(change->position + change->length, QTextCursor::KeepAnchor);
        if (change->format)
            cursor.setCharFormat(*change->format);
        else
            cursor.removeSelectedText();
    }
}

} // namespace

QVariant ResourceFreeDocument::loadResource(int, const QUrl&) {
    return {};
}

std::unique_ptr<QTextDocument> importForeignHtml(const QByteArray& html, qsizetype characterLimit) {
    // Decoding no more than the part that is read, and no character split: the cut goes back over
    // the UTF-8 bytes that go on a character (10xxxxxx) to the byte that begins it.
    const qsizetype readLimit = characterLimit * kForeignSourcePerCharacter;
    const bool sourceCut = html.size() > readLimit;
    qsizetype readEnd = std::min(html.size(), readLimit);
    while (sourceCut && readEnd > 0 && (static_cast<uchar>(html[readEnd]) & 0xc0) == 0x80)
        --readEnd;
    const QByteArrayView read = QByteArrayView(html).first(readEnd);
    HtmlBounds bounds;
    bounds.markupCharacters = characterLimit * kForeignMarkupPerCharacter;
    bool markupCut = false;
    const QString markup = boundedHtml(QString::fromUtf8(read), bounds, &markupCut);
    auto document = std::make_unique<ResourceFreeDocument>();
    document->setUndoRedoEnabled(false);
    document->setHtml(markup);
    cutAfter(*document, characterLimit, sourceCut || markupCut);
    restyleFrames(*document->rootFrame());
    restyleText(*document);
    return document;
}

} // namespace TextStyling
