/*
 * A scrolling plain-text editor over a LargeTextDocument that lays out only what it shows. Each
 * line is cut into chunks, each chunk into pieces, and each piece gets a QTextLayout cached by
 * (line, piece) and by text. The view's top is a RowPosition moved row by row with nextRow() and
 * previousRow(), while the scroll bar works from a row estimate built on unit counts. Long texts
 * become a document on a worker thread, and edits are refused while loading or while an off-thread
 * copy runs. Each change goes through replace() or apply(), then textChanged() and caretMoved();
 * input-method text lives only in the caret piece's layout.
 */
#include "LargeTextEditor.h"

#include "LargeTextDocument.h"
#include "LayoutCost.h"

#include <Analysis/FutureDelivery.h>
#include <Platform/MemoryRelease.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <climits>
#include <limits>

namespace {

// A line is cut into chunks of this many units, and each chunk into pieces that Qt lays out in
// bounded time (LayoutCost): the longest text laid out at once.
constexpr qsizetype kChunkLength = 4096;
// Pieces are numbered chunk by chunk: a chunk's pieces follow chunk × kPiecesPerChunk.
constexpr qsizetype kPiecesPerChunk = kChunkLength;
// The chunks whose pieces are known, kept before that cache starts afresh.
constexpr qsizetype kPieceCacheLimit = 4096;
// Texts up to this many units are made a document at once; longer ones on a worker thread.
constexpr qsizetype kInlineLoadLimit = 64 * 1024;
// Layouts kept before the cache starts afresh: far more than a screen shows.
constexpr qsizetype kLayoutCacheLimit = 512;
// Layouts kept by their text: a few screens' worth, for those an edit leaves behind are never used
// again.
constexpr qsizetype kTextLayoutCacheLimit = 128;
// How far a word move or a double click looks for the word's end.
constexpr qsizetype kWordScanLimit = 4096;

// Both halves of a surrogate pair count as word units, so word moves and double clicks treat every
// character outside the Basic Multilingual Plane as part of a word, and only the scan limit can
// stop between its halves.
bool isWordUnit(char16_t unit) {
    const QChar c(unit);
    return c.isLetterOrNumber() || c.isMark() || unit == u'_' || QChar::isSurrogate(unit);
}

// The piece as shown: breaks and control characters that the layout would act on are shown as a
// space (one unit for one, so positions match the text).
QString shownPiece(QString text) {
    // Each unit is replaced by exactly one unit, so an index into the shown text is the same index
    // into the piece (with any preedit), and cursorToX() and xToCursor() results need no mapping.
    // Tab is kept so the layout still advances it to a tab stop; "a\rb" is shown as "a b".
    for (QChar& c : text) {
        const char16_t unit = c.unicode();
        if ((unit < 0x20 && unit != u'\t') || unit == 0x7f || unit == QChar::LineSeparator ||
            unit == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

namespace EditorKeys {

// testFlag() lets other modifiers come along, so Ctrl+Shift+Return submits too; Qt::Key_Enter is
// the keypad's key.
bool isSubmit(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           event.modifiers().testFlag(Qt::ControlModifier);
}

// Escape cancels whatever modifiers are held.
bool isSubmitOrCancel(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape || isSubmit(event);
}

} // namespace EditorKeys

LargeTextEditor::LargeTextEditor(QWidget* parent)
    : QAbstractScrollArea(parent), m_document(std::make_shared<LargeTextDocument>()) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    // Horizontal scrolling is off because every piece wraps at the viewport's width; the vertical
    // bar counts estimated rows, not pixels.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    // syncScrollBar() sets the bar's value itself with m_syncingScrollBar raised; the guard keeps
    // that from coming back here and moving m_top to the estimate's idea of the row.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncingScrollBar)
            scrollToValue(value);
    });
    // The timer flips the caret, so half the flash time gives one full on-off cycle per flash; a
    // flash time of 0 still gives a 100 ms interval.
    m_blink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_caretShown = !m_caretShown;
        // Only the caret's last painted rectangle is repainted, grown by a pixel each way to cover
        // the edges of its fractional position.
        viewport()->update(m_caretRect.toAlignedRect().adjusted(-1, -1, 1, 1));
    });
    // While a drag holds the pointer above or below the viewport, each tick scrolls one row
    // through dragScroll().
    m_dragTimer.setInterval(50);
    connect(&m_dragTimer, &QTimer::timeout, this, &LargeTextEditor::dragScroll);
}

// While loading, the size that matters is the pending text's, since m_document is then empty.
LargeTextEditor::~LargeTextEditor() {
    // A long text leaves its buffer, line index and undo steps behind in the heap once it goes.
    if (m_loading ? m_pending.size() > kInlineLoadLimit : m_document->length() > kInlineLoadLimit)
        Platform::MemoryRelease::returnFreedMemorySoon();
}

void LargeTextEditor::setText(const QString& text) {
    // The new generation makes any worker result still on its way be dropped when it arrives, by
    // the check in the callback below.
    const quint64 generation = ++m_loadGeneration;
    m_pending = text;
    m_loading = true;
    // Undo steps hold positions and texts of the old document, so they cannot apply to the new
    // one.
    m_undo.clear();
    m_redo.clear();
    if (!m_preedit.isEmpty()) {
        // What was being composed belongs to the old text.
        QGuiApplication::inputMethod()->reset();
        m_preedit.clear();
        m_preeditFormats.clear();
    }
    // A short text is built here and finishLoading() runs at once, so loaded() is emitted before
    // setText() returns.
    if (text.size() <= kInlineLoadLimit) {
        finishLoading(std::make_shared<LargeTextDocument>(text));
        return;
    }
    m_document = std::make_shared<LargeTextDocument>();
    m_caret = m_anchor = 0;
    textChanged();
    notifyInputMethod(Qt::ImQueryAll);
    // The lambda holds its own QString of the text, so the worker never reads m_pending, which
    // later calls may change.
    QFuture<std::shared_ptr<LargeTextDocument>> future =
        QtConcurrent::run([text] { return std::make_shared<LargeTextDocument>(text); });
    // The result is handled on this object's thread; a setText() call made meanwhile raised
    // m_loadGeneration, so an outdated document is discarded here.
    deliverOnContextThread(future, this, [this, generation](const std::shared_ptr<LargeTextDocument>& made) {
        if (generation == m_loadGeneration)
            finishLoading(made);
    });
}

void LargeTextEditor::finishLoading(std::shared_ptr<LargeTextDocument> document) {
    // A load always starts at the top with the caret and anchor at 0 and no remembered column.
    // m_loading is cleared before textChanged(), so that call drops caches built for the empty
    // document and does settle the view and the scroll bar.
    m_document = std::move(document);
    m_pending.clear();
    m_loading = false;
    m_caret = m_anchor = 0;
    m_top = {};
    m_preferredX.reset();
    textChanged();
    notifyInputMethod(Qt::ImQueryAll);
    emit loaded();
}

QString LargeTextEditor::text() const {
    // During a load the document is empty, so the text returned is the one being loaded.
    return m_loading ? m_pending : m_document->toString();
}

void LargeTextEditor::deliverText(std::function<void(const QString&)> done) {
    // A call made while a copy is under way returns without ever calling `done`.
    if (m_delivering)
        return;
    // Loading or short texts are answered at once: done() runs before deliverText() returns.
    if (m_loading || m_document->length() <= kInlineLoadLimit) {
        done(text());
        return;
    }
    // m_delivering makes replace(), undo() and redo() refuse edits, so the document the worker
    // reads through its own shared_ptr stays unchanged until the copy is delivered.
    m_delivering = true;
    QFuture<QString> future = QtConcurrent::run([document = m_document] { return document->toString(); });
    deliverOnContextThread(future, this, [this, done = std::move(done)](const QString& copied) {
        m_delivering = false;
        done(copied);
    });
}

