#pragma once

#include <App/EditableText.h>

#include <QAbstractScrollArea>
#include <QHash>
#include <QKeySequence>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LargeTextDocument;
class QKeyEvent;

// The keys of the pane's editors, whichever editor it is.
namespace EditorKeys {

// Ctrl+Return (or Ctrl+Enter on the keypad): paste the edited text.
bool isSubmit(const QKeyEvent& event);
// Escape or the submit key: taken by the editor before the panel sees them.
bool isSubmitOrCancel(const QKeyEvent& event);

} // namespace EditorKeys

// A plain-text editor for texts of any length: the text sits in a LargeTextDocument, and only the
// rows on screen are laid out and painted, so a 20 MB text on one line edits as a short one does.
//
// Long lines wrap at the view's width without a change to the text. A line is laid out in pieces of
// a few thousand units at most, fewer where Qt's layout of them costs more (LayoutCost: a line of
// flags, a letter under thousands of marks), so that no piece holds the GUI thread for long; a piece
// always starts a new row. The scroll bar counts rows as the lengths and the width promise, while
// what is shown is laid out exactly. The text comes back unit
// for unit as it was given, with the user's edits: line breaks ("\n", "\r\n", a lone "\r"), NBSP,
// U+2028/U+2029, tabs and characters outside the BMP are kept.
//
// Input methods compose at the caret: the text being composed is shown there, underlined and with
// its own cursor, and enters the text (and the undo history) only once committed. The input method
// sees the text around the caret: the caret's line, at most kSurroundingReach units on either side.
//
// Ctrl+Return emits submitted(), Escape cancelled(). Texts above a few ten thousand units are made a
// document on a worker thread; until loaded() the editor shows nothing and takes no edits.
//
// Its pastes and its context menu are the program's, as in every field of ours (App::FieldPastes),
// which reads the clipboard without holding the window.
class LargeTextEditor : public QAbstractScrollArea, public App::EditableText {
    Q_OBJECT
public:
    // Where the text starts inside the view, on every side.
    static constexpr int kInset = 8;
    // How far the text the input method sees reaches from the caret, on either side.
    static constexpr qsizetype kSurroundingReach = 1024;
    // What the layout of one piece of a line may cost, in plain letters (LayoutCost): a few
    // milliseconds, so that a screenful of rows, a piece each at the most, is laid out in a frame or
    // a few.
    static constexpr qsizetype kPieceCost = 16384;

    explicit LargeTextEditor(QWidget* parent = nullptr);
    ~LargeTextEditor() override;

    void setText(const QString& text);
    bool isLoading() const { return m_loading; }
    // The text as edited (the given text while it is still loading).
    QString text() const;
    // Hands the text as edited to `done`: a long one is copied out on a worker thread (a fresh copy
    // of tens of megabytes costs the GUI thread a good tenth of a second), the editor taking no
    // edits meanwhile. Not called if the editor goes first.
    void deliverText(std::function<void(const QString&)> done);

    qsizetype cursorPosition() const { return m_caret; }
    // Moves the caret; with `keepAnchor` the selection stretches from where it began.
    void setCursorPosition(qsizetype position, bool keepAnchor = false);
    // The selected range [start, end); empty when nothing is selected.
    std::pair<qsizetype, qsizetype> selection() const;
    QString selectedText() const;
    // Replaces the selection (or inserts at the caret) as typing does.
    void insertText(const QString& text);

    // As a field of the program: its edit menu's entries, and the paste's text.
    bool isEditable() const override;
    bool isEmpty() const override;
    bool hasSelectedText() const override { return m_caret != m_anchor; }
    bool canCopy() const override { return hasSelectedText(); }
    bool isUndoAvailable() const override { return !m_undo.empty(); }
    bool isRedoAvailable() const override { return !m_redo.empty(); }
    void selectAll() override;
    void undo() override;
    void redo() override;
    void cut() override;
    void copy() override;
    void deleteSelection() override;
    void insertPasted(const QString& text) override;

