/*
 * Takes over pasting into the program's own text fields with an event filter on the whole
 * application, so the text comes through the TextPasteReader rather than Qt reading the clipboard
 * itself. Paste keys, middle clicks and context menus are caught in eventFilter; each path finds
 * the field through fieldOf, which gives either the widget's own EditableText or a short-lived
 * adapter over Qt's editor. The read is a QFuture whose result arrives later, so pasteWhenRead
 * checks the target again before inserting and shows a tooltip at the caret when the owner failed.
 * Context menus are turned into custom ones that showMenu builds, with Paste enabled by the
 * outcome of a read started as the menu opens.
 */
#include "FieldPastes.h"

#include "EditableText.h"

#include <Analysis/FutureDelivery.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QToolTip>

#include <functional>
#include <memory>

// QtInfoMsg is the default threshold, so the qCDebug lines below print only when logging rules
// turn this category's debug level on.
Q_LOGGING_CATEGORY(lcFields, "quillstack.fields", QtInfoMsg)

namespace App {

namespace {

using Platform::PasteboardClip;
using Selection = Platform::TextPasteReader::Selection;

class LineEditText final : public EditableText {
public:
    explicit LineEditText(QLineEdit& edit) : m_edit(edit) {}
    bool isEditable() const override { return !m_edit.isReadOnly() && m_edit.isEnabled(); }
    bool isEmpty() const override { return m_edit.text().isEmpty(); }
    bool hasSelectedText() const override { return m_edit.hasSelectedText(); }
    // Any echo mode other than Normal (Password, NoEcho, PasswordEchoOnEdit) reports nothing
    // copyable, even with a selection.
    bool canCopy() const override { return hasSelectedText() && m_edit.echoMode() == QLineEdit::Normal; }
    bool isUndoAvailable() const override { return m_edit.isUndoAvailable(); }
    bool isRedoAvailable() const override { return m_edit.isRedoAvailable(); }
    void undo() override { m_edit.undo(); }
    void redo() override { m_edit.redo(); }
    void cut() override { m_edit.cut(); }
    void copy() override { m_edit.copy(); }
    void deleteSelection() override {
        // QLineEdit::del removes the character after the cursor when nothing is selected; the
        // guard keeps Delete to the selection only.
        if (m_edit.hasSelectedText())
            m_edit.del();
    }
    void selectAll() override { m_edit.selectAll(); }
    // QLineEdit::insert replaces any selected text, so the selection rule of insertPasted holds
    // without extra work.
    void insertPasted(const QString& text) override { m_edit.insert(text); }

private:
    QLineEdit& m_edit;
};

// QPlainTextEdit and QTextEdit, whose editing calls are named alike.
template <typename Editor> class TextEditText final : public EditableText {
public:
    explicit TextEditText(Editor& edit) : m_edit(edit) {}
    bool isEditable() const override { return !m_edit.isReadOnly() && m_edit.isEnabled(); }
    bool isEmpty() const override { return m_edit.document()->isEmpty(); }
    bool hasSelectedText() const override { return m_edit.textCursor().hasSelection(); }
    bool canCopy() const override { return hasSelectedText(); }
    bool isUndoAvailable() const override { return m_edit.document()->isUndoAvailable(); }
    bool isRedoAvailable() const override { return m_edit.document()->isRedoAvailable(); }
    void undo() override { m_edit.undo(); }
    void redo() override { m_edit.redo(); }
    void cut() override { m_edit.cut(); }
    void copy() override { m_edit.copy(); }
    void deleteSelection() override {
        // The editor hands out a copy of its cursor; setTextCursor writes the edited copy back so
        // the visible cursor matches. With no selection removeSelectedText changes nothing.
        QTextCursor cursor = m_edit.textCursor();
        cursor.removeSelectedText();
        m_edit.setTextCursor(cursor);
    }
    void selectAll() override { m_edit.selectAll(); }
    void insertPasted(const QString& text) override {
        // insertPlainText replaces the selection and inserts no markup even into a QTextEdit;
        // ensureCursorVisible then scrolls the caret into view.
        m_edit.insertPlainText(text);
        m_edit.ensureCursorVisible();
    }

private:
    Editor& m_edit;
};

// A field as the menu and a paste use it: the widget's own EditableText, or an adapter of Qt's editor.
struct Field {
    // Points at the widget itself or into `adapter`; the adapter is heap-held, so moving a Field
    // keeps this pointer valid.
    EditableText* text = nullptr;
    std::unique_ptr<EditableText> adapter;
    explicit operator bool() const { return text != nullptr; }
};

// The EditableText check comes first, so a widget deriving from a Qt editor that also implements
// EditableText is used through its own implementation. A null or unrelated widget gives an empty
// Field that tests false.
Field fieldOf(QWidget* widget) {
    Field field;
    if (!widget)
        return field;
    if (auto* own = dynamic_cast<EditableText*>(widget)) {
        field.text = own;
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        field.adapter = std::make_unique<LineEditText>(*line);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        field.adapter = std::make_unique<TextEditText<QPlainTextEdit>>(*plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        field.adapter = std::make_unique<TextEditText<QTextEdit>>(*rich);
    }
    if (field.adapter)
        field.text = field.adapter.get();
    return field;
}

// The field an event goes to: the widget itself, or the editor whose viewport gets its mouse events
// and context menus.
QWidget* fieldWidgetOf(QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return nullptr;
    // Qt's editors deliver mouse events and context menus to their viewport, whose parent is the
    // scroll area: a middle click on a QPlainTextEdit's viewport resolves to the QPlainTextEdit.
    if (FieldPastes::isField(widget))
        return widget;
    auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget());
    if (area && area->viewport() == widget && FieldPastes::isField(area))
        return area;
    return nullptr;
}

// Ctrl+Shift+Insert pastes the PRIMARY selection where there is one, as in Qt's editors.
Selection selectionOf(const QKeyEvent& key) {
    // The keypad bit is masked out so the keypad's Insert counts too. Ctrl+Shift+Insert gives
    // primary; Shift+Insert, or any key where the platform has no selection, gives the clipboard.
    const bool primary =
        key.key() == Qt::Key_Insert &&
        (key.modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier) &&
        QGuiApplication::clipboard()->supportsSelection();
    return primary ? Selection::primary : Selection::clipboard;
}

// Places the caret where a middle click into one of Qt's editors pastes: a line edit has placed it
// at the press already, a text editor places it at the release.
void placeCaretForMiddleClick(QWidget* field, const QMouseEvent& click) {
    // For text editors the event arrived at the viewport, so its position is already in the
    // viewport coordinates cursorForPosition expects. Deselecting a line edit makes the paste go
    // in at the caret instead of replacing the selection.
    const QPoint at = click.position().toPoint();
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->deselect();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->setTextCursor(plain->cursorForPosition(at));
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        rich->setTextCursor(rich->cursorForPosition(at));
}

// Qt's own line and text editors, which paste PRIMARY at a middle click.
bool isQtEditor(const QWidget* field) {
    return qobject_cast<const QLineEdit*>(field) || qobject_cast<const QPlainTextEdit*>(field) ||
           qobject_cast<const QTextEdit*>(field);
}

// Whether a read found something to paste that was not pasted.
bool ownerFailed(const PasteboardClip& clip) {
    // A clip with no string and neither flag set means the clipboard simply held no text, which is
    // not told to the user.
    return clip.timedOut || clip.abandoned != PasteboardClip::Abandoned::no;
}

// Tells the user at the field's caret why nothing was pasted.
void tell(QWidget* field, const QString& note) {
    const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret rectangle is in widget coordinates; when the field reports none, the tooltip goes
    // to the widget's bottom-left corner.
    const QPoint at = caret.isValid() ? caret.bottomLeft() : field->rect().bottomLeft();
    QToolTip::showText(field->mapToGlobal(at), note, field);
}

} // namespace

FieldPastes::FieldPastes(Platform::TextPasteReader& reader, QObject* parent)
    : QObject(parent), m_reader(reader) {
    // Filtering the application object sees every widget's events before the widget does; a true
    // return from eventFilter keeps the event from the widget.
    QCoreApplication::instance()->installEventFilter(this);
}

FieldPastes::~FieldPastes() {
    // The application object may already be gone when this is destroyed, in which case there is no
    // filter left to remove.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FieldPastes::isField(const QWidget* widget) {
    // Read-only fields count too; callers check isEditable separately.
    return widget && (dynamic_cast<const EditableText*>(widget) || isQtEditor(widget));
}

QString FieldPastes::ownerSilentNote() {
    return tr("Nothing was pasted: the program holding the clipboard did not answer.");
}

QString FieldPastes::tooLargeNote() {
    return tr("Nothing was pasted: the text is too large to paste.");
}

void FieldPastes::paste(QWidget* field, Selection selection) {
    pasteWhenRead(field, m_reader.readText(selection));
}

void FieldPastes::pasteWhenRead(QWidget* widget, const QFuture<PasteboardClip>& read) {
    qCDebug(lcFields, "paste into %s asked for", qPrintable(widget->objectName()));
    // The widget may be deleted before the read ends; the QPointer turns null then instead of
    // dangling.
    const QPointer<QWidget> target(widget);
    deliverOnContextThread(read, this, [target](const PasteboardClip& clip) {
        // A field that went, or whose window closed, meanwhile takes nothing.
        if (!target || !target->isVisible())
            return;
        // The field is looked up again at delivery, since an adapter made at the request would
        // wrap a widget that may have changed or gone.
        const Field field = fieldOf(target);
        if (!field || !field.text->isEditable())
            return;
        const QByteArray name = target->objectName().toUtf8();
        if (clip.string) {
            qCDebug(lcFields, "paste into %s took %lld units", name.constData(),
                    static_cast<long long>(clip.string->size()));
            // An empty text replaces the selection, as Qt's paste does; at the caret it changes nothing.
            if (!clip.string->isEmpty() || field.text->hasSelectedText())
                field.text->insertPasted(*clip.string);
            return;
        }
        if (!ownerFailed(clip)) {
            qCDebug(lcFields, "paste into %s found no text", name.constData());
            return;
        }
        qCDebug(lcFields, "paste into %s gave up: %s", name.constData(),
                clip.timedOut ? "the owner did not hand the text over in time" : "the text was not kept");
        // An abandonment for size gets its own note; a timeout or any other abandonment gets the
        // silent-owner note.
        tell(target,
             clip.abandoned == PasteboardClip::Abandoned::tooLarge ? tooLargeNote() : ownerSilentNote());
    });
}

QMenu* FieldPastes::createMenu(QWidget* widget) {
    const Field field = fieldOf(widget);
    if (!field || !field.text->isEditable())
        return nullptr;
    auto* menu = new QMenu(widget);
    const QPointer<QWidget> target(widget);
    // The action looks the field up again when chosen, since the field may have become read-only
    // or been deleted after the menu opened; the enabled states are from when the menu was built.
    const auto add = [&](const char* title, QKeySequence::StandardKey key, bool enabled,
                         std::function<void(EditableText&)> action) {
        QAction* entry = menu->addAction(QCoreApplication::translate("QWidgetTextControl", title), menu,
                                         [target, action = std::move(action)] {
                                             const Field chosen = fieldOf(target);
                                             if (chosen && chosen.text->isEditable())
                                                 action(*chosen.text);
                                         });
        entry->setShortcut(key);
        entry->setEnabled(enabled);
        return entry;
    };
    EditableText& text = *field.text;
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Undo"), QKeySequence::Undo, text.isUndoAvailable(),
        [](EditableText& t) { t.undo(); });
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Redo"), QKeySequence::Redo, text.isRedoAvailable(),
        [](EditableText& t) { t.redo(); });
    menu->addSeparator();
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "Cu&t"), QKeySequence::Cut, text.canCopy(),
        [](EditableText& t) { t.cut(); });
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "&Copy"), QKeySequence::Copy, text.canCopy(),
        [](EditableText& t) { t.copy(); });
    // Whether there is text to paste is known once the reader has asked; Paste takes that read.
    const QFuture<PasteboardClip> read = m_reader.readText(Selection::clipboard);
    QAction* paste = menu->addAction(QCoreApplication::translate("QWidgetTextControl", "&Paste"));
    paste->setShortcut(QKeySequence::Paste);
    connect(paste, &QAction::triggered, this, [this, target, read] {
        if (target)
            pasteWhenRead(target, read);
    });
    deliverOnContextThread(read, paste, [paste](const PasteboardClip& clip) {
        // Paste stays enabled while the read runs and when the owner failed, so choosing it still
        // reaches pasteWhenRead, which tells the user why nothing came.
        if (!clip.string && !ownerFailed(clip))
            paste->setEnabled(false);
    });
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "Delete"), QKeySequence::Delete, text.hasSelectedText(),
        [](EditableText& t) { t.deleteSelection(); });
    menu->addSeparator();
    // Select All is offered only when the field has some text.
    add(QT_TRANSLATE_NOOP("QWidgetTextControl", "Select All"), QKeySequence::SelectAll, !text.isEmpty(),
        [](EditableText& t) { t.selectAll(); });
    return menu;
}

