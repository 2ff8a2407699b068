// The panel's view and controller offscreen: keyboard map, clicks, bar, empty state, footer,
// hand-off order, and screenshots of a realistic history.
#include "HistoryFixture.h"
#include "LiveRestyle.h"
#include "Settle.h"

#include <Analysis/TextTransform.h>
#include <App/AppearanceManager.h>
#include <Platform/Fakes/FakeAppearanceProvider.h>
#include <Platform/Fakes/FakeWorkspace.h>
#include <UI/Design/AppIconCache.h>
#include <UI/Design/Motion.h>
#include <UI/Design/QSKeyCap.h>
#include <UI/Design/Transition.h>
#include <UI/HistoryWindow/HistoryContextMenu.h>
#include <UI/HistoryWindow/HistoryPanelController.h>
#include <UI/HistoryWindow/HistoryView.h>
#include <UI/HistoryWindow/ItemRowDelegate.h>
#include <UI/HistoryWindow/PanelPlacement.h>
#include <UI/Preview/PreviewPane.h>
#include <UI/Preview/QuickLookView.h>
#include <UI/Preview/VeskPromoOverlay.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>
#include <cmath>

namespace {

// Records every callback the view makes as one string, in call order, so a test can compare the
// whole sequence. select carries the item's text and the plain flag as 0 or 1; text carries the
// pasted string; all and queue carry the items' texts, joined by commas in the order received.
struct Picks {
    QStringList log;
    HistoryViewCallbacks callbacks() {
        HistoryViewCallbacks c;
        // An item without plain text logs as an empty text rather than failing, so a picture pick
        // still leaves a select entry.
        c.onSelect = [this](const ClipboardItemPtr& item, bool plain) {
            log << QStringLiteral("select:%1:%2").arg(item->plainText().value_or(QString())).arg(plain);
        };
        c.onPasteText = [this](const QString& text) {
            log << QStringLiteral("text:") + text;
        };
        c.onDismiss = [this] {
            log << QStringLiteral("dismiss");
        };
        c.onPasteAll = [this](const QList<ClipboardItemPtr>& items) {
            QStringList t;
            for (const auto& i : items)
                t << i->plainText().value_or(QString());
            log << QStringLiteral("all:") + t.join(QLatin1Char(','));
        };
        c.onStartQueue = [this](const QList<ClipboardItemPtr>& items) {
            QStringList t;
            for (const auto& i : items)
                t << i->plainText().value_or(QString());
            log << QStringLiteral("queue:") + t.join(QLatin1Char(','));
        };
        return c;
    }
};

class HistoryViewTest : public HistoryFixture {
protected:
    // Fills in the image store and, unless the test gave one, an icon lookup that always returns
    // an empty icon. It then shows the view and calls prepareForShow, the same call that a later
    // test repeats to pick up a changed shortcut.
    std::unique_ptr<HistoryView> makeView(HistoryViewServices services = {}) {
        services.images = images.get();
        if (!services.appIcon)
            services.appIcon = [](const QString&) {
                return QIcon();
            };
        auto view = std::make_unique<HistoryView>(*store, picks.callbacks(), std::move(services));
        view->show();
        view->prepareForShow();
        return view;
    }
    // Keys go straight to the search field rather than to the focused widget, so each press is
    // handled by the field's key handling whatever holds the focus.
    static void press(HistoryView& view, Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                      const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(view.searchField(), &event);
    }
    // Every view made by makeView logs into this one list, which the tests read and clear.
    Picks picks;
};

// Rows are listed newest first, so three is selected at the start. Return picks it, and
// Ctrl+Return picks it as plain text, the :1. Down and then Return pick two. Ctrl+3 picks the
// third row, one, while Ctrl+4 and Ctrl+0 log nothing with only three rows.
TEST_F(HistoryViewTest, KeyboardMap) {
    addText(QStringLiteral("one"));
    addText(QStringLiteral("two"));
    addText(QStringLiteral("three"));
    auto view = makeView();

    EXPECT_EQ(view->previewPane()->shownText(), QStringLiteral("three"));
    press(*view, Qt::Key_Return);
    press(*view, Qt::Key_Return, Qt::ControlModifier);
    press(*view, Qt::Key_Down);
    EXPECT_EQ(view->previewPane()->shownText(), QStringLiteral("two")) << "a fresh pane for the new preview";
    press(*view, Qt::Key_Return);
    press(*view, Qt::Key_3, Qt::ControlModifier, QStringLiteral("3"));
    press(*view, Qt::Key_4, Qt::ControlModifier, QStringLiteral("4"));
    press(*view, Qt::Key_0, Qt::ControlModifier, QStringLiteral("0"));
    EXPECT_EQ(picks.log, (QStringList{"select:three:0", "select:three:1", "select:two:0", "select:one:0"}));
    picks.log.clear();

    // Space opens and closes Quick Look; Escape closes one layer per press.
    press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
    ASSERT_TRUE(view->isQuickLookShown());
    press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
    ASSERT_FALSE(view->isQuickLookShown());
    press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
    ASSERT_TRUE(view->isQuickLookShown());
    EXPECT_EQ(view->quickLook()->item()->plainText(), QStringLiteral("two"));
    press(*view, Qt::Key_Down);
    EXPECT_EQ(view->quickLook()->item()->plainText(), QStringLiteral("one"))
        << "Quick Look follows the moves";
    // Three layers are stacked here: the card, Quick Look and a multi-selection. The presses below
    // take them off in that order, and only the fourth press reaches onDismiss.
    view->showVeskPromo();
    view->model().toggleMulti(view->model().visibleItems()[0]->id());
    press(*view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVeskPromoShown());
    EXPECT_TRUE(view->isQuickLookShown());
    press(*view, Qt::Key_Escape);
    EXPECT_FALSE(view->isQuickLookShown());
    EXPECT_FALSE(view->model().multiSelected().isEmpty());
    press(*view, Qt::Key_Escape);
    EXPECT_TRUE(view->model().multiSelected().isEmpty());
    EXPECT_TRUE(picks.log.isEmpty());
    press(*view, Qt::Key_Escape);
    EXPECT_EQ(picks.log, QStringList{"dismiss"});

    // While a query is typed, Space is part of it.
    QTest::keyClicks(view->searchField(), QStringLiteral("t w"));
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("t w"));
    EXPECT_FALSE(view->isQuickLookShown());
}

// The pane's own state (editing, the Markdown mode) starts afresh with every newly previewed item;
// Escape in the editor leaves the editor, not the panel.
TEST_F(HistoryViewTest, ANewlyPreviewedItemGetsAFreshPane) {
    // Both items are Markdown. The test turns the pane's Markdown preview off and starts editing,
    // which gives the pane state that a fresh pane would not have.
    addText(QStringLiteral("# First\n\n- a\n- b"));
    addText(QStringLiteral("# Second\n\n- c\n- d"));
    auto view = makeView();
    PreviewPane* pane = view->previewPane();
    pane->setShowMarkdownPreview(false);
    pane->beginEditing();
    ASSERT_TRUE(pane->isEditing());
    // The editor is found by its object name. Escape sent to it must end editing without reaching
    // the panel's own Escape, which would log dismiss.
    auto* draft = pane->findChild<QPlainTextEdit*>(QStringLiteral("draft"));
    ASSERT_NE(draft, nullptr);
    QTest::keyClick(draft, Qt::Key_Escape);
    EXPECT_FALSE(pane->isEditing());
    EXPECT_TRUE(picks.log.isEmpty()) << "the panel stays";
    EXPECT_EQ(view->window()->focusWidget(), view->searchField()) << "the panel's keys work again";

    // With the keys back in the search field, Escape still leaves the editor before the panel.
    pane->beginEditing();
    // Focus goes back to the search field while the editor is still open, so this Escape passes
    // through the panel's key handling, which must close the editor before anything else.
    view->searchField()->setFocus();
    press(*view, Qt::Key_Escape);
    EXPECT_FALSE(pane->isEditing());
    EXPECT_TRUE(picks.log.isEmpty());

    pane->beginEditing();
    // The QPointer goes null once the pane is deleted, which shows that moving to another item
    // builds a new pane rather than reusing the old one. The new pane starts with editing off and
    // the Markdown preview on, undoing the earlier changes.
    const QPointer<PreviewPane> first(pane);
    press(*view, Qt::Key_Down);
    EXPECT_TRUE(first.isNull()) << "the previous item's pane is gone";
    EXPECT_FALSE(view->previewPane()->isEditing());
    EXPECT_TRUE(view->previewPane()->showsMarkdownPreview());
    // Moving back to the first item also gives it a fresh pane; the earlier editing and mode are
    // not restored.
    press(*view, Qt::Key_Up);
    EXPECT_FALSE(view->previewPane()->isEditing());
    EXPECT_TRUE(view->previewPane()->showsMarkdownPreview());
}

// The preview and Quick Look follow changes of the item they show; the pin alone changes nothing.
TEST_F(HistoryViewTest, PreviewAndQuickLookFollowTheirItem) {
    // The snippets filter and commitSelection make the snippet the previewed item. Its shown text
    // is the title, a newline, then the body.
    const ClipboardItemPtr snippet = store->addSnippet(QStringLiteral("Greeting"), QStringLiteral("Hello"));
    auto view = makeView();
    view->model().chooseFilter(ItemFilter::snippets);
    view->model().commitSelection(snippet->id(), false);
    PreviewPane* pane = view->previewPane();
    EXPECT_EQ(pane->shownText(), QStringLiteral("Greeting\nHello"));
    press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
    ASSERT_TRUE(view->isQuickLookShown());

    // The content widget is kept to show that pinning leaves the pane's widgets untouched.
    // Updating the snippet keeps the same pane but refreshes its text and the title Quick Look
    // shows.
    QWidget* content = pane->content();
    store->togglePin(snippet);
    EXPECT_EQ(pane->content(), content) << "nothing shown changed";
    store->updateSnippet(snippet, QStringLiteral("Farewell"), QStringLiteral("Goodbye"));
    EXPECT_EQ(view->previewPane(), pane) << "the same item keeps its pane";
    EXPECT_EQ(pane->shownText(), QStringLiteral("Farewell\nGoodbye"));
    EXPECT_EQ(view->quickLook()->title(), QStringLiteral("Farewell"));
}

