// The snippet editor's save rules on the real history store: what each action writes into which
// snippet, and what the editor shows afterwards.
#include "SettingsFixture.h"

#include <UI/Settings/SnippetsSettingsTab.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <functional>

using UI::SettingsTab;
using UI::SnippetsSettingsTab;

namespace {

// A fixture that drives the snippets page only through real mouse and key events, and renders both
// the store and the editor as plain strings that a test case can compare in one line.
class SnippetEditor : public SettingsFixture {
public:
    SnippetsSettingsTab& editor() { return page<SnippetsSettingsTab>(); }
    QLineEdit* title() { return find<QLineEdit>(QStringLiteral("snippetTitle")); }
    QPlainTextEdit* content() { return find<QPlainTextEdit>(QStringLiteral("snippetContent")); }
    QListWidget* list() { return find<QListWidget>(QStringLiteral("snippetList")); }

    // Clicks the first row whose text equals the title exactly. ADD_FAILURE does not stop the
    // test, so a missing row marks the case failed and the steps after it still run.
    void clickRow(const QString& snippetTitle) {
        for (int row = 0; row < list()->count(); ++row) {
            QListWidgetItem* item = list()->item(row);
            if (item->text() != snippetTitle)
                continue;
            // The click goes to the viewport at the centre of the item's visual rect, because a
            // QListWidget takes its item mouse events through its viewport, the same path a user's
            // click takes.
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
            return;
        }
        ADD_FAILURE() << "no row " << snippetTitle.toStdString();
    }

    // Selecting everything before typing makes keyClicks replace the title rather than append to
    // it. A title of "Alpha" typed over with "Alpha, edited" becomes "Alpha, edited", not
    // "AlphaAlpha, edited".
    void typeTitle(const QString& text) {
        title()->setFocus();
        title()->selectAll();
        QTest::keyClicks(title(), text);
    }

    // Same replace-by-typing step as typeTitle, for the body. selectAll on a QPlainTextEdit
    // selects the whole document, newlines included.
    void typeContent(const QString& text) {
        content()->setFocus();
        content()->selectAll();
        QTest::keyClicks(content(), text);
    }

    // Every snippet as "title|text", newest first.
    QStringList stored() const {
        QStringList snippets;
        for (const ClipboardItemPtr& snippet : store->snippets())
            snippets << snippet->snippetTitle().value_or("<none>") + u'|' +
                            snippet->plainText().value_or("<none>");
        return snippets;
    }

    // What the editor shows: "title|text", or "<empty>" for its empty state.
    QString shown() {
        // QWidget::isVisible is false whenever an ancestor is hidden, so a hidden "editor"
        // container (or a hidden window) reads as the empty state.
        if (!find<QWidget>(QStringLiteral("editor"))->isVisible())
            return QStringLiteral("<empty>");
        return title()->text() + u'|' + content()->toPlainText();
    }

    // Ctrl+S is sent to the window, not to a field, so the save shortcut has to work from window
    // level whichever child has focus.
    void pressSave() { QTest::keyClick(controller->window(), Qt::Key_S, Qt::ControlModifier); }