void FieldPastes::showMenu(QWidget* widget) {
    if (QMenu* menu = createMenu(widget)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // m_menuAt was stored by eventFilter's ContextMenu case before the widget asked for its
        // custom menu; this depends on that order.
        menu->popup(m_menuAt);
        qCDebug(lcFields, "edit menu of %s shown", qPrintable(widget->objectName()));
        return;
    }
    // A field that takes no edits has Qt's own menu, which reads no clipboard.
    QMenu* standard = nullptr;
    // Qt's text editors take a position in viewport coordinates, so the stored global position is
    // mapped first.
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        standard = line->createStandardContextMenu();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        standard = plain->createStandardContextMenu(plain->viewport()->mapFromGlobal(m_menuAt));
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        standard = rich->createStandardContextMenu(rich->viewport()->mapFromGlobal(m_menuAt));
    if (standard) {
        standard->setAttribute(Qt::WA_DeleteOnClose);
        standard->popup(m_menuAt);
    }
}

bool FieldPastes::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Paste))
            return false;
        QWidget* widget = fieldWidgetOf(watched);
        const Field field = fieldOf(widget);
        if (!field || !field.text->isEditable())
            return false;
        paste(widget, selectionOf(*key));
        // Consuming the key stops Qt's editor from also pasting from the clipboard itself.
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        QWidget* widget = fieldWidgetOf(watched);
        const Field field = fieldOf(widget);
        // Only Qt's editors have their middle-click paste taken over; a field implementing
        // EditableText keeps its own middle-click handling.
        if (!field || !isQtEditor(widget) || !field.text->isEditable())
            return false;
        placeCaretForMiddleClick(widget, *click);
        paste(widget, Selection::primary);
        // Only the release is consumed; the press has already reached the editor, which for a line
        // edit placed the caret there.
        return true;
    }
    case QEvent::ContextMenu: {
        // The menu comes through the field's own handling (a panel may show another menu for the
        // Menu key over the field): the field asks for a custom menu, which is ours.
        QWidget* widget = fieldWidgetOf(watched);
        const Field field = fieldOf(widget);
        if (!field || !field.text->isEditable())
            return false;
        m_menuAt = static_cast<QContextMenuEvent*>(event)->globalPos();
        // The policy is switched and the signal connected only the first time, so each widget gets
        // one connection; later events find CustomContextMenu and skip this.
        if (widget->contextMenuPolicy() == Qt::DefaultContextMenu) {
            widget->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(widget, &QWidget::customContextMenuRequested, this, [this, widget] { showMenu(widget); });
        }
        // Returning false lets the event go on to the widget, which under its custom policy asks
        // for the menu that showMenu builds.
        return false;
    }
    default:
        return false;
    }
}

} // namespace App
