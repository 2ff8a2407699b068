#pragma once

#include <QString>

namespace App {

// One of the program's own text fields as its edit menu and a paste see it (FieldPastes). Qt's line
// and text editors take part as they are; a field of our own implements this to take part.
class EditableText {
public:
    virtual ~EditableText() = default;

    // Takes edits now.
    virtual bool isEditable() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool hasSelectedText() const = 0;
    // Something is selected that may be copied (never a concealed password's letters).
    virtual bool canCopy() const = 0;
    virtual bool isUndoAvailable() const = 0;
    virtual bool isRedoAvailable() const = 0;

    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void deleteSelection() = 0;
    virtual void selectAll() = 0;
    // Puts pasted text in place of the selection, or at the caret, as one step of undo.
    virtual void insertPasted(const QString& text) = 0;
};

} // namespace App