    bool visible(const char* name) { return find<QWidget>(QString::fromLatin1(name))->isVisible(); }
};

// Another program holds the history's write lock while it lives: every write of the store waits.
class WriteLock {
public:
    // Opens a private connection to the history file and starts an IMMEDIATE transaction, which
    // makes SQLite take the write lock at once. Other connections can still read, but their writes
    // wait until the ROLLBACK in the destructor. Neither open nor exec is checked.
    explicit WriteLock(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    // The inner block lets the QSqlDatabase handle go out of scope before removeDatabase; Qt warns
    // about a connection still in use if a handle outlives its removal.
    ~WriteLock() {
        {
            QSqlDatabase db = QSqlDatabase::database(kName);
            // ROLLBACK releases the lock without writing anything, since the transaction made no
            // changes.
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

private:
    // Constructor and destructor find the same connection by this name, so only one WriteLock can
    // be alive at a time.
    static constexpr const char* kName = "snippet-editor-lock";
};

// Runs `sql` (bound to `value`) on the history file through a connection of its own, as another
// program would; `read` then takes the first row's first column.
bool inFile(const QString& path, const QString& sql, const QString& value, QString* read = nullptr) {
    // Uses the same scoping as WriteLock so the named connection can be removed cleanly. The
    // result is false only when the file does not open or the statement fails. A DELETE that
    // matches no row still returns true.
    const QString name = QStringLiteral("snippet-editor-other-program");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(value);
            done = query.exec();
            // read is filled only after a successful exec, with "<no row>" when the query yields
            // nothing. On failure the caller's string stays as it was.
            if (done && read)
                *read = query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// The text of the snippet titled `title` in the history file, or "<no row>"; "<unreadable>" when
// the file could not be read.
QString textInFile(const QString& path, const QString& title) {
    // Three outcomes stay apart here: the stored text, "<no row>" when no snippet has that title,
    // and "<unreadable>" when the query itself failed.
    QString text;
    if (!inFile(path, QStringLiteral("SELECT plainText FROM ClipboardItem WHERE snippetTitle = ?"), title,
                &text))
        return QStringLiteral("<unreadable>");
    return text;
}

bool deleteInFile(const QString& path, const QString& title) {
    // Removes the row behind the store's back, as another program would, so the store still
    // believes the snippet exists.
    return inFile(path, QStringLiteral("DELETE FROM ClipboardItem WHERE snippetTitle = ?"), title);
}

// Each case starts from the same state: Alpha added, then Beta. Because the store lists newest
// first, Beta is first in the list and Alpha is last.
TEST_F(SnippetEditor, SaveRules) {
    struct Case {
        const char* name;
        std::function<void(SnippetEditor&)> act;
        QStringList stored;
        QString shown;
        // How many stored snippets the case changes in place.
        int writes;
    };
    const Case cases[] = {
        {"add while dirty keeps the edits in the snippet being edited",
         [](SnippetEditor& t) {
             t.clickRow("Alpha");
             t.typeTitle("Alpha, edited");
             // Clicking add while Alpha is dirty saves Alpha first: one in-place write. The saved
             // snippet keeps its place in the order, and the new empty snippet appears newest.
             t.find(QStringLiteral("addSnippet"))->click();
         },
         {"New Snippet|", "Beta|b", "Alpha, edited|a"},
         "New Snippet|",
         1},
        {"leaving a snippet saves it and shows the next unchanged",
         [](SnippetEditor& t) {
             t.clickRow("Alpha");
             t.typeContent("a, edited");
             // Selecting another row is what saves the pending body edit. Beta is then shown as
             // stored.
             t.clickRow("Beta");
         },
         {"Beta|b", "Alpha|a, edited"},
         "Beta|b",
         1},
        {"leaving a snippet without edits writes nothing",
         [](SnippetEditor& t) {
             t.clickRow("Alpha");
             // No edits means no write at all, not even an unchanged one.
             t.clickRow("Beta");
         },
         {"Beta|b", "Alpha|a"},
         "Beta|b",
         0},
        {"a blank title is saved neither by Ctrl+S nor by leaving",
         [](SnippetEditor& t) {
             t.clickRow("Alpha");
             // A title of only spaces and a tab counts as blank. The edit is still marked unsaved,
             // but Save is disabled, and the later Ctrl+S and leaving the snippet both store
             // nothing.
             t.typeTitle(" \t ");
             EXPECT_FALSE(t.find(QStringLiteral("saveSnippet"))->isEnabled());
             EXPECT_TRUE(t.find<QWidget>(QStringLiteral("unsavedChanges"))->isVisible());
             t.pressSave();
             t.clickRow("Beta");
         },
         {"Beta|b", "Alpha|a"},
         "Beta|b",
         0},
        {"deleting the selected snippet empties the editor",
         [](SnippetEditor& t) {
             t.clickRow("Alpha");
             t.typeTitle("Alpha, edited");
             // Deleting while dirty drops the edits together with the snippet. The editor is left
             // with no selection, no current row and a disabled delete button.
             t.find(QStringLiteral("deleteSnippet"))->click();
             EXPECT_FALSE(t.editor().selectedId());
             EXPECT_FALSE(t.find(QStringLiteral("deleteSnippet"))->isEnabled());
             EXPECT_EQ(t.list()->currentItem(), nullptr);
         },
         {"Beta|b"},
         "<empty>",
         0},
        {"a snippet deleted elsewhere is never written again",
         [](SnippetEditor& t) {
             t.clickRow("Alpha");
             t.typeTitle("Alpha, edited");
             // last() is Alpha because Alpha was added first and the list runs newest first.
             // Deleting it through the store must empty the editor right away, and the save()
             // after it must not write the draft back.
             const ClipboardItemPtr alpha = t.store->snippets().last();
             t.store->deleteItem(alpha);
             EXPECT_EQ(t.shown(), "<empty>");
             t.editor().save();
             t.clickRow("Beta");
         },
         {"Beta|b"},
         "Beta|b",
         0},
        {"Ctrl+S on a clean snippet does nothing",
         [](SnippetEditor& t) {
             t.clickRow("Beta");
             t.pressSave();
             // A clean save must not even flash the saved confirmation.
             EXPECT_FALSE(t.editor().showsSavedConfirmation());
         },
         {"Beta|b", "Alpha|a"},
         "Beta|b",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the controller gives each case a freshly built page, so no selection or draft
        // carries over from the case before.
        controller.reset();
        store->clearAll(false, true);
        store->addSnippet(QStringLiteral("Alpha"), QStringLiteral("a"));
        store->addSnippet(QStringLiteral("Beta"), QStringLiteral("b"));
        open(SettingsTab::Snippets);
        // The spy starts after the page opens, so any write made while the page is set up is not
        // counted against the case.
        QSignalSpy writes(store.get(), &HistoryStore::itemChanged);
        c.act(*this);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(writes.count(), c.writes);
    }
}

// The timing is run on the fixture's scheduler. The pulse ends exactly 150 ms after the save (149
// ms still pulsing, 150 ms not). The confirmation ends at 150 + 1450 = 1600 ms (1599 ms still
// shown). The drawn scale is polled with qWaitFor because it is checked separately from the pulse
// flag.
TEST_F(SnippetEditor, SaveEnlargesTheButtonForAMomentAndConfirmsForLonger) {
    store->addSnippet(QStringLiteral("Signature"), QStringLiteral("Anna"));
    open(SettingsTab::Snippets);
    EXPECT_EQ(shown(), "Signature|Anna") << "the page opens on the newest snippet";
    auto* save = find<UI::ProminentButton>(QStringLiteral("saveSnippet"));
    EXPECT_FALSE(save->isEnabled()) << "nothing to save";

    typeContent("Anna Kowalska");
    EXPECT_TRUE(find<QWidget>(QStringLiteral("unsavedBadge"))->isVisible());
    EXPECT_TRUE(save->isEnabled());
    pressSave();
    EXPECT_EQ(stored(), QStringList{"Signature|Anna Kowalska"});
    EXPECT_TRUE(editor().isSavePulsing());
    EXPECT_TRUE(editor().showsSavedConfirmation());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("savedConfirmation"))->isVisible());
    EXPECT_FALSE(find<QWidget>(QStringLiteral("unsavedBadge"))->isVisible());
    EXPECT_FALSE(save->isEnabled()) << "saved: clean again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return save->scale() > 1.05; }, 1000)) << "drawn enlarged";

    // Still pulsing at 149 ms proves the pulse does not end early; the single extra millisecond
    // then pins its end to 150 ms.
    scheduler.advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(editor().isSavePulsing());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(editor().isSavePulsing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return save->scale() == 1.0; }, 1000));
    EXPECT_TRUE(editor().showsSavedConfirmation());
    scheduler.advance(std::chrono::milliseconds(1449));
    EXPECT_TRUE(editor().showsSavedConfirmation());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(editor().showsSavedConfirmation());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !find<QWidget>(QStringLiteral("savedConfirmation"))->isVisible(); }, 1000))
        << "faded out";
}