std::pair<qsizetype, qsizetype> LargeTextEditor::selection() const {
    // Start and end in text order, whichever way the selection was made; they are equal when
    // nothing is selected.
    return {std::min(m_caret, m_anchor), std::max(m_caret, m_anchor)};
}

QString LargeTextEditor::selectedText() const {
    const auto [start, end] = selection();
    return m_document->text(start, end - start);
}

// ---- Pieces and rows ------------------------------------------------------------------------

qsizetype LargeTextEditor::chunkCount(qsizetype line) const {
    // Chunks are kChunkLength units apart: a 10000-unit line has 3, starting at 0, 4096 and 8192,
    // and an empty line still has one. When the last chunk's only unit is the low half of a pair,
    // chunkStart() moves that chunk to the line's end and it is dropped: a 4097-unit line ending
    // in a pair has one chunk.
    const qsizetype length = m_document->lineEnd(line) - m_document->lineStart(line);
    qsizetype count = std::max<qsizetype>(1, (length + kChunkLength - 1) / kChunkLength);
    // A last chunk that its start, moved past a surrogate pair, left empty.
    if (count > 1 && chunkStart(line, count - 1) >= m_document->lineEnd(line))
        --count;
    return count;
}

qsizetype LargeTextEditor::chunkStart(qsizetype line, qsizetype chunk) const {
    // The skipped low half stays with the previous chunk, whose chunkEnd() is this start, so
    // neither chunk begins or ends inside the pair.
    const qsizetype start = m_document->lineStart(line) + chunk * kChunkLength;
    // A chunk never begins between the two halves of a surrogate pair.
    if (chunk > 0 && start < m_document->length() && QChar::isLowSurrogate(m_document->at(start)) &&
        QChar::isHighSurrogate(m_document->at(start - 1)))
        return start + 1;
    return start;
}

qsizetype LargeTextEditor::chunkEnd(qsizetype line, qsizetype chunk) const {
    // Only the last chunk ends at the line's text end, which leaves the line break outside every
    // chunk.
    return chunk + 1 < chunkCount(line) ? chunkStart(line, chunk + 1) : m_document->lineEnd(line);
}

const std::vector<qsizetype>& LargeTextEditor::piecesOf(qsizetype line, qsizetype chunk) const {
    // The answer stays valid until the next call: a later one may grow or clear the cache.
    const std::pair key{line, chunk};
    if (const auto found = m_pieces.constFind(key); found != m_pieces.cend())
        return *found;
    // The whole cache is dropped at kPieceCacheLimit chunks rather than trimmed, which is why a
    // reference returned earlier may not outlive this call.
    if (m_pieces.size() >= kPieceCacheLimit)
        m_pieces.clear();
    const qsizetype start = chunkStart(line, chunk);
    const QString text = m_document->text(start, chunkEnd(line, chunk) - start);
    // Entries are offsets from the chunk's start, in ascending order, as the upper_bound()
    // searches in pieceOf() and rowAtScrollValue() need.
    return *m_pieces.insert(key, LayoutCost::pieceStarts(text, kPieceCost));
}

qsizetype LargeTextEditor::pieceStart(qsizetype line, qsizetype piece) const {
    // A piece number packs the chunk and the index in it: piece 8195 is index 3 of chunk 2,
    // starting at chunkStart(line, 2) + piecesOf(line, 2)[3].
    const qsizetype chunk = piece / kPiecesPerChunk;
    return chunkStart(line, chunk) + piecesOf(line, chunk)[static_cast<size_t>(piece % kPiecesPerChunk)];
}

qsizetype LargeTextEditor::pieceEnd(qsizetype line, qsizetype piece) const {
    const qsizetype chunk = piece / kPiecesPerChunk;
    const std::vector<qsizetype>& pieces = piecesOf(line, chunk);
    const auto next = static_cast<size_t>(piece % kPiecesPerChunk) + 1;
    // The last piece of a chunk ends where the chunk does.
    return next < pieces.size() ? chunkStart(line, chunk) + pieces[next] : chunkEnd(line, chunk);
}

qsizetype LargeTextEditor::lastPiece(qsizetype line) const {
    const qsizetype chunk = chunkCount(line) - 1;
    // A line of two chunks whose second has 3 pieces ends at piece 4096 + 2 = 4098.
    return chunk * kPiecesPerChunk + static_cast<qsizetype>(piecesOf(line, chunk).size()) - 1;
}

qsizetype LargeTextEditor::validPiece(qsizetype line, qsizetype piece) const {
    // Brings a piece number that may predate an edit back into the line: in a one-chunk line of 3
    // pieces, piece 5000 clamps its chunk to 0 and its index to 2, giving piece 2.
    const qsizetype chunk = std::clamp<qsizetype>(piece / kPiecesPerChunk, 0, chunkCount(line) - 1);
    const auto pieces = static_cast<qsizetype>(piecesOf(line, chunk).size());
    return chunk * kPiecesPerChunk + std::clamp<qsizetype>(piece - chunk * kPiecesPerChunk, 0, pieces - 1);
}

std::optional<qsizetype> LargeTextEditor::pieceAfter(qsizetype line, qsizetype piece) const {
    const qsizetype chunk = piece / kPiecesPerChunk;
    // Numbers jump between chunks: after the last piece of chunk 0 comes 4096, not the next
    // integer.
    if (piece % kPiecesPerChunk + 1 < static_cast<qsizetype>(piecesOf(line, chunk).size()))
        return piece + 1;
    if (chunk + 1 < chunkCount(line))
        return (chunk + 1) * kPiecesPerChunk;
    return std::nullopt;
}

std::optional<qsizetype> LargeTextEditor::pieceBefore(qsizetype line, qsizetype piece) const {
    // Within a chunk the number just steps back; from a chunk's first piece it goes to the last
    // piece of the chunk before.
    if (piece % kPiecesPerChunk > 0)
        return piece - 1;
    const qsizetype chunk = piece / kPiecesPerChunk;
    if (chunk == 0)
        return std::nullopt;
    return (chunk - 1) * kPiecesPerChunk + static_cast<qsizetype>(piecesOf(line, chunk - 1).size()) - 1;
}

QTextLayout& LargeTextEditor::layoutOf(qsizetype line, qsizetype piece) const {
    // Layouts are shared between two caches: m_layouts by (line, piece), dropped on every text
    // change, and m_layoutsByText by piece text, which survives edits so unchanged pieces that
    // merely moved are not laid out again. Resizes and font changes drop both, since a layout
    // depends on width and font.
    const std::pair key{line, piece};
    if (const auto found = m_layouts.constFind(key); found != m_layouts.cend())
        return **found;
    if (m_layouts.size() >= kLayoutCacheLimit)
        m_layouts.clear();
    const qsizetype start = pieceStart(line, piece);
    QString text = m_document->text(start, pieceEnd(line, piece) - start);
    const bool composing = holdsPreedit(line, piece);
    // The piece holding the preedit is never looked up or stored by its text, since its layout
    // also holds the composed text and its formats.
    if (!composing) {
        if (const auto found = m_layoutsByText.constFind(text); found != m_layoutsByText.cend())
            return **m_layouts.insert(key, *found);
    }
    const QString pieceText = text;
    QList<QTextLayout::FormatRange> formats;
    if (composing) {
        // The text being composed sits at the caret, underlined whatever else the input method
        // asks for.
        const int at = static_cast<int>(m_caret - start);
        text.insert(at, m_preedit);
        QTextCharFormat underlined;
        underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        formats.append({at, static_cast<int>(m_preedit.size()), underlined});
        for (QTextLayout::FormatRange range : m_preeditFormats) {
            range.start += at;
            formats.append(range);
        }
    }
    // shownPiece() runs after the preedit is spliced in, so control units in it are shown as
    // spaces too.
    auto layout = std::make_shared<QTextLayout>(shownPiece(std::move(text)), font());
    layout->setFormats(formats);
    QTextOption option;
    // Rows break at word boundaries, and also inside a word wider than the row.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    // The text width, at least 1 pixel so a collapsed viewport still gets rows.
    const qreal width = std::max(1, viewport()->width() - 2 * kInset);
    qreal y = 0;
    layout->beginLayout();
    // Rows are stacked from y 0 within the layout; paintEvent() shifts them so the wanted row
    // lands at its own y.
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    if (!composing) {
        if (m_layoutsByText.size() >= kTextLayoutCacheLimit)
            m_layoutsByText.clear();
        m_layoutsByText.insert(pieceText, layout);
    }
    return **m_layouts.insert(key, std::move(layout));
}

