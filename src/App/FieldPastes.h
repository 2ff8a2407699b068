#pragma once

#include <Platform/Pasteboard.h>
#include <Platform/TextPasteReader.h>

#include <QFuture>
#include <QObject>
#include <QPoint>

class QMenu;
class QWidget;

namespace App {

// Pastes into the program's own text fields: Qt's line and text editors that take edits, and the
// fields that implement EditableText. Qt's own paste reads the clipboard on the GUI thread and waits
// there, request after request, for an owner that may never answer (a program stopped or hung): the
// window froze for 15 s, and the plain text editor's paste crashed the program once its wait ended.
// Here every road of a paste reads the text through a TextPasteReader, off the GUI thread, and the
// window goes on answering:
//  - the paste keys (Ctrl+V, Shift+Insert; Ctrl+Shift+Insert takes the PRIMARY selection),
//  - a middle click into one of Qt's editors (PRIMARY, as Qt does),
//  - Paste in the field's context menu, which is ours: Qt's asks the clipboard whether it holds
//    text before it opens. Ours asks the reader as it opens; Paste greys out once the answer is that
//    there is no text.
// The text goes in once it arrives, in place of the selection then, unless the field has gone, is
// hidden or takes no edits any more. When the owner did not hand it over within the reader's bound,
// or the text was too large, the field stays as it was and a note at its caret says so.
// Installed for the whole program while it exists. GUI thread only.
class FieldPastes : public QObject {
    Q_OBJECT
public:
    explicit FieldPastes(Platform::TextPasteReader& reader, QObject* parent = nullptr);
    ~FieldPastes() override;
    FieldPastes(const FieldPastes&) = delete;
    FieldPastes& operator=(const FieldPastes&) = delete;

    // Whether `widget` is a field whose pastes go through here (whether or not it takes edits now).
    static bool isField(const QWidget* widget);

    // Pastes the text of `selection` into `field` once it is read.
    void paste(QWidget* field, Platform::TextPasteReader::Selection selection);
    // The edit menu of `field`, a child of it; nullptr when it takes no edits.
    QMenu* createMenu(QWidget* field);

    // What the note at the caret says when nothing was pasted.
    static QString ownerSilentNote();
    static QString tooLargeNote();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pasteWhenRead(QWidget* field, const QFuture<Platform::PasteboardClip>& read);
    void showMenu(QWidget* field);

    Platform::TextPasteReader& m_reader;
    // Where the context menu asked for last was asked for, on the screen.
    QPoint m_menuAt;
};

} // namespace App