// A save made while another program holds the history's write lock is taken into the history: the
// editor confirms it, says no failure, and leaving the snippet and coming back shows the saved text.
// The file gets the text once the lock is released, and the store no longer reports a problem.
TEST_F(SnippetEditor, ASaveWhileTheHistoryIsLockedIsKeptAndWrittenOnceReleased) {
    struct Case {
        const char* name;
        // A long text is written by the store's writer thread.
        QString content;
    };
    // The history file the store uses. The lock and the direct file reads below open it by this
    // path.
    const QString path = dir.filePath(QStringLiteral("data/history.sqlite"));
    for (const Case& c : {Case{"short text", QStringLiteral("a, edited")},
                          Case{"long text", QStringLiteral("a line of a long snippet\n")
                                                .repeated(HistoryStore::kBackgroundWriteSize / 25 + 1)}}) {
        SCOPED_TRACE(c.name);
        controller.reset();
        for (const ClipboardItemPtr& snippet : store->snippets())
            store->deleteItem(snippet);
        // Waits until the deletions reach the file, so the previous case's pending writes cannot
        // race with this case's new snippets.
        store->waitForWrites();
        store->addSnippet(QStringLiteral("Alpha"), QStringLiteral("a"));
        store->addSnippet(QStringLiteral("Beta"), QStringLiteral("b"));
        open(SettingsTab::Snippets);
        clickRow("Alpha");
        content()->setPlainText(c.content);
        const QString draft = "Alpha|" + c.content;
        {
            // The lock lives until the closing brace. Every check inside the block therefore runs
            // while another connection holds the write lock.
            WriteLock lock(path);
            pressSave();
            ASSERT_TRUE(QTest::qWaitFor([&] { return store->storageProblem().has_value(); }, 10000))
                << "the store says why the history waits";
            EXPECT_EQ(store->storageProblem()->cause, StorageProblem::Cause::locked);
            EXPECT_FALSE(editor().showsSaveFailure());
            EXPECT_FALSE(visible("saveFailed"));
            EXPECT_TRUE(editor().showsSavedConfirmation());
            EXPECT_FALSE(editor().isDirty());
            EXPECT_FALSE(visible("unsavedBadge"));
            EXPECT_EQ(shown(), draft);
            EXPECT_EQ(stored(), (QStringList{"Beta|b", draft}));
            // The store already reports the saved text, but the file still holds the old "a".
            EXPECT_EQ(textInFile(path, "Alpha"), "a") << "not in the file while the lock is held";

            // Leaving and coming back must not reload the stale file value "a" or mark the snippet
            // dirty again.
            clickRow("Beta");
            EXPECT_EQ(shown(), "Beta|b") << "nothing holds the editor on the saved snippet";
            clickRow("Alpha");
            EXPECT_EQ(shown(), draft) << "the history keeps the saved text";
            EXPECT_FALSE(editor().isDirty());
            EXPECT_FALSE(visible("saveFailed"));
        }
        // Once the lock is released, the held write must land in the file. The 30 s bound leaves
        // room for the writer thread to retry.
        EXPECT_TRUE(QTest::qWaitFor([&] { return textInFile(path, "Alpha") == c.content; }, 30000))
            << "written once the lock is released";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !store->storageProblem(); }, 10000));
        EXPECT_EQ(stored(), (QStringList{"Beta|b", draft}));
        EXPECT_EQ(shown(), draft);
        EXPECT_FALSE(visible("saveFailed"));
    }
}

