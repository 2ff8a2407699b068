// Pastes into the program's own fields (Qt's line and text editors and the large-text editor) on the
// test session's X server, the text read by a fake reader that answers when the test says: every
// road of a paste asks for its selection and leaves the field as it was until the answer, which goes
// in place of the selection as one step of undo; an owner that never hands the text over leaves the
// field alone and a note says so; a field gone, hidden or closed to edits meanwhile takes nothing;
// the edit menu is ours, comes after the owner's own filters, and greys Paste out without text.
#include <App/FieldPastes.h>
#include <Platform/Fakes/FakeTextPasteReader.h>
#include <UI/LargeText/LargeTextEditor.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using App::FieldPastes;
using Platform::FakeTextPasteReader;
using Platform::PasteboardClip;
using Selection = Platform::TextPasteReader::Selection;

const QString kText = QStringLiteral("hello world");

// One kind of field: made with kText in it, "world" selected.
struct FieldKind {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    std::function<QString(QWidget*)> text;
    // Qt's own editors paste PRIMARY at a middle click, and can be made read-only.
    bool qtEditor = true;
};

template <typename Editor> QWidget* textEditor(QWidget* parent) {
    auto* edit = new Editor(parent);
    edit->setPlainText(kText);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    return edit;
}

template <typename Editor> QString textOf(QWidget* widget) {
    return static_cast<Editor*>(widget)->toPlainText();
}

const std::vector<FieldKind>& fieldKinds() {
    static const std::vector<FieldKind> kinds{
        {"lineEdit",
         [](QWidget* parent) -> QWidget* {
             auto* edit = new QLineEdit(kText, parent);
             edit->setSelection(6, 5);
             return edit;
         },
         [](QWidget* widget) {
             return static_cast<QLineEdit*>(widget)->text();
         }},
        {"plainTextEdit", textEditor<QPlainTextEdit>, textOf<QPlainTextEdit>},
        {"textEdit", textEditor<QTextEdit>, textOf<QTextEdit>},
        {"largeTextEditor",
         [](QWidget* parent) -> QWidget* {
             auto* edit = new LargeTextEditor(parent);
             edit->setText(kText);
             edit->setCursorPosition(6);
             edit->setCursorPosition(11, true);
             return edit;
         },
         [](QWidget* widget) { return static_cast<LargeTextEditor*>(widget)->text(); }, false},
    };
    return kinds;
}

// Closes one of Qt's editors to edits.
void makeReadOnly(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setReadOnly(true);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->setReadOnly(true);
    else
        static_cast<QTextEdit*>(field)->setReadOnly(true);
}

// Where a click lands in a field: on its first line, right of the text.
QPoint clickPoint(QWidget* field) {
    return QPoint(field->width() - 12, 12);
}