// alpha is pinned, so the list reads alpha, gamma, beta: pinned items first, the rest newest
// first.
TEST_F(HistoryViewTest, ReturnWithMultiSelectionPastesAllInListOrder) {
    const auto a = addText(QStringLiteral("alpha"));
    const auto b = addText(QStringLiteral("beta"));
    const auto c = addText(QStringLiteral("gamma"));
    store->togglePin(a);
    auto view = makeView();
    // Where the rows stand in the panel: the bar that comes with the first pick leaves them there.
    const auto rowsAt = [&] {
        QList<QRect> rows;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (int row = 0; row < view->model().rowCount(); ++row) {
            const QRect rect = view->listView()->visualRect(view->model().index(row, 0));
            rows << QRect(view->listView()->viewport()->mapTo(view.get(), rect.topLeft()), rect.size());
        }
        return rows;
    };
    const QList<QRect> rowsBefore = rowsAt();
    // Picked out of order; the list order (pinned first) holds.
    view->clickRow(c, true);
    view->clickRow(a, true);
    ASSERT_TRUE(view->multiPasteBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->height(), HistoryView::kHeight) << "the bar takes its room from the list";
    EXPECT_EQ(rowsAt(), rowsBefore) << "the rows stay where they were";
    EXPECT_EQ(view->multiCountLabel()->text(), QStringLiteral("2 selected"));
    // A plain click while a multi-selection exists toggles instead of pasting.
    view->clickRow(b, false);
    view->clickRow(b, false);
    // With picks present, Ctrl+Return pastes all of them rather than the selected row as plain
    // text; the first log entry shows this.
    press(*view, Qt::Key_Return, Qt::ControlModifier);
    view->multiPasteBar()->findChild<QPushButton*>(QStringLiteral("pasteQueue"))->click();
    EXPECT_EQ(picks.log, (QStringList{"all:alpha,gamma", "queue:alpha,gamma"}));

    // Clearing the picks hides the bar and gives the list back its room. A plain click on beta
    // then pastes it directly, logged with plain 0.
    view->multiPasteBar()->findChild<QPushButton*>(QStringLiteral("multiClear"))->click();
    EXPECT_FALSE(view->multiPasteBar()->isVisibleTo(view.get()));
    EXPECT_EQ(view->height(), HistoryView::kHeight);
    view->clickRow(b, false);
    EXPECT_EQ(picks.log.last(), QStringLiteral("select:beta:0"));
}

// Each row is drawn within itself: a letter carrying ten thousand marks above it (or below it)
// leaves the rows and section headers around it as they are, selected, hovered, multi-selected or
// pinned alike. Screenshots, light and dark, of such rows among others.
TEST_F(HistoryViewTest, EachRowIsDrawnWithinItself) {
    // Each string is one letter followed by 10,000 combining marks. The marks stack far above or
    // far below the line, which is what puts a row's drawing to the test.
    const QString marksAbove = u'e' + QString(10000, QChar(0x0301));
    const QString marksBelow = u'e' + QString(10000, QChar(0x0323));
    enum class State { plain, selected, hovered, multiSelected, pinned };
    const struct {
        const char* what;
        QString text;
        // Where the costly row stands among four: 0 is the newest.
        int age;
        State state;
    } cases[] = {
        {"marks above, the last row", marksAbove, 3, State::plain},
        {"marks above, selected", marksAbove, 2, State::selected},
        {"marks above, hovered", marksAbove, 2, State::hovered},
        {"marks above, multi-selected", marksAbove, 1, State::multiSelected},
        {"marks above, pinned under its header", marksAbove, 1, State::pinned},
        {"marks below, the first row", marksBelow, 0, State::plain},
        {"marks below, selected", marksBelow, 1, State::selected},
    };
    // Each case starts from an empty store. It iterates a copy of the items, since deleting
    // changes the store's list, then adds four rows oldest first, so age 0 ends up at the top.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ClipboardItemPtr& item : QList(store->items()))
            store->deleteItem(item);
        ClipboardItemPtr costly;
        for (int age = 3; age >= 0; --age) {
            const ClipboardItemPtr item = addText(age == c.age ? c.text : QStringLiteral("row %1").arg(age));
            if (age == c.age)
                costly = item;
        }
        // Pinning moves the costly row under the pinned section's header, so a header is drawn
        // right next to it.
        if (c.state == State::pinned)
            store->togglePin(costly);
        auto view = makeView();
        HistoryListModel& model = view->model();
        if (c.state == State::selected)
            model.commitSelection(costly->id(), false);
        if (c.state == State::hovered)
            model.pointerEntered(costly->id());
        if (c.state == State::multiSelected)
            model.toggleMulti(costly->id());
        // Waits until every motion in the view has finished, so both grabs see the same settled
        // frame.
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        QWidget* viewport = view->listView()->viewport();
        const QRect costlyRow = view->listView()->visualRect(model.index(model.rowOf(costly->id()), 0));
        ASSERT_TRUE(costlyRow.top() >= 0 && costlyRow.bottom() < viewport->height()) << "the row in view";
        const QImage drawn = viewport->grab().toImage();
        // The same list with the costly row's place left empty.
        view->rowDelegate()->setHiddenRow(costly->id());
        const QImage without = viewport->grab().toImage();
        view->rowDelegate()->setHiddenRow(std::nullopt);
        ASSERT_EQ(drawn.size(), without.size());
        // The grab is in device pixels. Dividing by the ratio maps each pixel back to the logical
        // coordinates of the row rectangle; at ratio 2, pixel 101,40 falls at 50,20.
        const qreal ratio = drawn.devicePixelRatio();
        int outside = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (!costlyRow.contains(QPoint(int(x / ratio), int(y / ratio))))
                    outside += drawn.pixel(x, y) != without.pixel(x, y);
            }
        }
        EXPECT_EQ(outside, 0) << "pixels drawn outside the row";
    }

    // Among other rows: the pinned section, a selected row, a hovered one, a multi-selected one.
    for (const ClipboardItemPtr& item : QList(store->items()))
        store->deleteItem(item);
    // These rows are for the screenshots, which are checked only by being saved. The palette is
    // set before each view is built and put back to the style's standard palette at the end, so
    // later tests start from it.
    addText(QStringLiteral("Meeting notes: ship the release on Friday"));
    const auto hovered = addText(QStringLiteral("Zalgo ") + QString(10000, QChar(0x0301)));
    const auto picked = addText(QStringLiteral("ssh deploy@build.example.org"));
    const auto selected = addText(u'n' + QString(10000, QChar(0x0323)) + QStringLiteral(" marks below"));
    const auto pinned = addText(u'a' + QString(10000, QChar(0x0300)) + QStringLiteral(" pinned"));
    store->togglePin(pinned);
    // QS_TEST_BINARY_DIR is joined to the literal at compile time, so the pictures land under the
    // test build directory. mkpath also succeeds when the directory already exists.
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? App::AppearanceManager::darkPalette()
                                      : App::AppearanceManager::lightPalette());
        auto view = makeView();
        view->model().commitSelection(selected->id(), false);
        view->model().pointerEntered(hovered->id());
        view->model().toggleMulti(picked->id());
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        // The panel is rendered over a flat fill, so any pixel it leaves uncovered shows this
        // desktop-like colour rather than staying transparent.
        QImage shot(view->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215));
        view->render(&shot, {}, {}, QWidget::DrawChildren);
        const QString path =
            QStringLiteral("%1/history-panel-marks-%2.png").arg(directory, dark ? "dark" : "light");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

TEST_F(HistoryViewTest, KeyboardScrollingUnderAStillPointerKeepsTheSelection) {
    // Thirty rows, newest first, so row 2 holds item 27, the row under the pointer.
    for (int i = 0; i < 30; ++i)
        addText(QStringLiteral("item %1").arg(i));
    auto view = makeView();
    QWidget* viewport = view->listView()->viewport();
    const QPoint inside = view->listView()->visualRect(view->model().index(2, 0)).center();
    // The pointer's global position is fixed once and every later move reuses it, so only the
    // list's own movement changes what lies under the pointer.
    const QPointF global = viewport->mapToGlobal(QPointF(inside));
    auto moveTo = [&](QPointF globalPosition) {
        // The local position is always the same point inside the viewport; only the global
        // position passed in varies between calls.
        QMouseEvent move(QEvent::MouseMove, QPointF(inside), globalPosition, Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    };
    moveTo(global);
    // The hover preview comes after its delay; a busy machine may take longer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->model().previewItem()->plainText() == QStringLiteral("item 27"); }, 2000));

    // Holding Down scrolls the list under the pointer; the move events that brings (same place on
    // screen, another row under it) do not take the selection back.
    for (int i = 0; i < 12; ++i)
        press(*view, Qt::Key_Down);
    // The selection after twelve Downs is kept for comparison. The wait for scrolling to end makes
    // sure the list has really moved before the same pointer event is sent again.
    const QUuid keyboardPick = *view->model().selectedID();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isListScrolling(); }, 5000));
    const ClipboardItemPtr underPointer = view->model().itemAt(view->listView()->indexAt(inside).row());
    ASSERT_TRUE(underPointer);
    ASSERT_NE(underPointer->plainText(), QStringLiteral("item 27")) << "the list has moved under the pointer";
    moveTo(global);
    // That nothing is previewed after the hover delay is the point: the wait stays a fixed one.
    QTest::qWait(HistoryListModel::kHoverPreviewDelayMs + 60);
    EXPECT_EQ(view->model().selectedID(), keyboardPick);
    EXPECT_EQ(view->model().previewID(), keyboardPick);

    // A real move of the pointer previews the row it rests on again.
    moveTo(global + QPointF(3, 0));
    // A shift of 3 pixels counts as a real move, so the previewed row changes away from the
    // keyboard pick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->model().previewID() != keyboardPick; }, 2000));
}

