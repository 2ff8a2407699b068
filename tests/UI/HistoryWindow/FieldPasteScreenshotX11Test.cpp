// Screenshots, light and dark (and light in Polish), of what the history panel shows around a paste
// into its own fields: the note under the search field's and the item editor's caret when the
// clipboard's owner never handed the text over, and the edit menu of the search field. Taken from the
// test session's screen, where the note and the menu are windows of their own over the panel.
#include "HistoryFixture.h"
#include "Settle.h"

#include <App/AppearanceManager.h>
#include <App/FieldPastes.h>
#include <Platform/Fakes/FakeTextPasteReader.h>
#include <Platform/Fakes/FakeWorkspace.h>
#include <UI/HistoryWindow/HistoryView.h>
#include <UI/Preview/PreviewPane.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

namespace {

using App::FieldPastes;
using Platform::FakeTextPasteReader;

// The note's window, while it shows.
QWidget* shownNote() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// The screen's pixels over the panel and what stands over it, once they stop changing.
QImage screenOver(QWidget& panel, QWidget* over) {
    QRect area = panel.frameGeometry();
    if (over)
        area = area.united(over->frameGeometry());
    QImage last;
    QImage shot;
    Settle::waitUntil([&] {
        last = shot;
        shot = QGuiApplication::primaryScreen()
                   ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                   .toImage();
        return !shot.isNull() && shot == last;
    });
    return shot;
}

class FieldPasteScreenshots : public HistoryFixture {
protected:
    void save(const QImage& shot, const QString& name) {
        const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
        ASSERT_TRUE(QDir().mkpath(directory));
        const QString path = directory + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    }

    FakeTextPasteReader reader;
    FieldPastes pastes{reader};
};

TEST_F(FieldPasteScreenshots, TheNoteAndTheEditMenuOverThePanel) {
    addText(QStringLiteral("Meeting notes: ship the release on Friday, then write the changelog."));
    addText(QStringLiteral("ssh deploy@build.example.org"));
    RecordingPasting pasting;
    Platform::FakeWorkspace workspace;
    HistoryPanelController controller(panelServices(pasting, workspace));
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));

    const struct {
        const char* name;
        QPalette palette;
        bool polish;
    } looks[] = {
        {"light", App::AppearanceManager::lightPalette(), false},
        {"dark", App::AppearanceManager::darkPalette(), false},
        {"light-pl", App::AppearanceManager::lightPalette(), true},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        QApplication::setPalette(look.palette);
        if (look.polish)
            QCoreApplication::installTranslator(&polish);
        controller.show();
        QWidget* panel = controller.panel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        panel->raise();
        panel->activateWindow();
        ASSERT_TRUE(Settle::untilAtRest({panel}));
        HistoryView& view = *controller.view();
        const QString suffix = QStringLiteral("-") + QLatin1String(look.name);

        // The search field: nothing pasted, and the note says why.
        QLineEdit* search = view.searchField();
        search->setFocus();
        QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(reader.answer(FakeTextPasteReader::silentOwner()));
        ASSERT_TRUE(QTest::qWaitFor([] { return shownNote() != nullptr; }, 5000));
        EXPECT_EQ(QToolTip::text(), FieldPastes::ownerSilentNote());
        save(screenOver(*panel, shownNote()), QStringLiteral("field-paste-note-search") + suffix);
        QToolTip::hideText();

        // Its edit menu, Paste greyed out: the clipboard holds no text.
        const QPoint at = search->rect().center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, search->mapToGlobal(at));
        QApplication::sendEvent(search, &menuEvent);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(reader.answer(Platform::PasteboardClip{}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->actions().value(5)->isEnabled(); }, 5000));
        save(screenOver(*panel, menu), QStringLiteral("field-paste-menu-search") + suffix);
        menu->close();

        // The item editor on the newest item: the same note at its caret.
        PreviewPane* preview = view.previewPane();
        ASSERT_NE(preview, nullptr);
        preview->beginEditing();
        auto* editor = preview->findChild<QPlainTextEdit*>(QStringLiteral("draft"));
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        ASSERT_TRUE(Settle::untilAtRest({panel}));
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(reader.answer(FakeTextPasteReader::silentOwner()));
        ASSERT_TRUE(QTest::qWaitFor([] { return shownNote() != nullptr; }, 5000));
        save(screenOver(*panel, shownNote()), QStringLiteral("field-paste-note-editor") + suffix);
        QToolTip::hideText();
        QTest::keyClick(editor, Qt::Key_Escape);

        controller.hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
        if (look.polish)
            QCoreApplication::removeTranslator(&polish);
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

} // namespace