    // The rows on screen, top to bottom, as they are shown (with the text being composed).
    QStringList visibleRows() const;
    // The text the input method is composing at the caret; not part of text().
    QString preeditText() const { return m_preedit; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void loaded();
    void submitted();
    void cancelled();

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // One display row: a row of the layout of one piece of one line.
    struct RowPosition {
        qsizetype line = 0;
        qsizetype piece = 0;
        int row = 0;
        auto operator<=>(const RowPosition&) const = default;
    };
    // A change of the text, and what undoing it puts back.
    struct Edit {
        qsizetype position = 0;
        QString removed;
        QString inserted;
        // Typed one key after another: the next key joins it.
        bool typing = false;
    };

    // A place in the layout of one piece of one line; the text being composed counts there.
    struct Spot {
        qsizetype line = 0;
        qsizetype piece = 0;
        int at = 0;
    };

    static const std::pair<QKeySequence::StandardKey, void (LargeTextEditor::*)()> kCommands[5];

    void finishLoading(std::shared_ptr<LargeTextDocument> document);
    bool isEditingKey(const QKeyEvent& event) const;

    // The chunks of a line, and the pieces of a chunk (their starts within it, valid until the next
    // call); a piece is numbered after its chunk's first, chunk × kPiecesPerChunk.
    qsizetype chunkCount(qsizetype line) const;
    qsizetype chunkStart(qsizetype line, qsizetype chunk) const;
    qsizetype chunkEnd(qsizetype line, qsizetype chunk) const;
    const std::vector<qsizetype>& piecesOf(qsizetype line, qsizetype chunk) const;
    qsizetype pieceStart(qsizetype line, qsizetype piece) const;
    qsizetype pieceEnd(qsizetype line, qsizetype piece) const;
    qsizetype lastPiece(qsizetype line) const;
    // The piece nearest to `piece` that the line has.
    qsizetype validPiece(qsizetype line, qsizetype piece) const;
    std::optional<qsizetype> pieceAfter(qsizetype line, qsizetype piece) const;
    std::optional<qsizetype> pieceBefore(qsizetype line, qsizetype piece) const;
    QTextLayout& layoutOf(qsizetype line, qsizetype piece) const;
    int rowsOf(qsizetype line, qsizetype piece) const;
    bool nextRow(RowPosition& position) const;
    bool previousRow(RowPosition& position) const;
    qreal rowHeight(const RowPosition& position) const;
    // The piece that holds a position.
    std::pair<qsizetype, qsizetype> pieceOf(qsizetype position) const;
    // A piece's layout holds the text being composed when the caret is in it: positions in the text
    // and in the layout differ by its length after the caret.
    bool holdsPreedit(qsizetype line, qsizetype piece) const;
    // A position's place in a piece's layout; with `afterPreedit`, the caret's is after the text
    // being composed.
    int layoutAt(qsizetype line, qsizetype piece, qsizetype position, bool afterPreedit) const;
    Spot spotOf(qsizetype position) const;
    qsizetype positionOf(qsizetype line, qsizetype piece, int at) const;
    // Where the caret is drawn: in the text being composed, its own cursor.
    Spot caretSpot() const;
    RowPosition rowOf(const Spot& spot) const;
    RowPosition rowOf(qsizetype position) const { return rowOf(spotOf(position)); }
    // Where a spot is shown in the viewport; above or below the view, a flat rectangle at its edge.
    QRectF spotRect(const Spot& spot) const;
    // The text position under a point of the viewport.
    qsizetype positionAt(QPointF point) const;
    qsizetype positionInRow(const RowPosition& row, qreal x) const;
    qreal caretX() const;

    // The scroll bar's promise: rows counted from the lengths of the lines and the width.
    int wrapColumns() const;
    qsizetype estimatedRows(qsizetype length) const;
    qsizetype estimatedRowsOfLine(qsizetype line) const;
    qsizetype estimatedRowsBefore(qsizetype line) const;
    void countRows() const;
    qsizetype scrollValueOf(const RowPosition& position) const;
    RowPosition rowAtScrollValue(qsizetype value) const;
    int textHeight() const;
    int pageRows() const;

    void scrollToValue(int value);
    void scrollRows(qsizetype rows);
    // Keeps the top row valid, and the text's end no higher than the view's bottom.
    void settleTop();
    void ensureCaretVisible();
    void syncScrollBar();
    void textChanged();

    // The text the input method sees: [start, end) around the caret.
    std::pair<qsizetype, qsizetype> surroundingRange() const;
    // Tells the input method what changed, if it is serving this editor.
    void notifyInputMethod(Qt::InputMethodQueries queries);
    // Shows the text being composed at the caret (formats and cursor within it).
    void showPreedit(const QString& text, QList<QTextLayout::FormatRange> formats, int cursor,
                     bool cursorShown);
    void dropPreedit();
    // Asks the input method to commit what it composes; what it leaves is dropped.
    void commitPreedit();
    // The caret moved or the text changed under it: keep it in view and tell the input method.
    void caretMoved();

    void replace(qsizetype start, qsizetype end, const QString& text, bool typing);
    void apply(const Edit& edit, bool forward);
    void moveCaret(qsizetype position, bool keepAnchor);
    qsizetype previousPosition(qsizetype position) const;
    qsizetype nextPosition(qsizetype position) const;
    qsizetype wordStartBefore(qsizetype position) const;
    qsizetype wordEndAfter(qsizetype position) const;
    void moveVertically(qsizetype rows, bool keepAnchor);
    void restartBlink();
    void dragScroll();

    std::shared_ptr<LargeTextDocument> m_document;
    QString m_pending;
    bool m_loading = false;
    // The text is being copied out for deliverText().
    bool m_delivering = false;
    quint64 m_loadGeneration = 0;

    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    // Where Up and Down aim, kept across rows of different lengths.
    std::optional<qreal> m_preferredX;
    RowPosition m_top;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;

    // The text being composed at the caret: its formats and cursor within it.
    QString m_preedit;
    QList<QTextLayout::FormatRange> m_preeditFormats;
    int m_preeditCursor = 0;
    bool m_preeditCursorShown = true;

    // Layouts of the pieces lately shown, keyed by line and piece.
    mutable QHash<std::pair<qsizetype, qsizetype>, std::shared_ptr<QTextLayout>> m_layouts;
    // The same layouts keyed by the piece's text, for this width and font (none with text being
    // composed): an edit moves the pieces after it along the line, and those it left as they were
    // keep their layouts.
    mutable QHash<QString, std::shared_ptr<QTextLayout>> m_layoutsByText;
    // The pieces of the chunks lately shown, keyed by line and chunk.
    mutable QHash<std::pair<qsizetype, qsizetype>, std::vector<qsizetype>> m_pieces;
    // Lines that take more than one row, with the extra rows of the lines before them.
    struct LongLine {
        qsizetype line;
        qsizetype extraBefore;
    };
    mutable std::vector<LongLine> m_longLines;
    mutable qsizetype m_extraRows = 0;
    mutable bool m_rowsCounted = false;

    QTimer m_blink;
    bool m_caretShown = false;
    QRectF m_caretRect;
    QTimer m_dragTimer;
    bool m_dragging = false;
    QPointF m_dragPoint;
    bool m_syncingScrollBar = false;
};