int LargeTextEditor::rowsOf(qsizetype line, qsizetype piece) const {
    // An empty layout still counts as one row, so every piece, empty lines included, takes a place
    // in the row order.
    return std::max(1, layoutOf(line, piece).lineCount());
}

// Order: the next row of the piece's layout, then the line's next piece, then the first piece of
// the next line. At the text's last row it returns false and leaves the position as it was.
bool LargeTextEditor::nextRow(RowPosition& position) const {
    if (position.row + 1 < rowsOf(position.line, position.piece)) {
        ++position.row;
        return true;
    }
    if (const std::optional<qsizetype> next = pieceAfter(position.line, position.piece)) {
        position = {position.line, *next, 0};
        return true;
    }
    if (position.line + 1 < m_document->lineCount()) {
        position = {position.line + 1, 0, 0};
        return true;
    }
    return false;
}

bool LargeTextEditor::previousRow(RowPosition& position) const {
    if (position.row > 0) {
        --position.row;
        return true;
    }
    if (const std::optional<qsizetype> before = pieceBefore(position.line, position.piece)) {
        position.piece = *before;
    } else if (position.line > 0) {
        --position.line;
        position.piece = lastPiece(position.line);
    } else {
        return false;
    }
    position.row = rowsOf(position.line, position.piece) - 1;
    return true;
}

qreal LargeTextEditor::rowHeight(const RowPosition& position) const {
    const QTextLayout& layout = layoutOf(position.line, position.piece);
    // A layout with no lines gets the font's height.
    return layout.lineCount() > 0 ? layout.lineAt(position.row).height() : QFontMetricsF(font()).height();
}

std::pair<qsizetype, qsizetype> LargeTextEditor::pieceOf(qsizetype position) const {
    // Positions inside a line's "\r\n" count as its text end, in the line's last piece.
    const qsizetype line = m_document->lineOf(position);
    position = std::min(position, m_document->lineEnd(line));
    // The chunk is guessed by division, then moved back one when a surrogate pair pushed that
    // chunk's start past the position: with a pair at 4095 and 4096, position 4096 is in chunk 0.
    qsizetype chunk = std::min(chunkCount(line) - 1, (position - m_document->lineStart(line)) / kChunkLength);
    if (chunk > 0 && chunkStart(line, chunk) > position)
        --chunk;
    const std::vector<qsizetype>& pieces = piecesOf(line, chunk);
    // upper_bound finds the first piece starting after the offset, so a position on a boundary
    // belongs to the later piece: with starts {0, 100, 250}, offset 100 gives piece 1.
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), position - chunkStart(line, chunk));
    return {line, chunk * kPiecesPerChunk + (after - pieces.begin()) - 1};
}

bool LargeTextEditor::holdsPreedit(qsizetype line, qsizetype piece) const {
    // Only the caret's piece holds composed text, and only while there is some.
    return !m_preedit.isEmpty() && pieceOf(m_caret) == std::pair{line, piece};
}

// Layout indices count the preedit, which sits at the caret: later positions move right by its
// length, and afterPreedit picks the side of it for the caret's own position. With the caret 5
// units into the piece and preedit "ab", position 7 is index 9, and position 5 is 5 or 7.
int LargeTextEditor::layoutAt(qsizetype line, qsizetype piece, qsizetype position, bool afterPreedit) const {
    const qsizetype start = pieceStart(line, piece);
    qsizetype at = std::min(position, m_document->lineEnd(line)) - start;
    const qsizetype caret = m_caret - start;
    if (holdsPreedit(line, piece) && (at > caret || (afterPreedit && at == caret)))
        at += m_preedit.size();
    return static_cast<int>(at);
}

LargeTextEditor::Spot LargeTextEditor::spotOf(qsizetype position) const {
    const auto [line, piece] = pieceOf(position);
    // The caret's own position lands before the preedit; caretSpot() adds the preedit's cursor.
    return {line, piece, layoutAt(line, piece, position, false)};
}

// Undoes layoutAt(): with the caret 5 units in and preedit "ab", index 9 is offset 7, while 6 and
// 7, inside the preedit, both give the caret's 5.
qsizetype LargeTextEditor::positionOf(qsizetype line, qsizetype piece, int at) const {
    const qsizetype start = pieceStart(line, piece);
    qsizetype offset = at;
    if (holdsPreedit(line, piece)) {
        // A place inside the text being composed is the caret's.
        const qsizetype caret = m_caret - start;
        if (offset > caret)
            offset = std::max(caret, offset - m_preedit.size());
    }
    return start + offset;
}

LargeTextEditor::Spot LargeTextEditor::caretSpot() const {
    // While composing, the caret drawn and reported is the input method's cursor inside the
    // preedit: cursor 1 of a preedit at index 5 is index 6.
    Spot spot = spotOf(m_caret);
    if (!m_preedit.isEmpty())
        spot.at += m_preeditCursor;
    return spot;
}

LargeTextEditor::RowPosition LargeTextEditor::rowOf(const Spot& spot) const {
    const QTextLayout& layout = layoutOf(spot.line, spot.piece);
    // For an index no row holds, lineForTextPosition() gives an invalid line, and the piece's last
    // row is used instead.
    QTextLine row = layout.lineForTextPosition(spot.at);
    if (!row.isValid())
        row = layout.lineAt(std::max(0, layout.lineCount() - 1));
    return {spot.line, spot.piece, row.isValid() ? row.lineNumber() : 0};
}

QRectF LargeTextEditor::spotRect(const Spot& spot) const {
    // Coordinates are the viewport's: a spot above the view gets an empty rectangle at its top,
    // and one below the view, or past a screenful of rows, gets one at its bottom.
    const RowPosition target = rowOf(spot);
    if (target < m_top)
        return QRectF(kInset, 0, 1, 0);
    // Only a screenful of rows is looked at.
    qreal y = kInset;
    RowPosition row = m_top;
    while (row < target) {
        y += rowHeight(row);
        if (y >= viewport()->height() || !nextRow(row))
            return QRectF(kInset, viewport()->height(), 1, 0);
    }
    const QTextLine line = layoutOf(spot.line, spot.piece).lineAt(target.row);
    if (!line.isValid())
        return QRectF(kInset, y, 1, QFontMetricsF(font()).height());
    return QRectF(kInset + line.cursorToX(spot.at), y, 1, line.height());
}

qsizetype LargeTextEditor::positionInRow(const RowPosition& row, qreal x) const {
    // xToCursor() gives a layout index, which positionOf() turns into a document position, putting
    // indices inside the preedit at the caret.
    const QTextLayout& layout = layoutOf(row.line, row.piece);
    if (layout.lineCount() == 0)
        return pieceStart(row.line, row.piece);
    return positionOf(row.line, row.piece, layout.lineAt(row.row).xToCursor(x));
}

qsizetype LargeTextEditor::positionAt(QPointF point) const {
    // Rows are walked down from the top until one's bottom lies below the point; a point under the
    // text's last row picks that row, and one over the top inset picks the first.
    RowPosition row = m_top;
    qreal bottom = kInset + rowHeight(row);
    while (point.y() >= bottom) {
        RowPosition next = row;
        if (!nextRow(next))
            break;
        row = next;
        bottom += rowHeight(row);
    }
    return positionInRow(row, point.x() - kInset);
}