// The menu shown for the context menu event `reason` at the click point of `field`, if any.
QMenu* openMenu(QWidget* field, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    // Mouse events and menus of a scrolling editor go to its viewport.
    QWidget* target = field;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field); area && reason == QContextMenuEvent::Mouse)
        target = area->viewport();
    const QPoint at = target->mapFrom(field, clickPoint(field));
    QContextMenuEvent event(reason, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* entry(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// One road of a paste into a field.
struct Road {
    const char* name;
    Selection selection;
    std::function<void(QWidget* field)> take;
    // A middle click pastes where it clicks (after the text), the others in place of the selection.
    bool middleClick = false;
};

const std::vector<Road>& roads() {
    static const std::vector<Road> all{
        {"ctrlV", Selection::clipboard,
         [](QWidget* field) {
             QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
         }},
        {"shiftInsert", Selection::clipboard,
         [](QWidget* field) {
             QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
         }},
        {"ctrlShiftInsert", Selection::primary,
         [](QWidget* field) {
             QTest::keyClick(field, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"menuPaste", Selection::clipboard,
         [](QWidget* field) {
             QMenu* menu = openMenu(field);
             ASSERT_NE(menu, nullptr) << "no menu";
             QAction* paste = entry(*menu, QStringLiteral("&Paste"));
             ASSERT_NE(paste, nullptr);
             paste->trigger();
             menu->close();
         }},
        {"middleClick", Selection::primary,
         [](QWidget* field) { QTest::mouseClick(field, Qt::MiddleButton, {}, clickPoint(field)); }, true},
    };
    return all;
}

struct Case {
    FieldKind field;
    Road road;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.field.name << "/" << c.road.name;
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const FieldKind& field : fieldKinds()) {
        for (const Road& road : roads()) {
            // A middle click pastes only into Qt's own editors, which do it.
            if (!road.middleClick || field.qtEditor)
                all.push_back({field, road});
        }
    }
    return all;
}

class FieldPastesTest : public ::testing::Test {
protected:
    QWidget* show(const FieldKind& kind) {
        window = std::make_unique<QWidget>();
        window->resize(360, 160);
        auto* layout = new QVBoxLayout(window.get());
        QWidget* field = kind.make(window.get());
        layout->addWidget(field);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        field->setFocus();
        return field;
    }

    void TearDown() override {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QToolTip::hideText();
    }

    FakeTextPasteReader reader;
    FieldPastes pastes{reader};
    std::unique_ptr<QWidget> window;
};

class FieldPaste : public FieldPastesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(FieldPaste, TheTextGoesInOnceReadAsOneStepOfUndo) {
    const auto& [kind, road] = GetParam();
    QWidget* field = show(kind);
    road.take(field);
    EXPECT_EQ(reader.requested(), QList<Selection>{road.selection});
    // Nothing yet: the window goes on while the text is read.
    QTest::qWait(50);
    EXPECT_EQ(kind.text(field), kText);

    ASSERT_TRUE(reader.answer(FakeTextPasteReader::text(QStringLiteral("there"))));
    const QString expected =
        road.middleClick ? kText + QStringLiteral("there") : QStringLiteral("hello there");
    EXPECT_TRUE(QTest::qWaitFor([&] { return kind.text(field) == expected; }, 5000))
        << kind.text(field).toStdString();
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(kind.text(field), kText);
    EXPECT_EQ(reader.requested().size(), 1) << "read once";
}

TEST_P(FieldPaste, AnOwnerThatNeverHandsTheTextOverLeavesTheFieldAndANote) {
    const auto& [kind, road] = GetParam();
    QWidget* field = show(kind);
    PasteboardClip tooLarge;
    tooLarge.abandoned = PasteboardClip::Abandoned::tooLarge;
    tooLarge.abandonedBytes = 300 * 1024 * 1024;
    for (const auto& [clip, note] :
         {std::pair{FakeTextPasteReader::silentOwner(), FieldPastes::ownerSilentNote()},
          std::pair{tooLarge, FieldPastes::tooLargeNote()}}) {
        QToolTip::hideText();
        road.take(field);
        ASSERT_TRUE(reader.answer(clip));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == note; }, 5000))
            << "the note says: " << QToolTip::text().toStdString();
        EXPECT_EQ(kind.text(field), kText);
    }
}

INSTANTIATE_TEST_SUITE_P(FieldsAndRoads, FieldPaste, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.field.name) + "_" + info.param.road.name;
                         });

// The text arrives after the field went, was hidden with its window, or was closed to edits: it
// goes nowhere, and nothing is said.
TEST_F(FieldPastesTest, AFieldGoneOrClosedMeanwhileTakesNothing) {
    const struct {
        const char* name;
        std::function<void(QWidget* field, std::unique_ptr<QWidget>& window)> change;
        bool qtEditorsOnly = false;
    } changes[] = {
        {"deleted",
         [](QWidget* field, std::unique_ptr<QWidget>&) {
             delete field;
         }},
        {"windowClosed",
         [](QWidget*, std::unique_ptr<QWidget>& window) {
             window->hide();
         }},
        {"disabled",
         [](QWidget* field, std::unique_ptr<QWidget>&) {
             field->setEnabled(false);
         }},
        {"readOnly", [](QWidget* field, std::unique_ptr<QWidget>&) { makeReadOnly(field); }, true},
    };
    for (const FieldKind& kind : fieldKinds()) {
        for (const auto& change : changes) {
            if (change.qtEditorsOnly && !kind.qtEditor)
                continue;
            SCOPED_TRACE(std::string(kind.name) + " " + change.name);
            QPointer<QWidget> field = show(kind);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            change.change(field, window);
            ASSERT_TRUE(reader.answer(FakeTextPasteReader::text(QStringLiteral("there"))));
            QTest::qWait(50);
            if (field) {
                EXPECT_EQ(kind.text(field), kText);
            }
            EXPECT_FALSE(QToolTip::isVisible());
        }
    }
}