// A save the file refuses for good (another program deleted the snippet's row meanwhile), by Save
// or by leaving the snippet, written at once or by the writer thread: the failure is said under
// the editor, which shows what the file holds (no such snippet), and the row is not made again.
// Showing another snippet, or a new one, clears the failure.
TEST_F(SnippetEditor, ASaveRefusedForGoodIsSaid) {
    struct Case {
        const char* name;
        // A long text is written by the store's writer thread and refused a moment later.
        QString content;
        // Performs the save, either by Ctrl+S or by leaving Alpha for Beta.
        std::function<void(SnippetEditor&)> act;
        // What then moves the editor on, and what it shows.
        std::function<void(SnippetEditor&)> moveOn;
        QString shownAfter;
    };
    const QString longText =
        QStringLiteral("a line of a long snippet\n").repeated(HistoryStore::kBackgroundWriteSize / 25 + 1);
    const auto save = [](SnippetEditor& t) {
        t.pressSave();
    };
    const auto leave = [](SnippetEditor& t) {
        t.clickRow("Beta");
    };
    const auto add = [](SnippetEditor& t) {
        t.find(QStringLiteral("addSnippet"))->click();
    };
    const QString path = dir.filePath(QStringLiteral("data/history.sqlite"));
    // The four cases cover both ways of saving with both lengths of text, and both ways of moving
    // on: to Beta or to a new snippet.
    for (const Case& c :
         {Case{"Save, short text", QStringLiteral("a, edited"), save, leave, "Beta|b"},
          Case{"Save, long text", longText, save, add, "New Snippet|"},
          Case{"leaving, short text", QStringLiteral("a, edited"), leave, add, "New Snippet|"},
          Case{"leaving, long text", longText, leave, leave, "Beta|b"}}) {
        SCOPED_TRACE(c.name);
        controller.reset();
        for (const ClipboardItemPtr& snippet : store->snippets())
            store->deleteItem(snippet);
        store->waitForWrites();
        store->addSnippet(QStringLiteral("Alpha"), QStringLiteral("a"));
        store->addSnippet(QStringLiteral("Beta"), QStringLiteral("b"));
        open(SettingsTab::Snippets);
        clickRow("Alpha");
        content()->setPlainText(c.content);
        // The row disappears after Alpha has been loaded and edited, so the save that follows
        // targets a row the file no longer has.
        ASSERT_TRUE(deleteInFile(path, "Alpha"));

        c.act(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor().showsSaveFailure(); }, 10000));
        // Waits for every pending write, so no write still queued could create the deleted row
        // again before the file is checked.
        store->waitForWrites();
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == QStringList{"Beta|b"}; }, 10000))
            << "the list shows what the file holds";
        EXPECT_TRUE(visible("saveFailed"));
        EXPECT_FALSE(editor().showsSavedConfirmation());
        // The editor drops the draft and shows the empty state, matching the file, which has no
        // Alpha.
        EXPECT_EQ(shown(), "<empty>");
        EXPECT_EQ(textInFile(path, "Alpha"), "<no row>");
        // A refused save must not show up as a storage problem, unlike the locked case, which
        // reports cause locked until the write succeeds.
        EXPECT_FALSE(store->storageProblem()) << "no passing trouble of the storage";

        c.moveOn(*this);
        EXPECT_EQ(shown(), c.shownAfter);
        EXPECT_FALSE(editor().showsSaveFailure());
        EXPECT_FALSE(visible("saveFailed"));
    }
}

