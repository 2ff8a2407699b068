// Quick Look and the editor's promotion card: what closes them and what does not, Quick Look's
// recognised-text block and fixed card, and the card's colours that ignore the appearance.
#include "PreviewFixture.h"

#include <Capture/VeskIntegration.h>
#include <UI/Preview/AsyncImagePreview.h>
#include <UI/Preview/QuickLookView.h>
#include <UI/Preview/VeskPromoOverlay.h>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

// Fixture for Quick Look and the promotion card. Each overlay is built at 860x560 and shown. Its
// close callback bumps `closed`, the card's open callback records URLs in `opened`, and Quick
// Look's paste callback appends to the fixture's `pasted`.
class OverlayTest : public PreviewFixture {
protected:
    // The caller owns the returned view. Its callbacks capture `this`, so the view must not
    // outlive the fixture.
    std::unique_ptr<QuickLookView> quickLook(const ClipboardItemPtr& shown) {
        auto view = std::make_unique<QuickLookView>(
            shown, [this] { ++closed; }, [this](const QString& text) { pasted << text; }, services);
        view->resize(860, 560);
        view->show();
        return view;
    }
    std::unique_ptr<VeskPromoOverlay> promo() {
        auto card = std::make_unique<VeskPromoOverlay>([this] { ++closed; },
                                                       [this](const QUrl& url) { opened << url; });
        card->resize(860, 560);
        card->show();
        return card;
    }

    // Shared by both overlays and never reset by the helpers, so it adds up across a test unless a
    // test zeroes it.
    int closed = 0;
    QList<QUrl> opened;
};

// With a 620x420 card centred in 860x560, the card spans x 120..740 and y 70..490. So (10,10) on
// the view lands on the backdrop, and (300,200) in card coordinates is inside the card.
TEST_F(OverlayTest, QuickLookClosesOnTheBackdropAndItsButtonOnly) {
    auto view = quickLook(item(ItemType::text, QStringLiteral("Hello")));
    const QRect card = view->cardGeometry();
    EXPECT_EQ(card.size(), QSize(620, 420));
    EXPECT_EQ(card.center(), view->rect().center());
    QTest::mouseClick(view->findChild<QWidget*>(QStringLiteral("quickLookCard")), Qt::LeftButton, {},
                      QPoint(300, 200));
    EXPECT_EQ(closed, 0) << "a press inside the card";
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(closed, 1);
    // The count goes on from the backdrop click, so the button brings it to 2.
    view->findChild<QAbstractButton*>(QStringLiteral("quickLookClose"))->click();
    EXPECT_EQ(closed, 2);
}

// An empty QString gives no block while two spaces do, so the block depends on the text being
// non-empty, not on it holding visible characters.
TEST_F(OverlayTest, QuickLookRecognisedTextBlockAndFixedCard) {
    const struct {
        const char* name;
        std::optional<QString> ocr;
        bool block;
    } cases[] = {
        {"none", std::nullopt, false},
        {"empty", QString(), false},
        {"white space counts", QStringLiteral("  "), true},
        {"text", QStringLiteral("Invoice 7\nTotal 12"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = quickLook(picture(QSize(900, 600), c.ocr));
        EXPECT_EQ(view->hasOCRBlock(), c.block);
        EXPECT_EQ(view->title(), QStringLiteral("Image"));
        // Without a block the paste button is absent and `findChild` would return null.
        if (!c.block)
            continue;
        // `pasted` adds up across loop iterations, so each case starts from empty.
        pasted.clear();
        view->findChild<QAbstractButton*>(QStringLiteral("pasteOCRText"))->click();
        // The recognised text is pasted unchanged, white space included.
        EXPECT_EQ(pasted, QStringList{*c.ocr});
    }

    // Whatever the text, the card keeps its size and the text scrolls inside.
    auto view = quickLook(item(ItemType::text, QStringLiteral("line\n").repeated(2000)));
    // Sizes are read only once the view has settled, so a size caught in the middle of a change is
    // not what gets compared.
    ASSERT_TRUE(Settle::untilAtRest({view.get()}));
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("quickLookCard"))->size(), QSize(620, 420));
    auto* text = qobject_cast<QPlainTextEdit*>(view->content());
    ASSERT_NE(text, nullptr);
    // A maximum above zero means the 2000 lines overflow the fixed card and scroll inside it.
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
}

TEST_F(OverlayTest, QuickLookPictureIsBoundedByTheCard) {
    auto view = quickLook(picture(QSize(3000, 2400)));
    auto* shown = view->findChild<PictureView*>(QStringLiteral("quickLookPicture"));
    ASSERT_NE(shown, nullptr);
    // The picture is loaded asynchronously, so the test waits up to ten seconds for it to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->image().isNull(); }, 10000));
    // The limits are in logical pixels scaled by the device pixel ratio, so the check holds on
    // high-density screens.
    EXPECT_LE(shown->image().width(), qRound(588 * view->devicePixelRatioF()));
    EXPECT_LE(shown->image().height(), qRound(420 * view->devicePixelRatioF()));
}

// Of all the ways tried, only a press inside the card leaves it open, and only Download opens the
// website.
TEST_F(OverlayTest, PromotionCardWaysOut) {
    const struct {
        const char* name;
        std::function<void(VeskPromoOverlay&)> act;
        int closes;
        bool opensPage;
    } cases[] = {
        {"backdrop",
         [](VeskPromoOverlay& card) { QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(8, 8)); }, 1,
         false},
        {"inside the card",
         [](VeskPromoOverlay& card) {
             QTest::mouseClick(card.findChild<QWidget*>(QStringLiteral("veskCard")), Qt::LeftButton, {},
                               QPoint(40, 60));
         },
         0, false},
        {"escape", [](VeskPromoOverlay& card) { QTest::keyClick(&card, Qt::Key_Escape); }, 1, false},
        {"close", [](VeskPromoOverlay& card) { card.findChild<QAbstractButton*>("veskClose")->click(); }, 1,
         false},
        {"not now", [](VeskPromoOverlay& card) { card.findChild<QAbstractButton*>("veskNotNow")->click(); },
         1, false},
        {"download",
         [](VeskPromoOverlay& card) { card.findChild<QAbstractButton*>("veskDownload")->click(); }, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters are reset for each case because the fixture lives across every loop iteration.
        closed = 0;
        opened.clear();
        auto card = promo();
        c.act(*card);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(opened, c.opensPage ? QList<QUrl>{VeskIntegration::websiteURL()} : QList<QUrl>{});
    }
}

TEST_F(OverlayTest, PromotionCardLooksTheSameInLightAndDark) {
    QImage shots[2];
    for (const bool dark : {false, true}) {
        // `setDark` processes events, so the new palette has reached every widget before the card
        // is built.
        setDark(dark);
        auto card = promo();
        // Within the card, clear of its rounded corners, where the dimmed panel shows through.
        shots[dark] = card->grab(card->cardGeometry().adjusted(20, 20, -20, -20)).toImage();
    }
    EXPECT_FALSE(shots[0].isNull());
    // The two grabs must be equal pixel for pixel.
    EXPECT_EQ(shots[0], shots[1]);
}

} // namespace