// Every motion of the panel, once moving and once under Reduce Motion: the moving variant runs and
// comes to rest exactly where the instant one puts things at once.
TEST_F(HistoryViewTest, MotionsComeToRestWhereReduceMotionPutsThemAtOnce) {
    // Thirty rows give the list room to scroll. pinLater is the sixth row from the top and
    // unpinned, and it is used for the pin glide.
    for (int i = 0; i < 30; ++i)
        addText(QStringLiteral("item %1").arg(i));
    const ClipboardItemPtr pinLater = store->items()[5];
    // A fake appearance provider installed into Motion lets the test switch Reduce Motion on and
    // off. It is set back to null at the end, before the fake goes out of scope.
    Platform::FakeAppearanceProvider appearance;
    QS::Motion::setAppearanceProvider(&appearance);
    // Waits up to 5 seconds for a moving-state predicate to turn false. Each result is asserted,
    // because a timeout returns false.
    const auto settles = [](const std::function<bool()>& moving) {
        return QTest::qWaitFor([&] { return !moving(); }, 5000);
    };
    // The reduced pass runs first and stores its final scroll value here; the moving pass must end
    // at exactly that value.
    std::optional<int> instantScroll;

    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "moving");
        appearance.setReduceMotion(reduced);
        auto view = makeView();

        // The chip highlight glides from the chosen chip to the newly chosen one, and the list as
        // it was fades away over the new one.
        auto* textChip = view->findChild<QAbstractButton*>(QStringLiteral("chip_text"));
        ASSERT_TRUE(textChip);
        QWidget* highlight = view->chipHighlight();
        const QRect onAll = highlight->geometry();
        textChip->click();
        EXPECT_EQ(view->isChipHighlightGliding(), !reduced);
        EXPECT_EQ(view->isListFading(), !reduced);
        EXPECT_EQ(view->listFade()->isVisible(), !reduced);
        if (!reduced) {
            EXPECT_NE(highlight->geometry().center(), textChip->geometry().center());
            EXPECT_EQ(view->listFade()->geometry(), view->listView()->parentWidget()->geometry());
            EXPECT_TRUE(view->listFade()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        ASSERT_TRUE(settles([&] { return view->isChipHighlightGliding() || view->isListFading(); }));
        EXPECT_FALSE(view->listFade()->isVisible());
        EXPECT_EQ(highlight->geometry().center(), textChip->geometry().center());
        // At rest the highlight is centred on the text chip, and its size has changed by exactly
        // the difference between the text chip and the All chip. A highlight sized for a 60-wide
        // All chip grows by 12 over a 72-wide text chip.
        EXPECT_EQ(highlight->geometry().size(),
                  onAll.size() + (textChip->size() - view->findChild<QWidget*>("chip_all")->size()));
        view->findChild<QAbstractButton*>(QStringLiteral("chip_all"))->click();
        ASSERT_TRUE(settles([&] { return view->isChipHighlightGliding(); }));

        // Quick Look grows in from 0.98 and fades; it leaves the same way, taking no input.
        press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
        ASSERT_TRUE(view->isQuickLookShown());
        QWidget* quickLook = view->quickLook();
        EXPECT_EQ(QS::Transition::isRunning(*quickLook), !reduced);
        if (!reduced) {
            EXPECT_LT(quickLook->width(), view->width());
        }
        // When the transition ends, Quick Look fills the view exactly and carries no graphics
        // effect.
        ASSERT_TRUE(settles([&] { return QS::Transition::isRunning(*quickLook); }));
        EXPECT_EQ(quickLook->geometry(), view->rect());
        EXPECT_EQ(quickLook->graphicsEffect(), nullptr);
        press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
        EXPECT_FALSE(view->isQuickLookShown());
        // The closed Quick Look is deleted in time: the wait ends when no child named quickLook
        // remains.
        ASSERT_TRUE(
            settles([&] { return view->findChild<QWidget*>(QStringLiteral("quickLook")) != nullptr; }));

        // The promotion card the same way, from 0.97.
        view->showVeskPromo();
        ASSERT_TRUE(view->isVeskPromoShown());
        auto* promo = view->findChild<VeskPromoOverlay*>();
        EXPECT_EQ(QS::Transition::isRunning(*promo), !reduced);
        ASSERT_TRUE(settles([&] { return QS::Transition::isRunning(*promo); }));
        EXPECT_EQ(promo->geometry(), view->rect());
        // Escape removes the card at once in both passes, unlike its Not now button further down.
        press(*view, Qt::Key_Escape);
        EXPECT_FALSE(view->isVeskPromoShown());
        EXPECT_FALSE(promo->isVisible()) << "Escape closes without motion";
        EXPECT_FALSE(QS::Transition::isRunning(*promo));
        ASSERT_TRUE(settles([&] { return view->findChild<VeskPromoOverlay*>() != nullptr; }));

        // The overlays' own buttons close them: Quick Look's at once, the card's with its motion.
        press(*view, Qt::Key_Space, {}, QStringLiteral(" "));
        ASSERT_TRUE(view->isQuickLookShown());
        view->quickLook()->findChild<QAbstractButton*>(QStringLiteral("quickLookClose"))->click();
        EXPECT_FALSE(view->isQuickLookShown());
        view->showVeskPromo();
        view->findChild<VeskPromoOverlay*>()
            ->findChild<QAbstractButton*>(QStringLiteral("veskNotNow"))
            ->click();
        EXPECT_FALSE(view->isVeskPromoShown());
        ASSERT_TRUE(settles([&] {
            return view->findChild<VeskPromoOverlay*>() != nullptr ||
                   view->findChild<QWidget*>(QStringLiteral("quickLook")) != nullptr;
        }));

        // A keyboard move glides the list to centre the row; both variants end at the same place.
        for (int i = 0; i < 15; ++i)
            press(*view, Qt::Key_Down);
        EXPECT_EQ(view->isListScrolling(), !reduced);
        ASSERT_TRUE(settles([&] { return view->isListScrolling(); }));
        const int scrolled = view->listView()->verticalScrollBar()->value();
        EXPECT_GT(scrolled, 0);
        // instantScroll is set only after the reduced pass, so the comparison runs in the moving
        // pass alone.
        if (instantScroll) {
            EXPECT_EQ(scrolled, *instantScroll);
        }
        instantScroll = scrolled;
        // A list that changes under a glide ends it: its target belonged to the old list.
        for (int i = 0; i < 10; ++i)
            press(*view, Qt::Key_Up);
        view->searchField()->setText(QStringLiteral("item"));
        EXPECT_FALSE(view->isListScrolling());
        view->searchField()->clear();

        // Pinning glides the row from its place to the top of the pinned group.
        view->listView()->verticalScrollBar()->setValue(0);
        const QRect before =
            view->listView()->visualRect(view->model().index(view->model().rowOf(pinLater->id())));
        // Triggers the pin entry found by its object name, menu_ followed by the action's enum
        // value, so the same lookup works whether it reads Pin or Unpin.
        const auto togglePinFromMenu = [&] {
            std::unique_ptr<QMenu> menu(view->makeContextMenu(pinLater, view.get()));
            auto* pin = menu->findChild<QAction*>(
                QStringLiteral("menu_%1").arg(static_cast<int>(HistoryContextMenu::Action::togglePin)));
            ASSERT_TRUE(pin);
            pin->trigger();
        };
        togglePinFromMenu();
        ASSERT_TRUE(pinLater->isPinned());
        const QRect after =
            view->listView()->visualRect(view->model().index(view->model().rowOf(pinLater->id())));
        // During the moving glide a separate widget carries the row, starting at its old top,
        // while the delegate leaves the row's own place blank. Once the glide ends, that widget is
        // hidden and the delegate draws the row again.
        EXPECT_EQ(view->isRowGliding(), !reduced);
        if (!reduced) {
            EXPECT_EQ(view->rowGlide()->y(), before.top()) << "the glide starts where the row was";
            EXPECT_EQ(view->rowDelegate()->hiddenRow(), pinLater->id());
        }
        ASSERT_TRUE(settles([&] { return view->isRowGliding(); }));
        if (!reduced) {
            EXPECT_EQ(view->rowGlide()->y(), after.top()) << "and ends where the row now is";
        }
        EXPECT_FALSE(view->rowGlide()->isVisible());
        EXPECT_FALSE(view->rowDelegate()->hiddenRow());

        // Pinning again while the unpinned row still glides, with motion reduced meanwhile: the
        // first glide ends at once and the list paints every row itself again.
        appearance.setReduceMotion(false);
        togglePinFromMenu();
        EXPECT_TRUE(view->isRowGliding());
        appearance.setReduceMotion(true);
        togglePinFromMenu();
        EXPECT_TRUE(pinLater->isPinned());
        EXPECT_FALSE(view->isRowGliding());
        EXPECT_FALSE(view->rowGlide()->isVisible());
        EXPECT_FALSE(view->rowDelegate()->hiddenRow());
        // Three toggles left the row pinned. This unpins it, so the next pass starts the same way.
        store->togglePin(pinLater);
    }
    // Unregisters the fake before it is destroyed.
    QS::Motion::setAppearanceProvider(nullptr);
}

// The footer's key caps, in order.
QStringList footerKeys(HistoryView& view) {
    // Collects every key cap in the view except the search field's and the empty state's, in the
    // order findChildren returns them.
    QStringList keys;
    for (const QSKeyCap* cap : view.findChildren<QSKeyCap*>()) {
        if (cap != view.searchKeyCap() && cap != view.emptyKeyCap())
            keys << cap->key();
    }
    return keys;
}

// The shortcut and the trust are read through services that capture local variables, so the test
// can change them and watch the view follow.
TEST_F(HistoryViewTest, EmptyStateFooterAndShortcutCaps) {
    QString keys = QStringLiteral("Shift+Super+V");
    HistoryViewServices services;
    services.showHistoryKeys = [&] {
        return keys;
    };
    bool trusted = false;
    services.accessibilityTrusted = [&] {
        return trusted;
    };
    auto view = makeView(services);

    EXPECT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    EXPECT_EQ(view->emptyTitle()->text(), QStringLiteral("No items yet"));
    EXPECT_EQ(view->emptyKeyCap()->key(), QStringLiteral("Shift+Super+V"));
    // The panel's own keys, as the desktop writes them.
    EXPECT_EQ(footerKeys(*view), (QStringList{"Return", "Ctrl+Return", "Ctrl+click", "Space", "Esc"}));
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("pasteQueue"))->toolTip(),
              QStringLiteral("Paste first item, then press Ctrl+V repeatedly for the rest"));
    // Every key cap, label and tooltip in the view is checked against a set of key symbols, none
    // of which may appear anywhere.
    for (const QWidget* widget : view->findChildren<QWidget*>()) {
        const auto* cap = qobject_cast<const QSKeyCap*>(widget);
        const auto* label = qobject_cast<const QLabel*>(widget);
        for (const QString& text :
             {cap ? cap->key() : QString(), label ? label->text() : QString(), widget->toolTip()}) {
            for (const QChar glyph : QStringLiteral("⇧⌘⌃⌥↩⎋⌫"))
                EXPECT_FALSE(text.contains(glyph)) << text.toStdString();
        }
    }
    // While untrusted, the footer shows its warning and the permission indicator pulses.
    EXPECT_TRUE(view->isAccessibilityWarningShown());
    EXPECT_TRUE(view->isPermissionPulsing());

    // A shortcut recorded since shows the next time the panel opens.
    keys = QStringLiteral("Alt+Super+H");
    // prepareForShow reads showHistoryKeys again, so both the empty state's cap and the search
    // field's cap show the new shortcut.
    view->prepareForShow();
    EXPECT_EQ(view->emptyKeyCap()->key(), QStringLiteral("Alt+Super+H"));
    EXPECT_EQ(view->searchKeyCap()->key(), QStringLiteral("Alt+Super+H"));

    // Adding items hides the empty state, and the footer counts the rows shown: 2, then 0 once the
    // query kiwi matches nothing. The empty state then comes back with a message quoting the
    // query.
    addText(QStringLiteral("banana"));
    addText(QStringLiteral("apple"));
    EXPECT_FALSE(view->emptyState()->isVisibleTo(view.get()));
    EXPECT_EQ(view->footerCount()->text(), QStringLiteral("2"));
    QTest::keyClicks(view->searchField(), QStringLiteral("kiwi"));
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    EXPECT_EQ(view->emptyMessage()->text(), QStringLiteral("No results for “kiwi”"));
    EXPECT_EQ(view->footerCount()->text(), QStringLiteral("0"));

    // Nothing tells the view that trust was granted; waitUntil gives it time to notice by itself
    // before both indicators are checked.
    trusted = true;
    Settle::waitUntil([&] { return !view->isAccessibilityWarningShown() && !view->isPermissionPulsing(); });
    EXPECT_FALSE(view->isAccessibilityWarningShown());
    EXPECT_FALSE(view->isPermissionPulsing());
}

// Without XTest nothing presses the paste keys: the footer says so, and leads to the General
// settings page, which explains it.
TEST_F(HistoryViewTest, TheFooterWarningSaysPastingIsUnavailableAndLeadsToTheGeneralSettings) {
    // Counts the calls to openGeneralSettings; the warning's click must make exactly one.
    int generalSettingsOpened = 0;
    HistoryViewServices services;
    services.accessibilityTrusted = [] {
        return false;
    };
    services.openGeneralSettings = [&] {
        ++generalSettingsOpened;
    };
    auto view = makeView(services);
    auto* warning = view->findChild<QAbstractButton*>(QStringLiteral("accessibilityWarning"));
    ASSERT_TRUE(view->isAccessibilityWarningShown());
    EXPECT_EQ(warning->text(), QStringLiteral("No automatic pasting"));
    EXPECT_EQ(warning->toolTip(), QStringLiteral("Picked items are only copied to the clipboard: automatic "
                                                 "pasting needs an X11 session with the XTest extension. "
                                                 "Click to open the General settings."));
    // Each needle lacks its first letter, so both capitalisations of accessibility and of
    // permission are caught.
    for (const QString& text : {warning->text(), warning->toolTip()})
        EXPECT_FALSE(text.contains(QStringLiteral("ccessibility")) ||
                     text.contains(QStringLiteral("ermission")))
            << text.toStdString();
    QTest::mouseClick(warning, Qt::LeftButton);
    EXPECT_EQ(generalSettingsOpened, 1);
}