qreal LargeTextEditor::caretX() const {
    // The caret's x without the preedit cursor, which moveVertically() keeps as the column for Up
    // and Down.
    const Spot caret = spotOf(m_caret);
    const RowPosition row = rowOf(caret);
    const QTextLayout& layout = layoutOf(row.line, row.piece);
    if (layout.lineCount() == 0)
        return 0;
    return layout.lineAt(row.row).cursorToX(caret.at);
}

QStringList LargeTextEditor::visibleRows() const {
    // The rows in view as laid out, substituted control units and any preedit included, with an
    // empty string for an empty piece and nothing while loading; the do-while gives at least one
    // row.
    QStringList rows;
    if (m_loading)
        return rows;
    RowPosition row = m_top;
    qreal y = kInset;
    do {
        const QTextLayout& layout = layoutOf(row.line, row.piece);
        if (layout.lineCount() == 0) {
            rows << QString();
        } else {
            const QTextLine line = layout.lineAt(row.row);
            rows << layout.text().mid(line.textStart(), line.textLength());
        }
        y += rowHeight(row);
    } while (y < viewport()->height() - kInset && nextRow(row));
    return rows;
}

// ---- The scroll bar's estimate --------------------------------------------------------------

int LargeTextEditor::wrapColumns() const {
    // Columns as the number of '0' advances in the text width: 600 pixels with 8-pixel digits give
    // 75. Glyphs of other widths and word wrapping make real rows differ from this estimate.
    const qreal advance = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
    return std::max(1, static_cast<int>((viewport()->width() - 2 * kInset) / advance));
}

qsizetype LargeTextEditor::estimatedRows(qsizetype length) const {
    // Rows rounded up, at least one: 150 units in 75 columns give 2, and an empty line gives 1.
    const qsizetype columns = wrapColumns();
    return std::max<qsizetype>(1, (length + columns - 1) / columns);
}

qsizetype LargeTextEditor::estimatedRowsOfLine(qsizetype line) const {
    const qsizetype length = m_document->lineEnd(line) - m_document->lineStart(line);
    // Each full chunk is laid out on its own, so it is estimated on its own: with 75 columns,
    // 10000 units give 2 × 55 + 25 = 135 rows.
    if (length <= kChunkLength)
        return estimatedRows(length);
    const qsizetype rest = length % kChunkLength;
    return (length / kChunkLength) * estimatedRows(kChunkLength) + (rest > 0 ? estimatedRows(rest) : 0);
}

void LargeTextEditor::countRows() const {
    // The estimate stands until textChanged() clears m_rowsCounted. m_longLines lists, in line
    // order, each line estimated at more than one row together with the extra rows of the long
    // lines before it, and m_extraRows is their total.
    if (m_rowsCounted)
        return;
    m_longLines.clear();
    qsizetype extra = 0;
    const qsizetype lines = m_document->lineCount();
    const qsizetype columns = wrapColumns();
    for (qsizetype line = 0; line < lines; ++line) {
        // Most lines fit a row: only the others are measured further.
        if (m_document->lineEnd(line) - m_document->lineStart(line) <= columns)
            continue;
        const qsizetype rows = estimatedRowsOfLine(line);
        if (rows > 1) {
            m_longLines.push_back({line, extra});
            extra += rows - 1;
        }
    }
    m_extraRows = extra;
    m_rowsCounted = true;
}

qsizetype LargeTextEditor::estimatedRowsBefore(qsizetype line) const {
    countRows();
    const auto found =
        std::lower_bound(m_longLines.begin(), m_longLines.end(), line,
                         [](const LongLine& entry, qsizetype value) { return entry.line < value; });
    return line + (found != m_longLines.end() ? found->extraBefore : m_extraRows);
}

qsizetype LargeTextEditor::scrollValueOf(const RowPosition& position) const {
    // Within a chunk, the rows its pieces before would take unbroken.
    const qsizetype chunk = position.piece / kPiecesPerChunk;
    // Mixes the estimate with real layout: estimated rows before the line and before this chunk,
    // then the units before the piece divided by the columns, plus the row inside the piece's
    // actual layout.
    const qsizetype within = pieceStart(position.line, position.piece) - chunkStart(position.line, chunk);
    return estimatedRowsBefore(position.line) + chunk * estimatedRows(kChunkLength) + within / wrapColumns() +
           position.row;
}

LargeTextEditor::RowPosition LargeTextEditor::rowAtScrollValue(qsizetype value) const {
    // The last line that starts at or before the value.
    qsizetype low = 0;
    qsizetype high = m_document->lineCount() - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low + 1) / 2;
        if (estimatedRowsBefore(middle) <= value)
            low = middle;
        else
            high = middle - 1;
    }
    RowPosition position{low, 0, 0};
    // The rows into the line, at least 0.
    const qsizetype within = std::max<qsizetype>(0, value - estimatedRowsBefore(low));
    const qsizetype perChunk = estimatedRows(kChunkLength);
    const qsizetype chunk = std::min(chunkCount(low) - 1, within / perChunk);
    // The piece that holds the unit the rows left in the chunk reach, as scrollValueOf() counts.
    // (A value past the line's end stays in its last chunk.)
    const qsizetype rest = std::min(within - chunk * perChunk, perChunk);
    const std::vector<qsizetype>& pieces = piecesOf(low, chunk);
    // With 75 columns a chunk is 55 rows, so 60 rows into a line is chunk 1 with 5 rows left.
    // Those reach unit 375, which with starts {0, 300, 700} is in piece 1, 4 rows after the
    // chunk's start, giving row 1 of that piece.
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), rest * wrapColumns());
    const auto piece = std::max<qsizetype>(0, (after - pieces.begin()) - 1);
    const qsizetype rowsBefore = pieces[static_cast<size_t>(piece)] / wrapColumns();
    position.piece = chunk * kPiecesPerChunk + piece;
    // The row is clamped to the piece's real rows.
    position.row =
        static_cast<int>(std::clamp<qsizetype>(rest - rowsBefore, 0, rowsOf(low, position.piece) - 1));
    return position;
}

int LargeTextEditor::textHeight() const {
    // The viewport's height less both insets, at least 1.
    return std::max(1, viewport()->height() - 2 * kInset);
}

int LargeTextEditor::pageRows() const {
    // A page in rows of plain line spacing; taller rows make a page show fewer.
    return std::max(1, static_cast<int>(textHeight() / QFontMetricsF(font()).lineSpacing()));
}

void LargeTextEditor::syncScrollBar() {
    // Nothing to show while loading; finishLoading() brings the bar up to date once the document
    // is in.
    if (m_loading)
        return;
    countRows();
    // One row per line plus the long lines' extra rows; the maximum leaves a page, so the bar's
    // end shows the last page.
    const qsizetype total = m_document->lineCount() + m_extraRows;
    const qsizetype maximum = std::max<qsizetype>(0, total - pageRows());
    QScrollBar* bar = verticalScrollBar();
    // Raised so the valueChanged() that the calls below cause is not taken for a scroll by the
    // user.
    m_syncingScrollBar = true;
    // QScrollBar takes int, so a longer estimate is cut at INT_MAX.
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, INT_MAX)));
    bar->setPageStep(pageRows());
    bar->setSingleStep(1);
    // With the text's end in the view, the bar is at its end, whatever the estimate said.
    RowPosition row = m_top;
    // The walk stops after one screenful, so its cost does not grow with the text.
    qreal height = rowHeight(row);
    bool endShown = true;
    while (nextRow(row)) {
        height += rowHeight(row);
        if (height > textHeight()) {
            endShown = false;
            break;
        }
    }
    // A view that reaches the text's end puts the bar at its maximum, wherever the estimate would
    // place those rows; a view starting at a default RowPosition is left to scrollValueOf()
    // instead.
    const qsizetype value = endShown && m_top != RowPosition{} ? maximum : scrollValueOf(m_top);
    // Capped to the bar's range, which may itself be cut at INT_MAX.
    bar->setValue(static_cast<int>(std::min<qsizetype>(value, bar->maximum())));
    m_syncingScrollBar = false;
}

