// The text a paste into one of our own fields takes, read from the real X server of the test session:
// the clipboard and PRIMARY of xclip, of a test owner of our own and of Qt in this very process; an
// owner that never answers costs the read's bound and says so.
#include "Platform/X11/X11TextPasteReader.h"
#include "TestSession.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using Platform::PasteboardClip;
using Platform::TextPasteReader;
using Platform::X11::X11TextPasteReader;
using TestSession::Child;
using Selection = TextPasteReader::Selection;

namespace {

// Short, so that a silent owner costs the test little; the program waits kTimeout.
constexpr std::chrono::milliseconds kTimeout{400};

class X11TextPasteReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Makes the test owner own `selection`, offering each target with its bytes; `options` go first.
    void own(const QString& selection, const QList<std::pair<QString, QByteArray>>& offers,
             const QStringList& options = {}) {
        const QStringList arguments =
            options + QStringList{"--selection", selection} + TestSession::offerArguments(offers, dir.path());
        owners.push_back(std::make_unique<Child>(QStringLiteral(QS_TEST_SELECTION_OWNER), arguments));
        ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("owner")).has_value());
    }

    PasteboardClip read(Selection selection) {
        // Generous: a silent owner costs kTimeout, the rest a round trip or two.
        const std::optional<PasteboardClip> clip = TestSession::result(reader.readText(selection), 30000);
        EXPECT_TRUE(clip.has_value()) << "the read never finished";
        return clip.value_or(PasteboardClip{});
    }

    X11TextPasteReader reader{kTimeout};
    QTemporaryDir dir;
    std::vector<std::unique_ptr<Child>> owners;
};

struct Offer {
    const char* name;
    QList<std::pair<QString, QByteArray>> offers;
    QStringList options;
    // The text pasted; nullopt when nothing is.
    std::optional<QString> text;
    bool timedOut = false;
};

void PrintTo(const Offer& offer, std::ostream* out) {
    *out << offer.name;
}

class OfferedText : public X11TextPasteReaderTest, public ::testing::WithParamInterface<Offer> {};

// Each offer on the clipboard, then on PRIMARY while the clipboard holds another text: the paste
// takes the selection it was asked for, and only that selection's text.
TEST_P(OfferedText, IsPastedFromTheSelectionAskedFor) {
    const Offer& offer = GetParam();
    for (const auto& [asked, other] : {std::pair{Selection::clipboard, QStringLiteral("PRIMARY")},
                                       std::pair{Selection::primary, QStringLiteral("CLIPBOARD")}}) {
        const QString name =
            asked == Selection::clipboard ? QStringLiteral("CLIPBOARD") : QStringLiteral("PRIMARY");
        SCOPED_TRACE(name.toStdString());
        own(other, {{QStringLiteral("UTF8_STRING"), "the other selection"}});
        own(name, offer.offers, offer.options);
        const PasteboardClip clip = read(asked);
        EXPECT_EQ(clip.string, offer.text);
        EXPECT_EQ(clip.timedOut, offer.timedOut);
        owners.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Offers, OfferedText,
    ::testing::Values(
        Offer{"utf8", {{"UTF8_STRING", "zażółć gęślą jaźń"}}, {}, QStringLiteral("zażółć gęślą jaźń")},
        Offer{"latin1Only", {{"STRING", "caf\xe9"}}, {}, QStringLiteral("café")},
        Offer{"plainTextMime", {{"text/plain;charset=utf-8", "–dash"}}, {}, QStringLiteral("–dash")},
        // A file manager's copy is pasted into a field as the text it offers, not as its files.
        Offer{"filesWithText",
              {{"text/uri-list", "file:///tmp/a.txt\r\n"},
               {"x-special/gnome-copied-files", "copy\nfile:///tmp/a.txt"},
               {"UTF8_STRING", "/tmp/a.txt"}},
              {},
              QStringLiteral("/tmp/a.txt")},
        // Rich text is pasted as its plain text.
        Offer{"htmlBesideText",
              {{"text/html", "<b>bold</b>"}, {"UTF8_STRING", "bold"}},
              {},
              QStringLiteral("bold")},
        Offer{"pictureOnly", {{"image/png", "\x89PNG\r\n"}}, {}, std::nullopt},
        Offer{"htmlOnly", {{"text/html", "<b>bold</b>"}}, {}, std::nullopt},
        // An owner that takes the selection and never answers, or answers only its list of targets.
        Offer{"silentOwner", {{"UTF8_STRING", "never sent"}}, {"--silent"}, std::nullopt, true},
        Offer{"silentAfterTargets",
              {{"UTF8_STRING", "never sent"}},
              {"--silent-after-targets"},
              std::nullopt,
              true},
        // Several megabytes come in increments.
        Offer{"increments",
              {{"UTF8_STRING", QByteArray(3 * 1024 * 1024, 'i')}},
              {},
              QString(3 * 1024 * 1024, u'i')}),
    [](const ::testing::TestParamInfo<Offer>& info) { return std::string(info.param.name); });

// Whether PRIMARY has an owner, as the server has it now.
bool primaryOwned() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, XCB_ATOM_PRIMARY), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    xcb_disconnect(c);
    return owned;
}

// A selection nobody owns (its owner has gone) has nothing to paste, and no owner to wait for.
TEST_F(X11TextPasteReaderTest, ASelectionWithoutOwnerHasNothingToPaste) {
    own(QStringLiteral("PRIMARY"), {{QStringLiteral("UTF8_STRING"), "gone soon"}});
    owners.clear();
    ASSERT_TRUE(TestSession::waitUntil([] { return !primaryOwned(); })) << "the owner's selection stayed";
    const PasteboardClip clip = read(Selection::primary);
    EXPECT_FALSE(clip.string.has_value());
    EXPECT_FALSE(clip.timedOut);
}

// Our own selections are served by the GUI thread while the read waits for them on its own thread.
TEST_F(X11TextPasteReaderTest, OurOwnSelectionsAreReadBack) {
    QGuiApplication::clipboard()->setText(QStringLiteral("ours, copied"), QClipboard::Clipboard);
    QGuiApplication::clipboard()->setText(QStringLiteral("ours, selected"), QClipboard::Selection);
    EXPECT_EQ(read(Selection::clipboard).string, QStringLiteral("ours, copied"));
    EXPECT_EQ(read(Selection::primary).string, QStringLiteral("ours, selected"));
}

// A silent owner delays only the paste behind it: the next copy is read as usual.
TEST_F(X11TextPasteReaderTest, APasteAfterASilentOwnerReadsTheNextCopy) {
    own(QStringLiteral("CLIPBOARD"), {{QStringLiteral("UTF8_STRING"), "never sent"}},
        {QStringLiteral("--silent")});
    QFuture<PasteboardClip> hung = reader.readText(Selection::clipboard);
    own(QStringLiteral("CLIPBOARD"), {{QStringLiteral("UTF8_STRING"), "after the silent owner"}});
    const PasteboardClip next = read(Selection::clipboard);
    const std::optional<PasteboardClip> first = TestSession::result(hung, 30000);
    ASSERT_TRUE(first.has_value());
    // The first read met the silent owner, or (on a slow machine) already the next one.
    EXPECT_TRUE(first->timedOut || first->string == QStringLiteral("after the silent owner"));
    EXPECT_EQ(next.string, QStringLiteral("after the silent owner"));
}

} // namespace