// Both items are picked, so the multi-selection bar and its count are shown and take part in the
// translation.
TEST_F(HistoryViewTest, AnOpenPanelFollowsALanguageChange) {
    addText(QStringLiteral("apple"), QStringLiteral("org.example.Notes"));
    addText(QStringLiteral("banana"));
    bool trusted = false;
    HistoryViewServices services;
    services.accessibilityTrusted = [&] {
        return trusted;
    };
    auto view = makeView(services);
    for (const ClipboardItemPtr& item : store->items())
        view->clickRow(item, true);

    const auto chip = [&] {
        return view->findChild<QAbstractButton*>(QStringLiteral("chip_all"));
    };
    const auto button = [&](const char* name) {
        return view->findChild<QAbstractButton*>(QString::fromLatin1(name));
    };
    // True when any label in the view shows exactly this text. It is used for texts that have no
    // object name to find them by.
    const auto labelled = [&](const QString& text) {
        const QList<QLabel*> labels = view->findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
    };
    // The English width is kept to show that the chip resizes for its Polish title and then
    // returns exactly to this width.
    const int englishChipWidth = chip()->sizeHint().width();
    EXPECT_EQ(view->searchField()->placeholderText(), QStringLiteral("Search history…"));
    EXPECT_EQ(view->appFilterButton()->menu()->actions().first()->text(), QStringLiteral("All Apps"));

    // The application's own Polish catalogue, as the language manager installs it.
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    // The application hands the change to each window through its event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->searchField()->placeholderText(), QStringLiteral("Szukaj w historii…"));
    EXPECT_EQ(view->appFilterButton()->toolTip(), QStringLiteral("Filtruj według aplikacji źródłowej"));
    EXPECT_EQ(view->appFilterButton()->menu()->actions().first()->text(),
              QStringLiteral("Wszystkie aplikacje"));
    EXPECT_EQ(chip()->text(), QStringLiteral("Wszystko"));
    EXPECT_NE(chip()->sizeHint().width(), englishChipWidth) << "the chip makes room for its new title";
    EXPECT_TRUE(labelled(QStringLiteral("Otwórz w każdej chwili skrótem"))) << "empty state";
    EXPECT_EQ(view->multiCountLabel()->text(), QStringLiteral("2 zaznaczone"));
    EXPECT_EQ(button("pasteAll")->text(), QStringLiteral("Wklej wszystko"));
    EXPECT_EQ(button("pasteQueue")->text(), QStringLiteral("Kolejka wklejania"));
    EXPECT_EQ(button("accessibilityWarning")->text(), QStringLiteral("Bez autowklejania"));
    EXPECT_TRUE(labelled(QStringLiteral("Szybki podgląd"))) << "footer hint";
    EXPECT_EQ(footerKeys(*view), (QStringList{"Return", "Ctrl+Return", "Ctrl+kliknięcie", "Spacja", "Esc"}));
    // The longer Polish words and the warning beside them still fit the footer: nothing in it is cut.
    const QWidget* footer = button("accessibilityWarning")->parentWidget();
    // Lists each visible direct child of the footer that is narrower than its size hint, with its
    // name and both widths, so a failure says which widget was squeezed and by how much.
    const auto cut = [footer] {
        QStringList widgets;
        for (const QWidget* widget : footer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (widget->isVisible() && widget->width() < widget->sizeHint().width())
                widgets << QStringLiteral("%1 %2 of %3")
                               .arg(widget->objectName())
                               .arg(widget->width())
                               .arg(widget->sizeHint().width());
        }
        return widgets;
    };
    // Polled rather than checked once, since the layout may settle only after further events. On
    // failure the message repeats the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cut().isEmpty(); }, 2000)) << cut().join(u'|').toStdString();

    // Removing the catalogue restores every English text and the chip's exact original width.
    QCoreApplication::removeTranslator(&polish);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->searchField()->placeholderText(), QStringLiteral("Search history…"));
    EXPECT_EQ(chip()->text(), QStringLiteral("All"));
    EXPECT_EQ(chip()->sizeHint().width(), englishChipWidth);
    EXPECT_EQ(view->multiCountLabel()->text(), QStringLiteral("2 selected"));
    EXPECT_TRUE(labelled(QStringLiteral("Quick Look")));
    EXPECT_EQ(footerKeys(*view), (QStringList{"Return", "Ctrl+Return", "Ctrl+click", "Space", "Esc"}));
}

// Triggers the entry of the item's context menu with this title (in a submenu too).
bool triggerMenuEntry(HistoryView& view, const ClipboardItemPtr& item, const QString& title) {
    // The menu is built without a parent and owned here, so it is deleted on return. Only
    // top-level entries and one level of submenus are searched, and the first entry whose text
    // matches is triggered.
    std::unique_ptr<QMenu> menu(view.makeContextMenu(item, nullptr));
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            action->trigger();
            return true;
        }
        if (action->menu()) {
            for (QAction* sub : action->menu()->actions()) {
                if (sub->text() == title) {
                    sub->trigger();
                    return true;
                }
            }
        }
    }
    return false;
}

TEST_F(HistoryViewTest, ContextMenuActionsReachTheStoreAndCallbacks) {
    const auto item = addText(QStringLiteral("someCamelCase"));
    auto view = makeView();
    // Fetches the item from the store anew for every trigger, so each menu is built from the
    // item's current state, pinned or not.
    auto trigger = [&](const QString& title) {
        return triggerMenuEntry(*view, store->item(item->id()), title);
    };
    // A transform works on a worker; its text comes back and is pasted.
    ASSERT_TRUE(trigger(TextTransforms::title(TextTransform::camelToSnake)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picks.log.isEmpty(); }, 10000));
    EXPECT_EQ(picks.log, QStringList{"text:some_camel_case"});
    // Pin, Add to Paste Queue, Save as Snippet and Delete act at once, so each effect is checked
    // right after its trigger: the pin flag, the bar, one new snippet, and the item gone from the
    // store.
    ASSERT_TRUE(trigger(QStringLiteral("Pin")));
    EXPECT_TRUE(store->item(item->id())->isPinned());
    ASSERT_TRUE(trigger(QStringLiteral("Add to Paste Queue")));
    EXPECT_TRUE(view->multiPasteBar()->isVisibleTo(view.get()));
    ASSERT_TRUE(trigger(QStringLiteral("Save as Snippet")));
    EXPECT_EQ(store->snippets().size(), 1);
    ASSERT_TRUE(trigger(QStringLiteral("Delete")));
    EXPECT_EQ(store->item(item->id()), nullptr);
}

// "Paste Formatted JSON" pastes every token as written; when the text is not JSON after all (tags
// stored by an older version), nothing is pasted and the panel says why.
TEST_F(HistoryViewTest, PasteFormattedJSONPastesOrSaysWhyNot) {
    NewClipboardItem valid;
    // The number has 20 digits, beyond what a 64-bit signed integer holds and more than a double
    // keeps exact, and the key id appears twice. The expected paste keeps both as written,
    // indented by four spaces.
    valid.plainText = QStringLiteral("{\"id\": 12345678901234567890, \"id\": 2}");
    valid.contentTagsRaw = QStringLiteral("json");
    const auto json = add(valid);
    NewClipboardItem broken;
    // The trailing comma makes this invalid. On the second line, a space, the quoted b, a colon, a
    // space and [1, 2, put the closing bracket at column 13, the position the notice names.
    broken.plainText = QStringLiteral("{\"a\": 1,\n \"b\": [1, 2,]}");
    broken.contentTagsRaw = QStringLiteral("json");
    const auto stale = add(broken);
    HistoryViewServices services;
    // Wired to the real classifier action, so the formatting and the error come from it rather
    // than from a stub.
    services.performSmartAction = [](const ContentClassifier::SmartAction& action,
                                     const ContentClassifier::Replies& replies) {
        ContentClassifier::perform(action, replies);
    };
    auto view = makeView(services);
    const QString title =
        ContentClassifier::SmartAction{ContentClassifier::SmartAction::Kind::pastePrettyJSON, {}}.title();

    ASSERT_TRUE(triggerMenuEntry(*view, json, title));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picks.log.isEmpty(); }, 10000));
    EXPECT_EQ(picks.log, QStringList{"text:{\n    \"id\": 12345678901234567890,\n    \"id\": 2\n}"});
    EXPECT_FALSE(view->notice()->isVisible());

    ASSERT_TRUE(triggerMenuEntry(*view, stale, title));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->notice()->isVisible(); }, 10000));
    EXPECT_EQ(view->notice()->text(),
              QStringLiteral("Nothing was pasted: the text is not valid JSON (line 2, column 13)."));
    EXPECT_EQ(view->notice()->textFormat(), Qt::PlainText);
    // The failed action adds nothing to the log, which still holds only the one paste from before.
    EXPECT_EQ(picks.log.size(), 1);
}

// Sixty 64 × 48 pictures make a list longer than the panel can show. The request count is read
// only after loading has started and the view is at rest, and it must stay below 20.
TEST_F(HistoryViewTest, ThumbnailsLoadOnlyForRowsInView) {
    for (int i = 0; i < 60; ++i)
        addImage(QColor::fromHsv(i * 6, 200, 220), QSize(64, 48));
    auto view = makeView();
    Settle::waitUntil([&] { return view->rowDelegate()->thumbnailRequests() > 0; });
    ASSERT_TRUE(Settle::untilAtRest({view.get()}));
    const int requested = view->rowDelegate()->thumbnailRequests();
    EXPECT_GT(requested, 0);
    EXPECT_LT(requested, 20) << "only the rows in view ask for thumbnails";
}

