#pragma once

#include "ClipboardItem.h"

#include <QList>
#include <QStringList>
#include <QUuid>

// One change of the history file's rows, as data: what the store queues while the file refuses
// changes, and what a recovery file keeps of them across a quit (UnsavedChangesFile).
struct HistoryChange {
    enum class Kind : quint8 { insert, update, remove };

    Kind kind = Kind::insert;
    // insert, update: the whole row as it is to be.
    ClipboardItemRecord record;
    // remove: the rows, and the picture files that go once the rows are gone.
    QList<QUuid> ids;
    QStringList files;
    // For a change that may have reached the file before (one brought back from a recovery file,
    // the whole list given to a file that replaced ours): an insert of a row already there, or an
    // update of a row that is gone, changes nothing instead of failing.
    bool lenient = false;

    bool operator==(const HistoryChange&) const = default;

    static HistoryChange inserting(ClipboardItemRecord record) { return of(Kind::insert, std::move(record)); }
    static HistoryChange updating(ClipboardItemRecord record) { return of(Kind::update, std::move(record)); }
    static HistoryChange removing(QList<QUuid> ids, QStringList files) {
        HistoryChange change = of(Kind::remove, {});
        change.ids = std::move(ids);
        change.files = std::move(files);
        return change;
    }

private:
    static HistoryChange of(Kind kind, ClipboardItemRecord record) {
        HistoryChange change;
        change.kind = kind;
        change.record = std::move(record);
        return change;
    }
};