// A read-only field has Qt's own paste (none) and menu, which ask no clipboard.
TEST_F(FieldPastesTest, ReadOnlyFieldsAreLeftToQt) {
    for (const FieldKind& kind : fieldKinds()) {
        if (!kind.qtEditor)
            continue;
        SCOPED_TRACE(kind.name);
        QWidget* field = show(kind);
        makeReadOnly(field);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QMenu* menu = openMenu(field);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entry(*menu, QStringLiteral("&Paste")), nullptr);
        menu->close();
        EXPECT_EQ(kind.text(field), kText);
        EXPECT_TRUE(reader.requested().isEmpty());
    }
}

// The edit menu of every field: the plain text editor's entries, enabled by what the field holds;
// Paste greys out once the read finds no text, and stays while the owner has not answered.
TEST_F(FieldPastesTest, TheEditMenuIsEnabledByTheFieldAndPasteByTheRead) {
    const QStringList titles{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
    const auto enabled = [&](QMenu& menu) {
        QList<bool> states;
        for (const QString& title : titles) {
            QAction* action = entry(menu, title);
            states << (action && action->isEnabled());
        }
        return states;
    };
    for (const FieldKind& kind : fieldKinds()) {
        SCOPED_TRACE(kind.name);
        QWidget* field = show(kind);
        QMenu* menu = openMenu(field);
        ASSERT_NE(menu, nullptr);
        QStringList shown;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator())
                shown << action->text();
        }
        EXPECT_EQ(shown, titles);
        // "world" is selected; nothing was edited yet; the owner has not answered.
        EXPECT_EQ(enabled(*menu), (QList<bool>{false, false, true, true, true, true, true}));
        ASSERT_TRUE(reader.answer(FakeTextPasteReader::silentOwner()));
        QTest::qWait(50);
        EXPECT_TRUE(entry(*menu, QStringLiteral("&Paste"))->isEnabled());
        // Delete takes the selection as one step.
        entry(*menu, QStringLiteral("Delete"))->trigger();
        menu->close();
        EXPECT_EQ(kind.text(field), QStringLiteral("hello "));

        menu = openMenu(field);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(enabled(*menu), (QList<bool>{true, false, false, false, true, false, true}));
        // A clipboard without text greys Paste out.
        ASSERT_TRUE(reader.answer(PasteboardClip{}));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !entry(*menu, QStringLiteral("&Paste"))->isEnabled(); }, 5000));
        entry(*menu, QStringLiteral("&Undo"))->trigger();
        menu->close();
        EXPECT_EQ(kind.text(field), kText);
    }
}

// A password's letters are never cut or copied from the menu.
TEST_F(FieldPastesTest, APasswordIsNeitherCutNorCopied) {
    QWidget* field = show(fieldKinds().front());
    static_cast<QLineEdit*>(field)->setEchoMode(QLineEdit::Password);
    QMenu* menu = openMenu(field);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(entry(*menu, QStringLiteral("Cu&t"))->isEnabled());
    EXPECT_FALSE(entry(*menu, QStringLiteral("&Copy"))->isEnabled());
    EXPECT_TRUE(entry(*menu, QStringLiteral("Delete"))->isEnabled());
}

// A window that shows another menu for the Menu key over its field (the panel shows the selected
// item's) still does: the field's menu comes after the window's own filters.
TEST_F(FieldPastesTest, AWindowsOwnMenuKeyComesBeforeTheFieldsMenu) {
    struct MenuKeyFilter : QObject {
        int taken = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ContextMenu &&
                static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
                ++taken;
                return true;
            }
            return false;
        }
    } filter;
    QWidget* field = show(fieldKinds().front());
    field->installEventFilter(&filter);
    EXPECT_EQ(openMenu(field, QContextMenuEvent::Keyboard), nullptr);
    EXPECT_EQ(filter.taken, 1);
    EXPECT_TRUE(reader.requested().isEmpty());
    // The mouse still opens the field's menu.
    QMenu* menu = openMenu(field);
    EXPECT_NE(menu, nullptr);
}

} // namespace