// The controller with a scripted desktop: who gets the focus back, and in which order.
class HistoryPanelControllerTest : public HistoryFixture {
protected:
    // The frontmost application at showing time, pid 4242, is the one the tests expect to get the
    // focus back. There is one screen of 1600 × 900 with the pointer at its centre.
    void SetUp() override {
        HistoryFixture::SetUp();
        workspace.frontmost = Platform::RunningApplication{
            QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), {}, 42, 4242};
        HistoryPanelServices services = panelServices(pasting, workspace);
        services.appIcon = [](const QString&) {
            return QIcon();
        };
        services.screens = [] {
            return QList<PanelPlacement::Screen>{{QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900)}};
        };
        services.pointerPosition = [] {
            return QPoint(800, 450);
        };
        controller = std::make_unique<HistoryPanelController>(services);
    }
    // Until the hand-off asked for has reached the pasting, and the panel's fade-out is over.
    void waitForHandOff() {
        // The log size is taken before waiting, so the wait needs a new entry made after the call,
        // not just any entry. It also waits out the fade, so the next step starts from a settled
        // panel.
        const qsizetype before = pasting.log.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return pasting.log.size() > before && !controller->isAnimating(); },
                                    Settle::kDeadlineMs));
    }
    // Until the panel has faded in or out.
    void waitForFade() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isAnimating(); }, Settle::kDeadlineMs));
    }

    // The services of a controller that opens the panel by the caret, on `screens`, with the pointer
    // at `pointer`.
    HistoryPanelServices inputModeServices(const QList<PanelPlacement::Screen>& screens, QPoint pointer) {
        // The placement setting is written to the fixture's defaults before the caller builds a
        // controller from these services.
        defaults.setValue(QStringLiteral("windowPosition"), QStringLiteral("input"));
        HistoryPanelServices services = panelServices(pasting, workspace);
        services.screens = [screens] {
            return screens;
        };
        services.pointerPosition = [pointer] {
            return pointer;
        };
        return services;
    }

    // The applications brought to the front, leaving out the panel's own asking for the focus.
    QList<Platform::RunningApplication> activatedApplications() const {
        QList<Platform::RunningApplication> others;
        for (const Platform::RunningApplication& application : workspace.activated) {
            // Without a panel no activation can be its own, so every activation is kept;
            // otherwise, entries whose window matches the panel's native window id are dropped.
            if (!controller->panel() || application.window != quint32(controller->panel()->winId()))
                others << application;
        }
        return others;
    }

    // The scripted desktop: the tests set frontmost, and activated records each application
    // brought forward.
    Platform::FakeWorkspace workspace;
    // Records each copy and paste as a string. Tests turn writesImages and writesAll off to script
    // failed writes.
    RecordingPasting pasting;
    std::unique_ptr<HistoryPanelController> controller;
};

TEST_F(HistoryPanelControllerTest, ReturnPastesOnceIntoThePreviousApplication) {
    addText(QStringLiteral("hello"));
    controller->show();
    ASSERT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->panel()->size(), QSize(HistoryView::kWidth, HistoryView::kHeight));
    // 370 and 170 are (1600 − 860) / 2 and (900 − 560) / 2: the panel centred on the one screen,
    // for an 860 × 560 panel.
    EXPECT_EQ(controller->panel()->pos(), QPoint(370, 170));
    // A second Return while the panel fades out takes no second pick.
    QTest::keyClick(controller->view()->searchField(), Qt::Key_Return);
    QTest::keyClick(controller->view()->searchField(), Qt::Key_Return);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_TRUE(pasting.log.isEmpty()) << "the paste waits for the hand-off delay";
    waitForHandOff();
    // The copy comes first, with plain 0, and the synthetic paste follows. There is exactly one
    // activation, of pid 4242, with the panel's own left out.
    EXPECT_EQ(pasting.log, (QStringList{"copy:hello:0", "autoPaste"}));
    ASSERT_EQ(activatedApplications().size(), 1);
    EXPECT_EQ(activatedApplications().first().pid, 4242);
    EXPECT_FALSE(controller->panel()->isVisible());
    // After the fade-out the hidden panel's opacity is back at full rather than left at its faded
    // value.
    EXPECT_EQ(controller->panel()->windowOpacity(), 1.0);
}

// The running program builds the panel before it is first asked for: nothing shows, nothing is
// remembered, and the later showing is that of a fresh panel, with what came in meanwhile.
TEST_F(HistoryPanelControllerTest, APreparedPanelStaysHiddenUntilShownAndThenListsWhatCameMeanwhile) {
    addText(QStringLiteral("before"));
    // prepareNextPart is called until it returns false. A further call also returns false, and the
    // same panel stays in place.
    while (controller->prepareNextPart()) {
    }
    HistoryPanel* prepared = controller->panel();
    ASSERT_NE(prepared, nullptr);
    EXPECT_FALSE(prepared->isVisible());
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_FALSE(controller->previousApp().has_value());
    EXPECT_FALSE(controller->prepareNextPart());
    EXPECT_EQ(controller->panel(), prepared) << "one panel";

    // An item added after preparing still shows, newest first, so Return pastes after. The
    // position is the same as that of the panel built on demand in the test above.
    addText(QStringLiteral("after"));
    controller->show();
    EXPECT_EQ(controller->panel(), prepared);
    ASSERT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->panel()->pos(), QPoint(370, 170));
    EXPECT_EQ(controller->view()->model().rowCount(), 2);
    QTest::keyClick(controller->view()->searchField(), Qt::Key_Return);
    waitForHandOff();
    EXPECT_EQ(pasting.log, (QStringList{"copy:after:0", "autoPaste"}));
    ASSERT_EQ(activatedApplications().size(), 1);
    EXPECT_EQ(activatedApplications().first().pid, 4242);
}

TEST_F(HistoryPanelControllerTest, ShowingDuringFadeOutCancelsItAndNeverRecordsItself) {
    addText(QStringLiteral("x"));
    controller->show();
    waitForFade();
    // hide starts the fade-out, and show follows without waiting for it. previousApp keeps pid
    // 4242 from the first showing, because the frontmost process is now the test's own.
    controller->hide();
    EXPECT_FALSE(controller->isPanelVisible());
    // The panel itself is in front now: it is not where the paste would go.
    workspace.frontmost = Platform::RunningApplication{QStringLiteral("quillstack"),
                                                       QStringLiteral("Quillstack"),
                                                       {},
                                                       7,
                                                       QCoreApplication::applicationPid()};
    controller->show();
    waitForFade();
    EXPECT_TRUE(controller->isPanelVisible()) << "the fade-out was cancelled";
    EXPECT_EQ(controller->previousApp()->pid, 4242);
    controller->view()->clickRow(store->items().first(), false);
    waitForHandOff();
    EXPECT_EQ(activatedApplications().last().pid, 4242);
}

// With image writes failing, the copy is still attempted and logged, but no synthetic paste
// follows it.
TEST_F(HistoryPanelControllerTest, APictureThatCannotBeWrittenIsNotPasted) {
    const ClipboardItemPtr picture = addImage(QColor(10, 20, 30));
    pasting.writesImages = false;
    controller->show();
    controller->hideAndPaste(picture, false);
    waitForHandOff();
    ASSERT_EQ(pasting.log.size(), 1);
    EXPECT_TRUE(pasting.log.first().startsWith(QStringLiteral("copy:"))) << "no synthetic paste after it";
}

TEST_F(HistoryPanelControllerTest, HandOffsThatFindNothingDoNothing) {
    addText(QStringLiteral("x"));
    // hideAndPaste on a panel never shown does nothing. Empty lists do nothing and leave the shown
    // panel visible, and only the text hand-off reaches the log.
    controller->hideAndPaste(store->items().first(), false);
    controller->show();
    controller->hideAndPasteAll({});
    controller->hideAndStartQueue({});
    EXPECT_TRUE(controller->isPanelVisible());
    controller->hideAndPasteText(QStringLiteral("typed"));
    waitForHandOff();
    EXPECT_EQ(pasting.log, (QStringList{"text:typed", "autoPaste"}));
}

