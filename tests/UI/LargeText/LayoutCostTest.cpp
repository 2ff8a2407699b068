// What a text's layout costs, in plain letters, and where a costly line is cut into pieces of
// bounded cost: never inside a surrogate pair, a flag or after a joiner, and nothing lost.
#include <UI/LargeText/LayoutCost.h>

#include <QString>

#include <gtest/gtest.h>

namespace {

const QString kMark(1, QChar(0x0301));
const QString kFlag = QStringLiteral("\U0001F1F5\U0001F1F1");
const QString kFamily = QStringLiteral("\U0001F468\u200d\U0001F469\u200d\U0001F467\u200d\U0001F466");

TEST(LayoutCost, PicturesMarksAndBidiControlsCostMoreThanTheirLength) {
    const qsizetype letters = LayoutCost::of(QStringLiteral("abcdefgh"));
    EXPECT_EQ(letters, 8);
    EXPECT_EQ(LayoutCost::of(QStringLiteral("\u4f60\u597d \U00020000")), 4) << "ideographs are letters";
    // A flag and a family are a picture each, like a single emoji; a skin tone joins its emoji.
    const qsizetype picture = LayoutCost::of(QStringLiteral("\U0001F600"));
    EXPECT_GT(picture, 50 * letters);
    EXPECT_EQ(LayoutCost::of(kFlag), picture + 1);
    EXPECT_EQ(LayoutCost::of(kFamily), picture + 6);
    EXPECT_EQ(LayoutCost::of(QStringLiteral("\U0001F44D\U0001F3FD")), picture + 1);
    EXPECT_EQ(LayoutCost::of(QStringLiteral("1\ufe0f\u20e3")), picture + 4) << "a keycap";
    // Marks grow with the number under one letter; controls cost more than letters.
    EXPECT_GT(LayoutCost::of(QStringLiteral("a") + kMark.repeated(4000)),
              4 * LayoutCost::of(QStringLiteral("a") + kMark.repeated(1000)));
    EXPECT_GT(LayoutCost::of(QStringLiteral("\u202e\u200f\u2067")), 3 * 8);
}

TEST(LayoutCost, PiecesCostAtMostTheBudgetAndHoldTheWholeText) {
    constexpr qsizetype kBudget = 4096;
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"plain letters", QStringLiteral("plain words ").repeated(300)},
        {"a letter under marks", QStringLiteral("a") + kMark.repeated(20000)},
        {"flags", kFlag.repeated(500)},
        {"families", kFamily.repeated(300)},
        {"emoji among words", (QStringLiteral("ok \U0001F600 ") + kFlag).repeated(200)},
        {"bidirectional controls", QStringLiteral("\u202e\u202d\u202b\u200f\u2067").repeated(2000)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<qsizetype> starts = LayoutCost::pieceStarts(test.text, kBudget);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts.front(), 0);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : test.text.size();
            ASSERT_LT(starts[i], end);
            const QStringView piece = QStringView(test.text).sliced(starts[i], end - starts[i]);
            EXPECT_LE(LayoutCost::of(piece), kBudget);
            // Never inside a pair of units, a flag (its second letter only ever follows its first
            // here) or a joined sequence.
            EXPECT_FALSE(piece.front().isLowSurrogate());
            EXPECT_FALSE(piece.startsWith(kFlag.sliced(2)));
            if (i > 0) {
                EXPECT_NE(test.text[starts[i] - 1], QChar(0x200d));
            }
        }
        // Costly texts come in several pieces; a text within the budget in one.
        EXPECT_EQ(starts.size() == 1, LayoutCost::of(test.text) <= kBudget);
    }
}

} // namespace