// ---- Scrolling ------------------------------------------------------------------------------

void LargeTextEditor::scrollToValue(int value) {
    // Nothing to scroll while loading.
    if (m_loading)
        return;
    // The bar at its end asks for a value past every estimate, which rowAtScrollValue() turns into
    // the last row of the last piece of the last line; settleTop() then brings in rows above until
    // the view is full.
    m_top = value >= verticalScrollBar()->maximum() && value > 0
                ? rowAtScrollValue(std::numeric_limits<qsizetype>::max() / 2)
                : rowAtScrollValue(value);
    settleTop();
    syncScrollBar();
    viewport()->update();
    notifyInputMethod(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void LargeTextEditor::scrollRows(qsizetype rows) {
    // Steps one row at a time and stops at the text's ends; rows left over are dropped.
    for (; rows > 0 && nextRow(m_top); --rows) {
    }
    for (; rows < 0 && previousRow(m_top); ++rows) {
    }
    // settleTop() may then pull the view back up so the text's end is not followed by empty space.
    settleTop();
    syncScrollBar();
    viewport()->update();
    notifyInputMethod(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void LargeTextEditor::settleTop() {
    // Brings m_top back into the text after edits that removed lines, pieces or rows.
    m_top.line = std::clamp<qsizetype>(m_top.line, 0, m_document->lineCount() - 1);
    m_top.piece = validPiece(m_top.line, m_top.piece);
    m_top.row = std::clamp(m_top.row, 0, rowsOf(m_top.line, m_top.piece) - 1);
    // The rows from the top down to the text's end; if they leave room at the bottom, rows above
    // come in.
    qreal height = 0;
    RowPosition row = m_top;
    while (true) {
        height += rowHeight(row);
        if (height >= textHeight() || !nextRow(row))
            break;
    }
    // Rows above are added only while they fit whole, so the view never starts with a partly
    // hidden row.
    while (height < textHeight()) {
        RowPosition above = m_top;
        if (!previousRow(above))
            break;
        height += rowHeight(above);
        if (height > textHeight())
            break;
        m_top = above;
    }
}

void LargeTextEditor::ensureCaretVisible() {
    // A caret above the view makes its row the top one.
    const RowPosition caret = rowOf(caretSpot());
    if (caret < m_top) {
        m_top = caret;
        return;
    }
    // Is the caret's row within the view? Only a screenful of rows is looked at.
    qreal bottom = 0;
    RowPosition row = m_top;
    while (true) {
        bottom += rowHeight(row);
        // The caret's row counts as in view only if its whole height fits.
        if (row == caret) {
            if (bottom <= textHeight())
                return;
            break;
        }
        if (bottom > textHeight() || !nextRow(row))
            break;
    }
    // The caret's row becomes the last one in the view.
    m_top = caret;
    // Rows above the caret are added while their heights still fit, so the caret's row ends at or
    // above the bottom.
    qreal height = rowHeight(caret);
    while (true) {
        RowPosition above = m_top;
        if (!previousRow(above) || height + rowHeight(above) > textHeight())
            break;
        height += rowHeight(above);
        m_top = above;
    }
}

void LargeTextEditor::textChanged() {
    // Both position-keyed caches go, since an edit moves positions; m_layoutsByText stays because
    // it is keyed by text alone. The row estimate is counted again on its next use.
    m_layouts.clear();
    m_pieces.clear();
    m_rowsCounted = false;
    if (!m_loading) {
        // While loading, m_top and the bar are left for finishLoading().
        settleTop();
        syncScrollBar();
    }
    viewport()->update();
}

void LargeTextEditor::wheelEvent(QWheelEvent* event) {
    if (m_loading)
        return;
    // angleDelta() is in eighths of a degree, 120 per usual wheel notch; a smaller delta scrolls
    // nothing and is not added up, but is still accepted so it is not passed on.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->accept();
        return;
    }
    // A positive y delta turns the wheel away from the user and scrolls up, wheelScrollLines()
    // rows per notch.
    scrollRows(-qsizetype(steps) * QApplication::wheelScrollLines());
    event->accept();
}

// ---- Painting -------------------------------------------------------------------------------

void LargeTextEditor::paintEvent(QPaintEvent* event) {
    // Painting goes piece by piece: each layout is drawn whole at an origin that puts the wanted
    // row at y, so rows of the top piece above m_top fall above the viewport, and the next piece
    // follows its last row.
    QPainter painter(viewport());
    if (m_loading)
        return;
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    QTextCharFormat selected;
    selected.setBackground(colours.brush(QPalette::Highlight));
    selected.setForeground(colours.brush(QPalette::HighlightedText));
    const auto [selectionStart, selectionEnd] = selection();
    const Spot caret = caretSpot();

    RowPosition row = m_top;
    qreal y = kInset;
    bool more = true;
    while (more && y < viewport()->height()) {
        const QTextLayout& layout = layoutOf(row.line, row.piece);
        const qsizetype start = pieceStart(row.line, row.piece);
        const qsizetype end = pieceEnd(row.line, row.piece);
        // For the first piece the origin puts row m_top.row at y; later pieces start at row 0,
        // whose y is 0.
        const qreal origin = y - (layout.lineCount() > 0 ? layout.lineAt(row.row).y() : 0);
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < end && selectionEnd > start) {
            // The text being composed is never shown selected.
            const int from = layoutAt(row.line, row.piece, std::max(selectionStart, start), true);
            const int to = layoutAt(row.line, row.piece, std::min(selectionEnd, end), false);
            if (to > from)
                selections.append({from, to - from, selected});
        }
        const QPointF at(kInset, origin);
        layout.draw(&painter, at, selections, QRectF(event->rect()));
        // The caret rectangle is recorded while painting, so the blink timer repaints where the
        // caret was last drawn; the caret shows only when blinking on, focused, and not hidden by
        // the input method.
        if (caret.line == row.line && caret.piece == row.piece) {
            const QTextLine line = layout.lineForTextPosition(caret.at);
            if (line.isValid()) {
                const qreal x = kInset + line.cursorToX(caret.at);
                m_caretRect = QRectF(x, origin + line.y(), 1, line.height());
            }
            if (m_caretShown && hasFocus() && (m_preedit.isEmpty() || m_preeditCursorShown))
                layout.drawCursor(&painter, at, caret.at, 1);
        }
        // The layout's bottom is its last row's y plus height from the origin; a layout with no
        // lines takes one font height.
        const qreal bottom = layout.lineCount() > 0 ? origin + layout.lineAt(layout.lineCount() - 1).y() +
                                                          layout.lineAt(layout.lineCount() - 1).height()
                                                    : y + QFontMetricsF(font()).height();
        y = bottom;
        // Jumping to the piece's last row makes nextRow() go on to the next piece.
        row.row = rowsOf(row.line, row.piece) - 1;
        more = nextRow(row);
    }
}

void LargeTextEditor::resizeEvent(QResizeEvent* event) {
    // A new width wraps pieces differently, so the text-keyed layouts, which textChanged() keeps,
    // go too.
    QAbstractScrollArea::resizeEvent(event);
    m_layoutsByText.clear();
    textChanged();
    notifyInputMethod(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

void LargeTextEditor::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A font change drops every layout likewise and gives the input method the new font through
    // ImFont; palette colours are applied while painting, so a repaint is enough for them.
    if (event->type() == QEvent::FontChange) {
        m_layoutsByText.clear();
        textChanged();
        notifyInputMethod(Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImFont);
    } else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

// ---- Editing --------------------------------------------------------------------------------

void LargeTextEditor::replace(qsizetype start, qsizetype end, const QString& text, bool typing) {
    // Refused while loading or during an off-thread copy; a call that would change nothing leaves
    // undo and redo alone.
    if (m_loading || m_delivering || (start == end && text.isEmpty()))
        return;
    // The removed text is read before removal, so undo can put it back.
    Edit edit{start, m_document->text(start, end - start), text, typing};
    m_document->remove(start, end - start);
    m_document->insert(start, text);
    Edit* last = m_undo.empty() ? nullptr : &m_undo.back();
    // A single typed unit straight after the last typing step, removing nothing, extends that
    // step, so one undo removes a typed run: typing "a" at 10 then "b" at 11 gives one step
    // inserting "ab" at 10.
    if (typing && last && last->typing && edit.removed.isEmpty() &&
        last->position + last->inserted.size() == start)
        last->inserted += text;
    else
        m_undo.push_back(std::move(edit));
    // Any new edit drops the redo steps.
    m_redo.clear();
    // The caret and anchor go after the inserted text, and the column for Up and Down is
    // forgotten.
    m_caret = m_anchor = start + text.size();
    m_preferredX.reset();
    textChanged();
    caretMoved();
}

void LargeTextEditor::apply(const Edit& edit, bool forward) {
    // Forward (redo) swaps the removed text for the inserted one; backward (undo) does the
    // opposite and selects what came back: undoing {10, removed "xy", inserted "abc"} leaves "xy"
    // at 10..12 selected.
    const QString& out = forward ? edit.removed : edit.inserted;
    const QString& in = forward ? edit.inserted : edit.removed;
    m_document->remove(edit.position, out.size());
    m_document->insert(edit.position, in);
    m_caret = edit.position + in.size();
    m_anchor = edit.position;
    m_preferredX.reset();
    textChanged();
    caretMoved();
}

void LargeTextEditor::insertText(const QString& text) {
    const auto [start, end] = selection();
    // Only one unit into an empty selection counts as typing, so longer texts or texts replacing a
    // selection start their own undo step.
    replace(start, end, text, text.size() == 1 && start == end);
}

void LargeTextEditor::undo() {
    if (m_loading || m_delivering || m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    // The step is applied backward, then kept for redo.
    apply(edit, false);
    m_redo.push_back(std::move(edit));
}

void LargeTextEditor::redo() {
    if (m_loading || m_delivering || m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    // A redone step is never extended by later typing, since it no longer counts as typing.
    edit.typing = false;
    apply(edit, true);
    m_undo.push_back(std::move(edit));
}

void LargeTextEditor::selectAll() {
    if (m_loading)
        return;
    // The anchor is set at 0 first, then the caret moves to the end keeping it.
    moveCaret(0, false);
    moveCaret(m_document->length(), true);
}

void LargeTextEditor::copy() {
    if (!m_loading && m_caret != m_anchor)
        QGuiApplication::clipboard()->setText(selectedText());
}

void LargeTextEditor::cut() {
    if (m_loading || m_caret == m_anchor)
        return;
    // Copies first, then removes through replace(), which records the removal for undo.
    copy();
    const auto [start, end] = selection();
    replace(start, end, QString(), false);
}

bool LargeTextEditor::isEditable() const {
    return !m_loading && !m_delivering && isEnabled();
}

bool LargeTextEditor::isEmpty() const {
    // While loading this is true, since the document is still empty.
    return m_document->length() == 0;
}

void LargeTextEditor::deleteSelection() {
    const auto [start, end] = selection();
    if (!m_loading && start != end)
        replace(start, end, QString(), false);
}

void LargeTextEditor::insertPasted(const QString& text) {
    // Pasted text is its own undo step, whatever its length.
    if (!isEditable())
        return;
    const auto [start, end] = selection();
    replace(start, end, text, false);
}

void LargeTextEditor::setCursorPosition(qsizetype position, bool keepAnchor) {
    // Clamped into the text; moveCaret() then keeps it out of line breaks.
    if (!m_loading)
        moveCaret(std::clamp<qsizetype>(position, 0, m_document->length()), keepAnchor);
}

void LargeTextEditor::moveCaret(qsizetype position, bool keepAnchor) {
    // The caret never stands inside a "\r\n".
    const qsizetype line = m_document->lineOf(position);
    position = std::min(position, m_document->lineEnd(line));
    // The text being composed follows the caret: the pieces it leaves and enters are laid out again.
    const bool composing = !m_preedit.isEmpty();
    // The old piece's layout is dropped before the move and the new piece's after, so both are
    // laid out again, without and with the preedit.
    if (composing)
        m_layouts.remove(pieceOf(m_caret));
    m_caret = position;
    if (!keepAnchor)
        m_anchor = position;
    if (composing) {
        m_layouts.remove(pieceOf(m_caret));
        // Moving the preedit can change rows, so m_top is brought back into the text.
        settleTop();
    }
    caretMoved();
}

void LargeTextEditor::caretMoved() {
    // The view is moved first, so syncScrollBar() reflects the new top.
    ensureCaretVisible();
    syncScrollBar();
    restartBlink();
    notifyInputMethod(Qt::ImQueryInput);
}

qsizetype LargeTextEditor::previousPosition(qsizetype position) const {
    // At a line's start the step crosses the whole break: in "ab\r\ncd", 4 goes to 2. A surrogate
    // pair is stepped over as one.
    const qsizetype line = m_document->lineOf(position);
    if (position <= m_document->lineStart(line))
        return line > 0 ? m_document->lineEnd(line - 1) : 0;
    if (position >= 2 && QChar::isLowSurrogate(m_document->at(position - 1)) &&
        QChar::isHighSurrogate(m_document->at(position - 2)))
        return position - 2;
    return position - 1;
}

qsizetype LargeTextEditor::nextPosition(qsizetype position) const {
    // At a line's text end it goes to the next line's start, 2 to 4 in "ab\r\ncd"; at the text's
    // end it stays.
    const qsizetype line = m_document->lineOf(position);
    if (position >= m_document->lineEnd(line))
        return line + 1 < m_document->lineCount() ? m_document->lineStart(line + 1) : position;
    if (position + 1 < m_document->length() && QChar::isHighSurrogate(m_document->at(position)) &&
        QChar::isLowSurrogate(m_document->at(position + 1)))
        return position + 2;
    return position + 1;
}

qsizetype LargeTextEditor::wordStartBefore(qsizetype position) const {
    const qsizetype lineStart = m_document->lineStart(m_document->lineOf(position));
    // At a line's start this is a one-character step back over the line break.
    if (position <= lineStart)
        return previousPosition(position);
    // Non-word units, then word units, are skipped, within the line and at most kWordScanLimit
    // units: from the end of "foo  bar" it stops before "bar", and from there before "foo".
    const qsizetype limit = std::max(lineStart, position - kWordScanLimit);
    while (position > limit && !isWordUnit(m_document->at(position - 1)))
        --position;
    while (position > limit && isWordUnit(m_document->at(position - 1)))
        --position;
    return position;
}

qsizetype LargeTextEditor::wordEndAfter(qsizetype position) const {
    // Mirrors wordStartBefore() forward: at a line's end it steps over the break, otherwise it
    // skips non-word then word units.
    const qsizetype lineEnd = m_document->lineEnd(m_document->lineOf(position));
    if (position >= lineEnd)
        return nextPosition(position);
    const qsizetype limit = std::min(lineEnd, position + kWordScanLimit);
    while (position < limit && !isWordUnit(m_document->at(position)))
        ++position;
    while (position < limit && isWordUnit(m_document->at(position)))
        ++position;
    return position;
}

void LargeTextEditor::moveVertically(qsizetype rows, bool keepAnchor) {
    // The column is stored after moveCaret(), which leaves it alone, so successive Up and Down
    // moves keep aiming at the same x through shorter rows.
    const qreal x = m_preferredX.value_or(caretX());
    RowPosition row = rowOf(m_caret);
    qsizetype moved = 0;
    for (; rows > 0 && moved < rows && nextRow(row); ++moved) {
    }
    for (; rows < 0 && moved > rows && previousRow(row); --moved) {
    }
    qsizetype target;
    // With no row to move to, the caret goes to the text's start for Up or its end for Down: Up on
    // the first row goes to 0.
    if (moved == 0 && rows != 0)
        target = rows < 0 ? 0 : m_document->length();
    else
        target = positionInRow(row, x);
    moveCaret(target, keepAnchor);
    m_preferredX = x;
}

void LargeTextEditor::restartBlink() {
    // Any caret move shows the caret at once and restarts the blink cycle, but the timer runs only
    // with focus.
    m_caretShown = true;
    if (hasFocus())
        m_blink.start();
    viewport()->update();
}

// ---- Keys -----------------------------------------------------------------------------------

// The editing commands the desktop's standard keys call.
const std::pair<QKeySequence::StandardKey, void (LargeTextEditor::*)()> LargeTextEditor::kCommands[] = {
    {QKeySequence::Copy, &LargeTextEditor::copy},           {QKeySequence::Cut, &LargeTextEditor::cut},
    {QKeySequence::SelectAll, &LargeTextEditor::selectAll}, {QKeySequence::Undo, &LargeTextEditor::undo},
    {QKeySequence::Redo, &LargeTextEditor::redo},
};

bool LargeTextEditor::isEditingKey(const QKeyEvent& event) const {
    // Decides which keys the editor claims in ShortcutOverride, and which it accepts while
    // loading; the same kCommands table also drives keyPressEvent().
    if (EditorKeys::isSubmitOrCancel(event) || event.matches(QKeySequence::Paste))
        return true;
    for (const auto& [key, command] : kCommands) {
        if (event.matches(key))
            return true;
    }
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        break;
    }
    // Text, unless Ctrl alone (with or without Shift) makes the key a command.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // The keypad flag is masked so keypad keys still type; Ctrl with Alt is not excluded, so such
    // combinations that produce printable text count as text, while Meta never does.
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier) ||
        modifiers.testFlag(Qt::MetaModifier) || event.text().isEmpty())
        return false;
    const QChar first = event.text().front();
    // The first unit decides; a surrogate starts a character outside the Basic Multilingual Plane.
    return first.isPrint() || first.isSurrogate();
}

bool LargeTextEditor::event(QEvent* event) {
    // Accepting the override makes Qt deliver the key to keyPressEvent() instead of triggering an
    // application shortcut bound to it.
    if (event->type() == QEvent::ShortcutOverride && isEditingKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void LargeTextEditor::keyPressEvent(QKeyEvent* event) {
    // Escape and the submit keys work even while loading.
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    if (EditorKeys::isSubmit(*event)) {
        emit submitted();
        return;
    }
    // Accepted editing keys stop here; the others pass to the parent.
    if (m_loading) {
        // Nothing to edit yet; the keys still stay here.
        event->setAccepted(isEditingKey(*event));
        return;
    }
    // The program's fields paste before the key reaches them; the key types nothing here.
    if (event->matches(QKeySequence::Paste))
        return;
    // The standard commands are matched before the keys below, so Ctrl+A selects all instead of
    // typing.
    for (const auto& [key, command] : kCommands) {
        if (event->matches(key)) {
            (this->*command)();
            return;
        }
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    const auto [start, end] = selection();
    switch (event->key()) {
    case Qt::Key_Left:
        // Without Shift, Left and Right collapse a selection onto its near edge instead of moving.
        if (!shift && start != end)
            moveCaret(start, false);
        else
            moveCaret(control ? wordStartBefore(m_caret) : previousPosition(m_caret), shift);
        return;
    case Qt::Key_Right:
        if (!shift && start != end)
            moveCaret(end, false);
        else
            moveCaret(control ? wordEndAfter(m_caret) : nextPosition(m_caret), shift);
        return;
    case Qt::Key_Up:
        moveVertically(-1, shift);
        return;
    case Qt::Key_Down:
        moveVertically(1, shift);
        return;
    case Qt::Key_PageUp:
        // The view scrolls a page, then the caret moves a page, so it keeps about its place on
        // screen.
        scrollRows(-pageRows());
        moveVertically(-pageRows(), shift);
        return;
    case Qt::Key_PageDown:
        scrollRows(pageRows());
        moveVertically(pageRows(), shift);
        return;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        // With Ctrl the caret goes to the text's ends; otherwise to the ends of the caret's visual
        // row.
        if (control) {
            moveCaret(home ? 0 : m_document->length(), shift);
            return;
        }
        const RowPosition row = rowOf(m_caret);
        const QTextLayout& layout = layoutOf(row.line, row.piece);
        const QTextLine line = layout.lineAt(row.row);
        if (!line.isValid()) {
            moveCaret(pieceStart(row.line, row.piece), shift);
            return;
        }
        const bool lastRow = row.row + 1 >= layout.lineCount();
        // A wrapped row ends before its last unit, so that the caret stays on it.
        const int rowEnd = line.textStart() + line.textLength() - (lastRow ? 0 : 1);
        moveCaret(positionOf(row.line, row.piece, home ? line.textStart() : rowEnd), shift);
        return;
    }
    case Qt::Key_Backspace:
        // Backspace at a line's start takes the whole break: in "ab\r\ncd", caret 4 removes 2..4.
        if (start != end)
            replace(start, end, QString(), false);
        else
            replace(control ? wordStartBefore(m_caret) : previousPosition(m_caret), m_caret, QString(),
                    false);
        return;
    case Qt::Key_Delete:
        // Shift+Delete with a selection cuts.
        if (shift && start != end) {
            cut();
        } else if (start != end) {
            replace(start, end, QString(), false);
        } else {
            const qsizetype to = control ? wordEndAfter(m_caret) : nextPosition(m_caret);
            // A line break goes whole: "\r\n" as one.
            const qsizetype line = m_document->lineOf(m_caret);
            const bool atBreak = m_caret == m_document->lineEnd(line) && line + 1 < m_document->lineCount();
            replace(m_caret, atBreak ? m_document->lineStart(line + 1) : to, QString(), false);
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The new break matches the text's own style.
        insertText(m_document->lineBreak());
        return;
    case Qt::Key_Tab:
        insertText(QStringLiteral("\t"));
        return;
    default:
        break;
    }
    // What isEditingKey() takes as text is typed; other keys are ignored so the parent can act on
    // them.
    if (isEditingKey(*event) && !event->text().isEmpty()) {
        insertText(event->text());
        return;
    }
    event->ignore();
}

// ---- Input methods --------------------------------------------------------------------------

std::pair<qsizetype, qsizetype> LargeTextEditor::surroundingRange() const {
    // A window of up to kSurroundingReach units each side of the caret, within its line, is all
    // the input method sees, and every position it gets counts from the window's start.
    const qsizetype line = m_document->lineOf(m_caret);
    const qsizetype lineStart = m_document->lineStart(line);
    // The max keeps the window's end at or after the caret.
    const qsizetype lineEnd = std::max(m_caret, m_document->lineEnd(line));
    qsizetype start = std::max(lineStart, m_caret - kSurroundingReach);
    qsizetype end = std::min(lineEnd, m_caret + kSurroundingReach);
    // Never half of a surrogate pair at either end.
    if (start > lineStart && QChar::isLowSurrogate(m_document->at(start)) &&
        QChar::isHighSurrogate(m_document->at(start - 1)))
        ++start;
    if (end < lineEnd && QChar::isLowSurrogate(m_document->at(end)) &&
        QChar::isHighSurrogate(m_document->at(end - 1)))
        --end;
    return {start, end};
}

void LargeTextEditor::notifyInputMethod(Qt::InputMethodQueries queries) {
    // Only the focused editor updates the input method.
    if (hasFocus())
        QGuiApplication::inputMethod()->update(queries);
}

void LargeTextEditor::showPreedit(const QString& text, QList<QTextLayout::FormatRange> formats, int cursor,
                                  bool cursorShown) {
    // The caret's piece is laid out again with the new preedit; settleTop() follows since its rows
    // may change, then caretMoved() keeps the cursor in view and updates the input method.
    m_preedit = text;
    m_preeditFormats = std::move(formats);
    m_preeditCursor = cursor;
    m_preeditCursorShown = cursorShown;
    m_layouts.remove(pieceOf(m_caret));
    settleTop();
    caretMoved();
}

void LargeTextEditor::dropPreedit() {
    // An empty preedit with the cursor shown ends composing.
    if (!m_preedit.isEmpty())
        showPreedit({}, {}, 0, true);
}

void LargeTextEditor::commitPreedit() {
    if (m_preedit.isEmpty())
        return;
    // The input method is told to commit before the editor's copy of the preedit is cleared.
    QGuiApplication::inputMethod()->commit();
    dropPreedit();
}

void LargeTextEditor::inputMethodEvent(QInputMethodEvent* event) {
    // Accepted even while loading, when it changes nothing.
    event->accept();
    if (m_loading)
        return;
    // Positions the event gives are in the text the input method was shown, as the caret was.
    const qsizetype base = surroundingRange().first;
    // What was being composed goes; the event brings what is composed now.
    if (!m_preedit.isEmpty()) {
        // The old preedit's piece is laid out again without it before anything is replaced.
        m_layouts.remove(pieceOf(m_caret));
        m_preedit.clear();
        m_preeditFormats.clear();
        settleTop();
    }

    const QString& commit = event->commitString();
    // With the caret at 20, replacement start -3, length 3 and commit "the", the range 17..20
    // becomes "the".
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        const qsizetype length = m_document->length();
        auto [from, to] = selection();
        if (event->replacementStart() != 0 || event->replacementLength() != 0) {
            // Replaces around the caret, whatever is selected.
            const qsizetype start = m_caret + event->replacementStart();
            from = std::clamp<qsizetype>(start, 0, length);
            to = std::clamp<qsizetype>(start + event->replacementLength(), from, length);
        }
        // As in insertText(), a one-unit commit into an empty range joins the typing step.
        replace(from, to, commit, commit.size() == 1 && from == to);
    }

    const QString& preedit = event->preeditString();
    const int preeditLength = static_cast<int>(preedit.size());
    QList<QTextLayout::FormatRange> formats;
    // By default the preedit cursor is at its end and shown.
    int cursor = preeditLength;
    bool cursorShown = true;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        switch (attribute.type) {
        case QInputMethodEvent::TextFormat: {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
            const int from = std::clamp(attribute.start, 0, preeditLength);
            const int to = std::clamp(attribute.start + attribute.length, from, preeditLength);
            if (format.isValid() && to > from)
                formats.append({from, to - from, format});
            break;
        }
        case QInputMethodEvent::Cursor:
            // A Cursor attribute of length 0 hides the caret while composing.
            cursor = std::clamp(attribute.start, 0, preeditLength);
            cursorShown = attribute.length != 0;
            break;
        case QInputMethodEvent::Selection: {
            const qsizetype length = m_document->length();
            // Selection positions count from base, the window's start taken before the commit
            // changed the text.
            const qsizetype anchor = base + attribute.start;
            // The anchor is set first, so moveCaret() keeping it makes the selection.
            m_anchor = std::clamp<qsizetype>(anchor, 0, length);
            m_preferredX.reset();
            moveCaret(std::clamp<qsizetype>(anchor + attribute.length, 0, length), true);
            break;
        }
        default:
            break;
        }
    }
    showPreedit(preedit, std::move(formats), cursor, cursorShown);
}

QVariant LargeTextEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
    // Positions returned count from the start of the window that surroundingRange() gives.
    const auto [start, end] = surroundingRange();
    switch (query) {
    case Qt::ImEnabled:
        return !m_loading;
    case Qt::ImCursorRectangle:
        // Rectangles are moved from viewport to widget coordinates.
        return m_loading ? QRectF() : spotRect(caretSpot()).translated(viewport()->pos());
    case Qt::ImAnchorRectangle:
        return m_loading ? QRectF() : spotRect(spotOf(m_anchor)).translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    case Qt::ImMaximumTextLength:
        // No limit.
        return QVariant();
    case Qt::ImSurroundingText:
        return m_document->text(start, end - start);
    case Qt::ImCursorPosition:
        return static_cast<int>(m_caret - start);
    case Qt::ImAnchorPosition:
        // An anchor outside the window is reported at its nearest edge.
        return static_cast<int>(std::clamp(m_anchor, start, end) - start);
    case Qt::ImTextBeforeCursor:
        return m_document->text(start, m_caret - start);
    case Qt::ImTextAfterCursor:
        return m_document->text(m_caret, end - m_caret);
    case Qt::ImCurrentSelection: {
        // The part of the selection the input method sees.
        const auto [selectionStart, selectionEnd] = selection();
        // Only the selection's part inside the window is given.
        const qsizetype from = std::clamp(selectionStart, start, end);
        return m_document->text(from, std::clamp(selectionEnd, start, end) - from);
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---- Pointer --------------------------------------------------------------------------------

bool LargeTextEditor::focusNextPrevChild(bool) {
    // Tab is typed into the text.
    return false;
}

void LargeTextEditor::mousePressEvent(QMouseEvent* event) {
    // Other buttons pass to the parent.
    if (m_loading || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Any composing is committed before the caret moves away.
    commitPreedit();
    m_preferredX.reset();
    // Shift with the click extends the selection from the anchor.
    moveCaret(positionAt(event->position()), event->modifiers().testFlag(Qt::ShiftModifier));
    m_dragging = true;
    m_dragPoint = event->position();
}

void LargeTextEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_loading || event->button() != Qt::LeftButton)
        return;
    const qsizetype at = positionAt(event->position());
    const qsizetype line = m_document->lineOf(at);
    const qsizetype lineStart = m_document->lineStart(line);
    const qsizetype lineEnd = m_document->lineEnd(line);
    qsizetype start = at;
    qsizetype end = at;
    // Word units are gathered both ways from the clicked position, within the line and
    // kWordScanLimit; where no word unit touches it, the next character, or the line break at a
    // line's end, is selected.
    while (start > std::max(lineStart, at - kWordScanLimit) && isWordUnit(m_document->at(start - 1)))
        --start;
    while (end < std::min(lineEnd, at + kWordScanLimit) && isWordUnit(m_document->at(end)))
        ++end;
    if (start == end)
        end = nextPosition(at);
    m_anchor = start;
    moveCaret(end, true);
}

void LargeTextEditor::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging || m_loading)
        return;
    m_dragPoint = event->position();
    // Outside the viewport vertically the timer scrolls; back inside it stops.
    const bool outside = m_dragPoint.y() < 0 || m_dragPoint.y() > viewport()->height();
    if (outside && !m_dragTimer.isActive())
        m_dragTimer.start();
    else if (!outside)
        m_dragTimer.stop();
    // The caret follows the pointer, the anchor staying where the press put it.
    moveCaret(positionAt(m_dragPoint), true);
}

void LargeTextEditor::dragScroll() {
    // A tick after the release just stops the timer.
    if (!m_dragging) {
        m_dragTimer.stop();
        return;
    }
    const bool up = m_dragPoint.y() < 0;
    scrollRows(up ? -1 : 1);
    // After scrolling a row, the caret goes to the edge row the pointer is beyond, at the
    // pointer's x.
    const QPointF edge(m_dragPoint.x(), up ? 0 : viewport()->height() - 1);
    moveCaret(positionAt(edge), true);
}

void LargeTextEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the left button ends a drag.
        m_dragging = false;
        m_dragTimer.stop();
    }
}

void LargeTextEditor::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Gaining focus shows the caret and starts it blinking.
    restartBlink();
}

void LargeTextEditor::focusOutEvent(QFocusEvent* event) {
    // The input method starts afresh when the focus moves on: what it was composing goes, unless
    // the editor's own menu took the focus.
    if (event->reason() != Qt::PopupFocusReason)
        dropPreedit();
    QAbstractScrollArea::focusOutEvent(event);
    // Without focus the caret is not drawn, whatever the blink state, until focus returns.
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}