// Once the picks are pasted, or handed to the queue, they are picked no more: the next showing
// lists no multi-selection, and its Return pastes the one row it selects. Picks that could not be
// written stay, for another try.
TEST_F(HistoryPanelControllerTest, AMultiSelectionPastedOrQueuedIsEmptied) {
    addText(QStringLiteral("first"));
    addText(QStringLiteral("second"));
    addText(QStringLiteral("third"));
    // button and key each return an action that takes the view, so every case states how it pastes
    // the two picks.
    const auto button = [](const char* name) {
        return [name](HistoryView& view) {
            view.multiPasteBar()->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        };
    };
    const auto key = [](Qt::KeyboardModifiers modifiers) {
        return [modifiers](HistoryView& view) {
            QTest::keyClick(view.searchField(), Qt::Key_Return, modifiers);
        };
    };
    // handed is the last log entry expected: pasteAll joins the texts with newlines and the queue
    // with commas. The two picks are the top two rows, third and second.
    const struct {
        const char* what;
        std::function<void(HistoryView&)> paste;
        bool written;
        QString handed;
    } cases[] = {
        {"Paste All", button("pasteAll"), true, QStringLiteral("pasteAll:third\nsecond")},
        {"Return", key(Qt::NoModifier), true, QStringLiteral("pasteAll:third\nsecond")},
        {"Ctrl+Return", key(Qt::ControlModifier), true, QStringLiteral("pasteAll:third\nsecond")},
        {"Paste Queue", button("pasteQueue"), true, QStringLiteral("queue:third,second")},
        {"Paste All, not written", button("pasteAll"), false, QStringLiteral("pasteAll:third\nsecond")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pasting.writesAll = c.written;
        controller->show();
        waitForFade();
        HistoryView& view = *controller->view();
        // Picks left from a previous case are cleared, so each case starts with exactly the two
        // top rows picked.
        view.model().clearMultiSelection();
        view.clickRow(view.model().visibleItem(0), true);
        view.clickRow(view.model().visibleItem(1), true);
        c.paste(view);
        waitForHandOff();
        EXPECT_EQ(pasting.log.last(), c.handed);
        // Written picks are emptied, while failed ones stay at 2. On the next showing the bar is
        // visible only in the failed case.
        EXPECT_EQ(view.model().multiSelected().size(), c.written ? 0 : 2);

        controller->show();
        waitForFade();
        EXPECT_EQ(view.multiPasteBar()->isVisible(), !c.written);
        if (!c.written)
            continue;
        // Return now pastes the selected top row alone, third, as the last two log entries.
        QTest::keyClick(view.searchField(), Qt::Key_Return);
        waitForHandOff();
        EXPECT_EQ(pasting.log.mid(pasting.log.size() - 2), (QStringList{"copy:third:0", "autoPaste"}))
            << "the row selected, alone";
    }
    // Restores successful writes for the tests that follow.
    pasting.writesAll = true;
}

// A list left scrolled to its end shows again at the top: the selected first row is in sight, and
// Return pastes what can be seen.
TEST_F(HistoryPanelControllerTest, EveryShowingBringsTheSelectedRowIntoView) {
    // Items are added from 40 down to 1, so item 1 is the newest and the first row.
    for (int n = 40; n >= 1; --n)
        addText(QStringLiteral("item %1").arg(n));
    controller->show();
    HistoryView& view = *controller->view();
    QListView* list = view.findChild<QListView*>(QStringLiteral("historyList"));
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "a list longer than the panel";
    bar->setValue(bar->maximum());
    QTest::keyClick(view.searchField(), Qt::Key_Escape);
    waitForFade();
    ASSERT_FALSE(controller->isPanelVisible());

    controller->show();
    ASSERT_TRUE(controller->isPanelVisible());
    // On reopening, the preview and the selection are back on item 1, the list is scrolled to the
    // top, and the selected row lies wholly inside the viewport.
    EXPECT_EQ(view.previewPane()->shownText(), QStringLiteral("item 1"));
    EXPECT_EQ(bar->value(), 0);
    const QRect selected =
        list->visualRect(view.model().index(view.model().rowOf(*view.model().selectedID())));
    EXPECT_TRUE(selected.top() >= 0 && selected.bottom() < list->viewport()->height())
        << "the selected row is in sight: " << selected.y() << "+" << selected.height() << " in "
        << list->viewport()->height();
    QTest::keyClick(view.searchField(), Qt::Key_Return);
    waitForHandOff();
    EXPECT_EQ(pasting.log, (QStringList{"copy:item 1:0", "autoPaste"}));
}

// The query stays while the panel is hidden, selected when it comes back: typing starts a new search
// instead of adding to the old one, and the arrow keys move through the kept search's rows.
TEST_F(HistoryPanelControllerTest, AReopenedPanelReplacesTheKeptQueryAsANewOneIsTyped) {
    addText(QStringLiteral("Hello world"));
    addText(QStringLiteral("plain text sample"));
    addText(QStringLiteral("Hello again"));
    // Hides the panel, waits for the fade-out, checks that the panel is really hidden, and shows
    // it again, all as one step.
    const auto reopen = [&] {
        controller->hide();
        waitForFade();
        ASSERT_FALSE(controller->panel()->isVisible());
        controller->show();
        ASSERT_TRUE(controller->isPanelVisible());
    };
    controller->show();
    QLineEdit* search = controller->view()->searchField();
    HistoryListModel& model = controller->view()->model();
    QTest::keyClicks(search, QStringLiteral("Hello"));
    reopen();
    EXPECT_EQ(search->text(), QStringLiteral("Hello")) << "kept";
    // The kept query comes back selected, so the typed plain text replaces it and the search
    // narrows to the one matching row.
    EXPECT_EQ(search->selectedText(), QStringLiteral("Hello"));
    EXPECT_EQ(model.visibleCount(), 2);
    QTest::keyClicks(search, QStringLiteral("plain text"));
    EXPECT_EQ(search->text(), QStringLiteral("plain text"));
    ASSERT_EQ(model.visibleCount(), 1);
    EXPECT_EQ(model.visibleItem(0)->plainText(), QStringLiteral("plain text sample"));

    search->setText(QStringLiteral("Hello"));
    reopen();
    // After reopening on Hello, Down moves from Hello again to Hello world, the older of the two
    // matches, and Return then pastes it.
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(search->text(), QStringLiteral("Hello")) << "an arrow key keeps the query";
    EXPECT_EQ(model.visibleCount(), 2);
    QTest::keyClick(search, Qt::Key_Return);
    waitForHandOff();
    EXPECT_EQ(pasting.log, (QStringList{"copy:Hello world:0", "autoPaste"}))
        << "the second row of the search";
}

// The panel shows whether monitoring is paused: told before it is built, and while it is open.
TEST_F(HistoryPanelControllerTest, ThePanelShowsThatMonitoringIsPaused) {
    // The panel is paused before the first showing, and the notice is there as soon as show
    // returns. Later changes reach the open view at once, in both directions.
    controller->setMonitoringPaused(true);
    controller->show();
    EXPECT_TRUE(controller->view()->isPausedNoticeShown());
    EXPECT_TRUE(controller->view()->pausedNotice()->isVisible());
    controller->setMonitoringPaused(false);
    EXPECT_FALSE(controller->view()->pausedNotice()->isVisible()) << "gone at once from the open panel";
    controller->setMonitoringPaused(true);
    EXPECT_TRUE(controller->view()->pausedNotice()->isVisible());
}

TEST_F(HistoryPanelControllerTest, InInputModeTheCaretIsReadBeforeThePanelTakesTheFocus) {
    addText(QStringLiteral("x"));
    // pending holds the promise behind the caret request, so the test decides when, and with what,
    // it is answered.
    std::optional<QPromise<std::optional<QRect>>> pending;
    bool panelVisibleWhenAsked = false;
    HistoryPanelServices services =
        inputModeServices({{QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 900)}}, QPoint(1500, 850));
    // The fixture's controller is dropped before one is built with the input-mode services, so
    // only the new controller reacts.
    controller.reset();
    // Called by the controller when it needs the caret. It records whether the panel was already
    // visible at that moment and returns a new unfinished future. emplace replaces any earlier
    // promise, so each showing gets its own.
    services.focusedInputFrame = [&] {
        panelVisibleWhenAsked = controller->panel() && controller->panel()->isVisible();
        pending.emplace();
        pending->start();
        return pending->future();
    };
    controller = std::make_unique<HistoryPanelController>(services);

    controller->show();
    ASSERT_TRUE(pending);
    EXPECT_FALSE(panelVisibleWhenAsked);
    // Nothing shows while the caret is not known: a while without it is what is checked.
    QTest::qWait(50);
    EXPECT_FALSE(controller->panel()->isVisible()) << "the panel waits for the caret";
    // A caret is a line without width.
    pending->addResult(std::optional<QRect>(QRect(800, 600, 0, 18)));
    pending->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelVisible(); }, 2000));
    // The panel is centred on the caret's x of 800, with its bottom 12 above the caret's top at
    // 600.
    EXPECT_EQ(controller->panel()->pos(),
              QPoint(800 - HistoryView::kWidth / 2, 600 - 12 - HistoryView::kHeight));

    // A showing called off while the caret is read does not come up when the answer does.
    controller->hide();
    waitForFade();
    controller->show();
    // hide cancels this showing before the caret arrives, so the answer delivered afterwards must
    // leave the panel hidden.
    controller->hide();
    pending->addResult(std::optional<QRect>(QRect(800, 600, 0, 18)));
    pending->finish();
    // That the late answer brings nothing up within a while is what is checked.
    QTest::qWait(100);
    EXPECT_FALSE(controller->panel()->isVisible());
}

// Under a scale factor the caret, reported in device pixels, is found where Qt places windows.
TEST_F(HistoryPanelControllerTest, InInputModeThePanelFindsTheCaretUnderAScaleFactor) {
    addText(QStringLiteral("x"));
    // A 3840 × 2160 screen at twice the scale.
    HistoryPanelServices services =
        inputModeServices({{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080), 2.0}}, QPoint(1900, 1060));
    // Answers at once with the caret in device pixels. At scale 2 it becomes 850, 800, 1 × 18, so
    // the panel centres on x 850 and ends 12 above y 800.
    services.focusedInputFrame = [] {
        // The caret 1700 device pixels across and 1600 down.
        return QtFuture::makeReadyFuture(std::optional<QRect>(QRect(1700, 1600, 2, 36)));
    };
    controller = std::make_unique<HistoryPanelController>(services);
    controller->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isPanelVisible(); }, 2000));
    EXPECT_EQ(controller->panel()->pos(),
              QPoint(850 - HistoryView::kWidth / 2, 800 - 12 - HistoryView::kHeight));
}

// Installed applications: desktop files in temporary XDG data directories, each with an icon file.
class InstalledApplications {
public:
    // Keeps the current XDG variables and points them at a temporary tree. Data home goes to a
    // home folder that is never created, and data dirs to the root that holds applications, so
    // only desktop files installed here are found. The destructor puts the saved values back.
    InstalledApplications() : m_home(qgetenv("XDG_DATA_HOME")), m_dirs(qgetenv("XDG_DATA_DIRS")) {
        QDir(root.path()).mkpath(QStringLiteral("applications"));
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_DATA_DIRS", root.path().toUtf8());
    }
    ~InstalledApplications() {
        qputenv("XDG_DATA_HOME", m_home);
        qputenv("XDG_DATA_DIRS", m_dirs);
    }
    // Draws a 32 × 32 rounded square in the given colour and saves it in the tree. The desktop
    // file's Icon line holds that absolute path, and names is written as given, so it must end
    // with a newline.
    void install(const QString& id, const QByteArray& names, QColor iconColour) {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(iconColour);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
        painter.end();
        const QString iconPath = root.filePath(id + QStringLiteral(".png"));
        icon.save(iconPath);
        QFile file(root.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=true\n" + names + "Icon=" + iconPath.toUtf8() +
                   "\n");
    }

private:
    // The temporary tree, removed together with its files when the object is destroyed.
    QTemporaryDir root;
    QByteArray m_home;
    QByteArray m_dirs;
};

// The menu's entries as shown, and whether each has an icon.
QStringList menuEntries(const QMenu& menu) {
    // Separators are skipped, and each entry's text gets +icon appended when it carries an icon,
    // so one string shows both.
    QStringList entries;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator())
            entries << action->text() + (action->icon().isNull() ? QString() : QStringLiteral(" +icon"));
    }
    return entries;
}

TEST_F(HistoryViewTest, TheSourceAppFilterNamesApplicationsAsTheirDesktopFilesDo) {
    InstalledApplications installed;
    installed.install(QStringLiteral("org.example.Notes"), "Name=Notes\n", QColor(240, 180, 40));
    // Capture names an application by its id when it finds no name for it; a name it did record
    // stands for an application that is not installed any more.
    NewClipboardItem fromNotes;
    fromNotes.type = ItemType::text;
    fromNotes.plainText = QStringLiteral("shopping list");
    fromNotes.sourceAppBundleID = QStringLiteral("org.example.Notes");
    fromNotes.sourceAppName = QStringLiteral("org.example.Notes");
    add(fromNotes);
    NewClipboardItem fromRemoved = fromNotes;
    fromRemoved.plainText = QStringLiteral("old");
    fromRemoved.sourceAppBundleID = QStringLiteral("org.example.Removed");
    fromRemoved.sourceAppName = QStringLiteral("Removed Editor");
    add(fromRemoved);
    HistoryViewServices services;
    // The real icon cache is used, so the Notes icon comes from the installed desktop file.
    services.appIcon = &AppIconCache::icon;
    auto view = makeView(services);
    EXPECT_EQ(menuEntries(*view->appFilterButton()->menu()),
              (QStringList{"All Apps +icon", "Removed Editor", "Notes +icon"}));
}