// Closing the window saves nothing; opened again, the editor still holds the draft and marks it
// unsaved, whichever way the window was closed.
TEST_F(SnippetEditor, AReopenedWindowShowsItsDraftAsUnsaved) {
    // The three ways of closing: Escape in the title field, Ctrl+W in the body, and QWidget::close
    // on the window.
    const std::pair<const char*, std::function<void(SnippetEditor&)>> closings[] = {
        {"Escape",
         [](SnippetEditor& t) {
             QTest::keyClick(t.title(), Qt::Key_Escape);
         }},
        {"Ctrl+W",
         [](SnippetEditor& t) {
             QTest::keyClick(t.content(), Qt::Key_W, Qt::ControlModifier);
         }},
        {"close",
         [](SnippetEditor& t) {
             t.controller->window()->close();
         }},
    };
    for (const auto& [name, close] : closings) {
        SCOPED_TRACE(name);
        // reset runs only before the case. Between closing and showing again, the same page object
        // is kept, so its draft survives.
        controller.reset();
        for (const ClipboardItemPtr& snippet : store->snippets())
            store->deleteItem(snippet);
        store->addSnippet(QStringLiteral("Signature"), QStringLiteral("Anna"));
        open(SettingsTab::Snippets);
        typeTitle("Signature, edited");
        typeContent("Anna Kowalska");
        close(*this);
        // Stops here if the window did not hide, since the reopening steps below would otherwise
        // test nothing.
        ASSERT_FALSE(controller->window()->isVisible());
        EXPECT_EQ(stored(), QStringList{"Signature|Anna"}) << "closing saves nothing";

        controller->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        finishMotion();
        EXPECT_EQ(shown(), "Signature, edited|Anna Kowalska");
        EXPECT_TRUE(editor().isDirty());
        EXPECT_TRUE(visible("unsavedBadge"));
        EXPECT_TRUE(visible("unsavedChanges"));
        EXPECT_TRUE(find(QStringLiteral("saveSnippet"))->isEnabled());
        // The save writes both the edited title and the edited body, showing that the draft kept
        // after closing is what gets saved.
        pressSave();
        EXPECT_EQ(stored(), QStringList{"Signature, edited|Anna Kowalska"});
    }
}

// With no snippets, the list is hidden and the editor shows its empty state. Adding stores "New
// Snippet" with empty text at once, without a separate save, shows the list and gives the title
// field focus.
TEST_F(SnippetEditor, AnEmptyStoreShowsTheEmptyStatesAndAddingStartsANewSnippet) {
    open(SettingsTab::Snippets);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_EQ(shown(), "<empty>");
    EXPECT_FALSE(find(QStringLiteral("deleteSnippet"))->isEnabled());
    find(QStringLiteral("addSnippet"))->click();
    EXPECT_EQ(stored(), QStringList{"New Snippet|"});
    EXPECT_EQ(shown(), "New Snippet|");
    EXPECT_TRUE(list()->isVisible());
    EXPECT_TRUE(title()->hasFocus()) << "ready to name it";
}

} // namespace