// The appearance switched while the panel is open, its empty state hidden, restyles every widget as
// in a panel built after the switch: the footer's hints, the empty state's texts, icons and tints.
TEST_F(HistoryViewTest, ALiveAppearanceSwitchRestylesThePanelAsOneBuiltAfterIt) {
    // A flash time of 0 keeps the text caret from blinking, so the caret's phase cannot make two
    // grabs differ.
    QApplication::setCursorFlashTime(0);
    addText(QStringLiteral("Meeting notes: ship the release on Friday."));
    addKind(ItemType::code, QStringLiteral("fn main() {}"));
    const auto pinned = addText(QStringLiteral("ssh deploy@build.example.org"));
    store->togglePin(pinned);
    // Both views are built the same way, with the pinned row picked, so any difference comes from
    // the palette switch alone.
    const auto build = [&] {
        auto view = makeView();
        view->model().toggleMulti(pinned->id());
        return view;
    };
    const QPalette light = App::AppearanceManager::lightPalette();
    const QPalette dark = App::AppearanceManager::darkPalette();
    // Both directions run. The live view is built under the first palette and then switched; the
    // fresh view is built under the second palette; LiveRestyle compares the two.
    for (const auto& [from, to] : {std::pair{light, dark}, std::pair{dark, light}}) {
        QApplication::setPalette(from);
        auto live = build();
        ASSERT_TRUE(Settle::untilAtRest({live.get()}));
        QApplication::setPalette(to);
        auto fresh = build();
        ASSERT_TRUE(Settle::untilAtRest({live.get(), fresh.get()}));
        const auto differences = [&] {
            // Only one of them can have the blinking caret.
            live->searchField()->clearFocus();
            fresh->searchField()->clearFocus();
            return LiveRestyle::differences(*live, *fresh);
        };
        // Polled until the live view has caught up. The check after it reports any remaining
        // differences, one per line.
        Settle::waitUntil([&] { return differences().isEmpty(); });
        EXPECT_EQ(differences().join(u'\n').toStdString(), "")
            << (to == dark ? "light to dark" : "dark to light");
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// The chosen filter chip's title reads against its highlight in either scheme: the text's colour
// stands 3:1 or more off the chip's own background.
TEST_F(HistoryViewTest, TheChosenFilterChipReadsInEitherScheme) {
    addText(QStringLiteral("hello"));
    // sRGB relative luminance: each channel is linearised, then weighted by 0.2126, 0.7152 and
    // 0.0722.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The contrast ratio of two colours, from 1 for equal colours up to 21 for black against
    // white; the test asks for at least 3.
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const auto& [name, palette] : {std::pair{"light", App::AppearanceManager::lightPalette()},
                                        std::pair{"dark", App::AppearanceManager::darkPalette()}}) {
        QApplication::setPalette(palette);
        auto view = makeView();
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        auto* chip = view->findChild<QAbstractButton*>(QStringLiteral("chip_all"));
        ASSERT_NE(chip, nullptr);
        ASSERT_TRUE(chip->isChecked());
        // The chip as drawn over the highlight behind it.
        const QImage image = view->grab(QRect(chip->mapTo(view.get(), QPoint()), chip->size())).toImage();
        // The background: the commonest colour inside the capsule; the text: the colour farthest
        // from it.
        QHash<QRgb, int> counts;
        // Pixels are sampled from the middle half of the height and from a quarter of the width to
        // 4 pixels short of the right edge.
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            for (int x = image.width() / 4; x < image.width() - 4; ++x)
                ++counts[image.pixel(x, y)];
        }
        // Starting from 0 works whether or not such pixels exist, since counts.value returns 0 for
        // a colour that was not seen.
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(background))
                background = it.key();
        }
        // best starts at 1, the contrast of a colour with itself. It ends as the highest contrast
        // of any sampled colour against the background, which is taken to be the text.
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrast(QColor(it.key()), QColor(background)));
        EXPECT_GE(best, 3.0) << name << ": on " << QColor(background).name().toStdString();
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// The language switched while the panel is open: every text, the list's section headers among
// them, reads as in a panel built in the new language.
TEST_F(HistoryViewTest, ALiveLanguageSwitchRewritesThePanelAsOneBuiltAfterIt) {
    QApplication::setCursorFlashTime(0);
    addText(QStringLiteral("older"));
    const auto pinned = addText(QStringLiteral("pinned"));
    store->togglePin(pinned);
    addText(QStringLiteral("newer"));
    auto live = makeView();
    ASSERT_TRUE(Settle::untilAtRest({live.get()}));
    QListView* list = live->findChild<QListView*>(QStringLiteral("historyList"));
    // Row 0 is the pinned section's header, since the only pinned item sorts first. Its English
    // picture is kept to show that it changes once the catalogue is installed.
    const QRect pinnedHeader = list->visualRect(live->model().index(0));
    const QImage english = list->viewport()->grab().toImage().copy(pinnedHeader);

    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    // The fresh view is built after the catalogue is installed, so it is Polish from the start.
    // The polling below lets the live view catch up.
    auto fresh = makeView();
    ASSERT_TRUE(Settle::untilAtRest({live.get(), fresh.get()}));
    const auto differences = [&] {
        live->searchField()->clearFocus();
        fresh->searchField()->clearFocus();
        return LiveRestyle::differences(*live, *fresh);
    };
    Settle::waitUntil([&] { return differences().isEmpty(); });
    EXPECT_NE(list->viewport()->grab().toImage().copy(pinnedHeader), english) << "the header is retitled";
    EXPECT_EQ(differences().join(u'\n').toStdString(), "");
    // No text in the live view may be cut off in Polish.
    EXPECT_EQ(LiveRestyle::clippedTexts(*live).join(u'\n').toStdString(), "");
    // Quick Look over it speaks Polish too, its texts uncut.
    press(*live, Qt::Key_Space, {}, QStringLiteral(" "));
    // Quick Look may appear only through events, so the test waits for it before measuring its
    // texts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->quickLook() != nullptr; }, 2000));
    ASSERT_TRUE(Settle::untilAtRest({live.get()}));
    EXPECT_EQ(LiveRestyle::clippedTexts(*live->quickLook()).join(u'\n').toStdString(), "");
    // The folder may not be there yet: in a fresh build this can be the first picture taken.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QS_TEST_BINARY_DIR "/screenshots")));
    const QString shot = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots/quicklook-live-light-pl.png");
    EXPECT_TRUE(live->grab().save(shot)) << shot.toStdString();
    QCoreApplication::removeTranslator(&polish);
}

// Whether `widget` is placed by `layout` or by a layout inside it.
bool isLaidOutBy(QLayout& layout, QWidget* widget) {
    // Walks the layout's items and descends into nested layouts, stopping at the first item that
    // holds the widget.
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->widget() == widget || (item->layout() && isLaidOutBy(*item->layout(), widget)))
            return true;
    }
    return false;
}

// The shown widgets that their layouts place partly outside their parents: controls pushed past
// the panel's edge.
QStringList outsideTheirParents(QWidget& root) {
    // Only widgets visible within root and placed by their parent's layout are checked. A widget
    // counts when its geometry is not wholly inside the parent's rect, and its entry gives the
    // name, class, position and both sizes.
    QStringList found;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        QWidget* parent = widget->parentWidget();
        if (!widget->isVisibleTo(&root) || !parent->layout() || !isLaidOutBy(*parent->layout(), widget))
            continue;
        if (!parent->rect().contains(widget->geometry()))
            found << QStringLiteral("%1 (%2) at %3,%4 %5x%6 in %7x%8")
                         .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
                         .arg(widget->x())
                         .arg(widget->y())
                         .arg(widget->width())
                         .arg(widget->height())
                         .arg(parent->width())
                         .arg(parent->height());
    }
    return found;
}

// Fitted to a small screen, the panel shrinks within its minimum and keeps the list's share of its
// width; at its smallest, in Polish with every notice shown, no control leaves the panel and no
// text is cut off.
TEST_F(HistoryViewTest, ASmallScreenShrinksThePanelDownToASizeWhereEverythingFits) {
    for (int n = 30; n >= 1; --n)
        addText(QStringLiteral("item %1").arg(n));
    HistoryViewServices services;
    services.showHistoryKeys = [] {
        return QStringLiteral("Shift+Super+V");
    };
    services.accessibilityTrusted = [] {
        return false;
    };
    auto view = makeView(services);
    // The panel keeps kMargin on every side. On 960 × 540 the width stays 860 and the height drops
    // to 540 − 2 × margin. On 1024 × 600 the available height is 568, after the 32-pixel bar.
    // Below the minimum the panel stops at kMinimumWidth × kMinimumHeight.
    const int margin = PanelPlacement::kMargin;
    struct Case {
        const char* name;
        QRect available;
        QSize expected;
    };
    const Case cases[] = {
        {"room to spare", QRect(0, 0, 1920, 1080), QSize(860, 560)},
        {"960 × 540", QRect(0, 0, 960, 540), QSize(860, 540 - 2 * margin)},
        {"1024 × 600 below a top bar", QRect(0, 32, 1024, 568), QSize(860, 568 - 2 * margin)},
        {"853 × 480", QRect(0, 0, 853, 480), QSize(853 - 2 * margin, 480 - 2 * margin)},
        {"smaller than the smallest panel", QRect(0, 0, 640, 360),
         QSize(HistoryView::kMinimumWidth, HistoryView::kMinimumHeight)},
    };
    for (const Case& c : cases) {
        view->fitTo(c.available);
        EXPECT_EQ(view->size(), c.expected) << c.name;
        // The list column keeps its share of the width: kListWidth scaled by the new width over
        // kWidth, then rounded. With room to spare that is kListWidth itself.
        EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("listColumn"))->width(),
                  qRound(HistoryView::kListWidth * c.expected.width() / double(HistoryView::kWidth)))
            << c.name;
    }

    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    // Paused monitoring, a pick for the bar, the untrusted warning and Polish together give the
    // fullest header and footer at the smallest size.
    view->setMonitoringPaused(true);
    view->clickRow(view->model().visibleItem(0), true);
    ASSERT_TRUE(Settle::untilAtRest({view.get()}));
    // The language switch lays the panel out anew through posted events and timers: its texts fit
    // once that is done, however long a loaded machine takes.
    Settle::waitUntil([&] {
        return view->isAccessibilityWarningShown() && view->multiPasteBar()->isVisibleTo(view.get()) &&
               outsideTheirParents(*view).isEmpty() && LiveRestyle::clippedTexts(*view).isEmpty();
    });
    // The size is checked again after the wait: after the language switch the panel must still be
    // at its minimum.
    ASSERT_EQ(view->size(), QSize(HistoryView::kMinimumWidth, HistoryView::kMinimumHeight));
    ASSERT_TRUE(view->isAccessibilityWarningShown());
    ASSERT_TRUE(view->multiPasteBar()->isVisibleTo(view.get()));
    EXPECT_EQ(outsideTheirParents(*view).join(u'\n').toStdString(), "");
    EXPECT_EQ(LiveRestyle::clippedTexts(*view).join(u'\n').toStdString(), "");
    // More than 100 pixels must remain for rows once the header, the bar and the footer take their
    // room.
    EXPECT_GT(view->listView()->viewport()->height(), 100) << "room for rows";
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    QImage shot(view->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(200, 205, 215));
    view->render(&shot, {}, {}, QWidget::DrawChildren);
    EXPECT_TRUE(shot.save(directory + QStringLiteral("/history-panel-smallest-light-pl.png")));
    QCoreApplication::removeTranslator(&polish);
}

// While monitoring is paused the header says so, from the moment it is paused to the moment it is
// resumed, also while the panel is open, in the in-app language.
TEST_F(HistoryViewTest, ThePausedNoticeFollowsThePause) {
    auto view = makeView();
    EXPECT_FALSE(view->isPausedNoticeShown());
    view->setMonitoringPaused(true);
    EXPECT_TRUE(view->isPausedNoticeShown());
    EXPECT_TRUE(view->pausedNotice()->isVisible()) << "shown at once in the open panel";
    // The notice's text is its last QLabel. It must be plain text, so nothing in it is read as
    // markup.
    const auto* text = view->pausedNotice()->findChildren<QLabel*>().last();
    EXPECT_EQ(text->text(), QStringLiteral("Monitoring paused"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    // processEvents delivers the language change, and the same label object then shows the Polish
    // text.
    QCoreApplication::processEvents();
    EXPECT_EQ(text->text(), QStringLiteral("Monitorowanie wstrzymane"));
    QCoreApplication::removeTranslator(&polish);
    view->setMonitoringPaused(false);
    // Resuming hides the notice at once.
    EXPECT_FALSE(view->isPausedNoticeShown());
}

// While the history cannot be saved (another program holds the file's lock) the header says what is
// wrong and where, in the in-app language, and the copies stay listed; once the file takes them,
// the notice goes and the panel says that the history is saved again. Screenshots in light and
// dark, and in Polish.
TEST_F(HistoryViewTest, TheStorageNoticeFollowsTheTrouble) {
    addText(QStringLiteral("Meeting notes: ship the release on Friday, then write the changelog."));
    addText(QStringLiteral("ssh deploy@build.example.org"));
    // store is released first, so the old store is gone before a new one opens the file. The new
    // store has a 50 ms busy timeout and 20 ms between retries, so a lock shows up as a failure
    // quickly.
    store = nullptr;
    HistoryStore::Options options;
    options.databasePath = dir.filePath(QStringLiteral("history.sqlite"));
    options.images = images.get();
    options.defaults = &defaults;
    options.busyTimeoutMs = 50;
    options.retryDelayMs = 20;
    store = HistoryStore::open(options);
    ASSERT_TRUE(store);
    QApplication::setPalette(App::AppearanceManager::lightPalette());
    auto view = makeView();
    EXPECT_FALSE(view->isStorageNoticeShown());

    // A second connection named locker takes an exclusive transaction, which keeps the store from
    // writing. Only the handle leaves the scope; the connection stays registered under its name.
    const QString locker = QStringLiteral("locker");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), locker);
        db.setDatabaseName(options.databasePath);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    // The new copy is listed at once even though it cannot be saved. The notice appears once the
    // retries fail, polled for up to 20 seconds.
    addText(QStringLiteral("copied while the file is locked"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isStorageNoticeShown(); }, 20000));
    EXPECT_EQ(view->model().visibleItem(0)->plainText(), QStringLiteral("copied while the file is locked"));
    const auto* problem = view->storageNotice()->findChild<QLabel*>(QStringLiteral("storageProblem"));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text(), QStringLiteral("The history cannot be saved: another program is using it (%1)")
                                   .arg(options.databasePath));
    EXPECT_EQ(problem->textFormat(), Qt::PlainText);
    EXPECT_EQ(LiveRestyle::clippedTexts(*view).join(u'\n').toStdString(), "");

    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    // A fixed 300 ms pause before each picture gives the view time to repaint after the palette or
    // language change; it waits and checks nothing.
    const auto save = [&](const QString& name, const QColor& desktop) {
        QTest::qWait(300);
        QImage shot(view->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(desktop);
        view->render(&shot, {}, {}, QWidget::DrawChildren);
        const QString path =
            directory + QStringLiteral("/history-panel-storage-") + name + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    };
    save(QStringLiteral("light"), QColor(200, 205, 215));
    QApplication::setPalette(App::AppearanceManager::darkPalette());
    save(QStringLiteral("dark"), QColor(20, 20, 24));
    QApplication::setPalette(App::AppearanceManager::lightPalette());
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    QCoreApplication::processEvents();
    EXPECT_EQ(
        problem->text(),
        QStringLiteral("Nie można zapisać historii: używa jej inny program (%1)").arg(options.databasePath));
    save(QStringLiteral("light-pl"), QColor(200, 205, 215));
    QCoreApplication::removeTranslator(&polish);
    QCoreApplication::processEvents();

    {
        // The transaction is rolled back and the connection closed inside a scope, so no
        // QSqlDatabase handle is left when removeDatabase is called after it.
        QSqlDatabase db = QSqlDatabase::database(locker);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(locker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isStorageNoticeShown(); }, 20000));
    // With the lock gone the store saves again, and the short notice confirms it.
    EXPECT_TRUE(view->notice()->isVisible());
    EXPECT_EQ(view->notice()->text(), QStringLiteral("The history is saved again."));
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// Screenshots of one panel switched while open: to dark, back to light, then to Polish.
TEST_F(HistoryViewTest, ScreenshotsAfterLiveSwitches) {
    // One view is switched live three times and pictured after each switch. save waits for Settle
    // first, so each picture shows the settled restyle.
    addText(QStringLiteral("Meeting notes: ship the release on Friday, then write the changelog."));
    addKind(ItemType::url, QStringLiteral("https://www.debian.org/releases/bookworm/"));
    addKind(ItemType::code, QStringLiteral("fn main() {\n    println!(\"hello\");\n}"));
    addImage(QColor(64, 128, 200), QSize(400, 260), QStringLiteral("Quarterly report\nRevenue 12%"));
    const auto pinned = addText(QStringLiteral("ssh deploy@build.example.org"));
    store->togglePin(pinned);
    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    QApplication::setPalette(App::AppearanceManager::lightPalette());
    HistoryViewServices services;
    services.showHistoryKeys = [] {
        return QStringLiteral("Shift+Super+V");
    };
    auto view = makeView(services);
    ASSERT_TRUE(Settle::untilAtRest({view.get()}));
    const auto save = [&](const QString& name, const QColor& desktop) {
        EXPECT_TRUE(Settle::untilAtRest({view.get()}));
        QImage shot(view->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(desktop);
        view->render(&shot, {}, {}, QWidget::DrawChildren);
        const QString path =
            directory + QStringLiteral("/history-panel-live-") + name + QStringLiteral(".png");
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
    };
    QApplication::setPalette(App::AppearanceManager::darkPalette());
    save(QStringLiteral("dark"), QColor(20, 20, 24));
    QApplication::setPalette(App::AppearanceManager::lightPalette());
    save(QStringLiteral("light"), QColor(200, 205, 215));
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    QCoreApplication::installTranslator(&polish);
    save(QStringLiteral("light-pl"), QColor(200, 205, 215));
    QCoreApplication::removeTranslator(&polish);
    QApplication::setPalette(QApplication::style()->standardPalette());
}

// Screenshots of a realistic history in light and dark, for a person to look at.
TEST_F(HistoryViewTest, Screenshots) {
    // Three applications are installed, so the rows from them show real names and icons in the
    // source menu.
    InstalledApplications installed;
    installed.install(QStringLiteral("org.gnome.Evolution"), "Name=Evolution\n", QColor(60, 130, 220));
    installed.install(QStringLiteral("org.gnome.TextEditor"), "Name=Text Editor\n", QColor(240, 180, 40));
    installed.install(QStringLiteral("org.kde.konsole"), "Name=Konsole\n", QColor(70, 160, 100));
    addText(QStringLiteral(
        "Meeting notes: ship the release on Friday, then write the changelog and tell the team."));
    auto code = NewClipboardItem{};
    code.type = ItemType::code;
    code.plainText = QStringLiteral("fn main() {\n    println!(\"hello\");\n}");
    code.detectedLanguage = QStringLiteral("rust");
    code.sourceAppBundleID = QStringLiteral("org.kde.konsole");
    add(code);
    addKind(ItemType::url, QStringLiteral("https://www.debian.org/releases/bookworm/"));
    addKind(ItemType::color, QStringLiteral("#3E8EDE"));
    addText(QStringLiteral("TODO: rename the build flag"), QStringLiteral("org.gnome.TextEditor"));
    addText(QStringLiteral("anna.kowalska@example.com"), QStringLiteral("org.gnome.Evolution"));
    addKind(ItemType::file, QStringLiteral("/home/anna/Documents/budget.ods"));
    addImage(QColor(64, 128, 200), QSize(400, 260), QStringLiteral("Quarterly report\nRevenue 12%"));
    const auto pinned = addText(QStringLiteral("ssh deploy@build.example.org"));
    store->togglePin(pinned);
    addKind(ItemType::snippet, QStringLiteral("Kind regards, Anna"));

    const QString directory = QStringLiteral(QS_TEST_BINARY_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(directory));
    // Light and dark in English, and light in Polish.
    QTranslator polish;
    ASSERT_TRUE(polish.load(QStringLiteral(QS_TEST_BINARY_DIR "/src/App/quillstack_pl.qm")));
    // Three runs: light English, dark English and light Polish. The Polish catalogue is installed
    // only for the last run and removed at its end.
    for (const auto& [dark, inPolish] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        if (inPolish)
            QCoreApplication::installTranslator(&polish);
        const QString suffix =
            QStringLiteral("-%1%2.png").arg(dark ? "dark" : "light", inPolish ? "-pl" : "");
        // Dark here means the style's own palette with six roles overridden, not the application's
        // dark palette used by the other tests.
        QPalette palette = QApplication::style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(40, 40, 44));
            palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
            palette.setColor(QPalette::Base, QColor(30, 30, 34));
            palette.setColor(QPalette::Text, QColor(235, 235, 240));
            palette.setColor(QPalette::Button, QColor(55, 55, 60));
            palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
        }
        QApplication::setPalette(palette);
        HistoryViewServices services;
        services.showHistoryKeys = [] {
            return QStringLiteral("Shift+Super+V");
        };
        // In Polish, the longest footer: with the permission warning beside the key hints.
        services.accessibilityTrusted = [inPolish] {
            return !inPolish;
        };
        services.appIcon = &AppIconCache::icon;
        services.performSmartAction = [](const ContentClassifier::SmartAction& action,
                                         const ContentClassifier::Replies& replies) {
            ContentClassifier::perform(action, replies);
        };
        auto view = makeView(services);
        // The pinned row is picked so the first picture shows the bar; the pick is cleared before
        // the menu picture.
        view->model().toggleMulti(pinned->id());
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        auto save = [&](const QString& name) {
            QImage shot(view->size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215));
            view->render(&shot, {}, {}, QWidget::DrawChildren);
            const QString path = directory + u'/' + name + suffix;
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
        };
        save(QStringLiteral("history-panel"));

        // The same with the source-application menu open below its button.
        view->model().clearMultiSelection();
        QMenu* menu = view->appFilterButton()->menu();
        // The menu pops up 4 pixels below the button's bottom-left corner, mapped to screen
        // coordinates.
        const QPoint below =
            view->appFilterButton()->mapTo(view.get(), view->appFilterButton()->rect().bottomLeft());
        menu->popup(view->mapToGlobal(below + QPoint(0, 4)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, Settle::kDeadlineMs));
        ASSERT_TRUE(Settle::untilAtRest({view.get(), menu}));
        // The image is widened or heightened as needed to take in the menu, which can reach past
        // the view. The view is drawn first and the menu over it, at its offset.
        const QPoint menuAt = view->mapFromGlobal(menu->pos());
        QImage withMenu(
            view->size().expandedTo(QSize(menuAt.x() + menu->width(), menuAt.y() + menu->height())),
            QImage::Format_ARGB32_Premultiplied);
        withMenu.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215));
        view->render(&withMenu, {}, {}, QWidget::DrawChildren);
        menu->render(&withMenu, menuAt, {}, QWidget::DrawWindowBackground | QWidget::DrawChildren);
        menu->hide();
        const QString menuPath = directory + QStringLiteral("/history-panel-app-filter") + suffix;
        EXPECT_TRUE(withMenu.save(menuPath)) << menuPath.toStdString();

        // The message of an action that pasted nothing.
        NewClipboardItem broken;
        broken.plainText = QStringLiteral("[1, 2,]");
        broken.contentTagsRaw = QStringLiteral("json");
        const auto stale = add(broken);
        view->model().clearMultiSelection();
        ASSERT_TRUE(triggerMenuEntry(
            *view, stale,
            ContentClassifier::SmartAction{ContentClassifier::SmartAction::Kind::pastePrettyJSON, {}}
                .title()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->notice()->isVisible(); }, 10000));
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        save(QStringLiteral("history-panel-notice"));
        store->deleteItem(stale);
        // Without XTest: the footer's warning.
        services.accessibilityTrusted = [] {
            return false;
        };
        view = makeView(services);
        ASSERT_TRUE(Settle::untilAtRest({view.get()}));
        save(QStringLiteral("history-panel-no-automatic-pasting"));
        if (inPolish)
            QCoreApplication::removeTranslator(&polish);
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
}

} // namespace
