/*
 * Tests MarkdownDetector: the score-based looksLikeMarkdown, codeLooksLikeMarkdown for text copied
 * from a code editor, and isMarkdownLanguage. Parameterised cases pin each scoring rule and its
 * limits: line rules stop after 120 lines, and whole-text searches stop at kWholeTextLimit. The
 * MarkdownLookalikes snippets check that code which scores as Markdown stays code. Timing tests
 * feed megabyte inputs, and referenceLooksLikeMarkdown restates the scoring with
 * QRegularExpression so that 30000 random short texts can check that the scanners agree with it.
 */
#include "Analysis/MarkdownDetector.h"
#include "Analysis/CodeDetector.h"

#include <MarkdownLookalikes.h>

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One row: name labels the case, and isMarkdown is the expected looksLikeMarkdown result.
struct MarkdownCase {
    const char* name;
    QString text;
    bool isMarkdown;
};

class MarkdownDetectorLooksLike : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(MarkdownDetectorLooksLike, ScoresTheText) {
    const MarkdownCase& c = GetParam();
    EXPECT_EQ(MarkdownDetector::looksLikeMarkdown(c.text), c.isMarkdown) << c.name;
}

QString lines(int count, const QString& line) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(line);
    return list.join(u'\n');
}

// The threshold is 3, as in the reference below. A heading scores 3 and one list item 2, so two
// items give 4. A task item scores 2 + 3. One table row scores 2, and two rows 4. "------" is a
// delimiter row (3) plus a thematic break (1). "--- || ---" holds more than one bar, so it scores
// nothing. "**" trims to two characters and fails at once. The inline marks score 1 each, 3 in
// total, and snake_case gives only the code span's 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownDetectorLooksLike,
    ::testing::Values(
        MarkdownCase{"twoCharacters", QStringLiteral("  **  "), false},
        MarkdownCase{"heading", QStringLiteral("# Title"), true},
        MarkdownCase{"headingIndented", QStringLiteral("\t  ## Title"), true},
        MarkdownCase{"hashtagIsNoHeading", QStringLiteral("#hashtag"), false},
        MarkdownCase{"sevenHashes", QStringLiteral("####### seven"), false},
        MarkdownCase{"oneListItem", QStringLiteral("- item"), false},
        MarkdownCase{"twoListItems", QStringLiteral("- one\n- two"), true},
        MarkdownCase{"numberedItems", QStringLiteral("1. one\n2. two"), true},
        MarkdownCase{"taskItem", QStringLiteral("- [ ] task"), true},
        MarkdownCase{"oneQuote", QStringLiteral("> quote"), false},
        MarkdownCase{"twoQuotes", QStringLiteral("> quote\n>"), true},
        MarkdownCase{"fence", QStringLiteral("```\ncode\n```"), true},
        MarkdownCase{"tildeFence", QStringLiteral("~~~\ncode"), true},
        MarkdownCase{"oneTableRow", QStringLiteral("| a | b |"), false},
        MarkdownCase{"tableRows", QStringLiteral("| a | b |\n| c | d |"), true},
        MarkdownCase{"barPairNeedsContent", QStringLiteral("||\n||"), false},
        MarkdownCase{"delimiterRow", QStringLiteral("---|:---:"), true},
        MarkdownCase{"sixHyphensAreTwoCells", QStringLiteral("------"), true},
        // Three hyphens are one cell only: a thematic break (+1), not a delimiter row.
        MarkdownCase{"threeHyphens", QStringLiteral("---"), false},
        MarkdownCase{"delimiterWithTwoBars", QStringLiteral("--- || ---"), false},
        MarkdownCase{"inlineLink", QStringLiteral("see [docs](https://example.com)"), true},
        MarkdownCase{"emptyLinkText", QStringLiteral("see [](x)"), false},
        MarkdownCase{"image", QStringLiteral("![](pic.png)"), true},
        MarkdownCase{"bareUrl", QStringLiteral("see https://example.com now"), false},
        MarkdownCase{"emphasisAlone", QStringLiteral("a *word* here"), false},
        MarkdownCase{"inlineMarks", QStringLiteral("**bold** and *it*, and `code`"), true},
        MarkdownCase{"underscoreMarks", QStringLiteral("__bold__ and _it_. `x`"), true},
        MarkdownCase{"snakeCaseIsNoEmphasis", QStringLiteral("call my_var_name and `x`"), false},
        MarkdownCase{"headingOnLine121", lines(120, QStringLiteral("x")) + QStringLiteral("\n# Late"), false},
        MarkdownCase{"headingOnLine120", lines(119, QStringLiteral("x")) + QStringLiteral("\n# Late"), true},
        MarkdownCase{"linkOnLine500", lines(499, QStringLiteral("x")) + QStringLiteral("\n[a](b)"), true},
        // The whole-text searches stop at the first 64 KB.
        MarkdownCase{"linkBeyondSearchWindow",
                     QString(MarkdownDetector::kWholeTextLimit, u'x') + QStringLiteral(" [a](b)"), false}),
    [](const ::testing::TestParamInfo<MarkdownCase>& info) { return std::string(info.param.name); });

// Code copied from a programmers' editor scores as Markdown by the rules (its regular expressions,
// template strings, products and comments make links, code spans, emphasis and headings), yet stays
// code; a Markdown file copied from the same editor stays Markdown, code in fences and spans and all.
TEST(MarkdownDetector, CodeThatScoresAsMarkdownIsCodeAndMarkdownFilesAreMarkdown) {
    // Each code snippet must first score as Markdown and count as code for the editor "code". The
    // EXPECT_FALSE that follows then shows codeLooksLikeMarkdown rejecting text that the score
    // alone accepts.
    const QString editor = QStringLiteral("code");
    for (const MarkdownLookalikes::Snippet& snippet : MarkdownLookalikes::code()) {
        SCOPED_TRACE(snippet.name);
        ASSERT_TRUE(MarkdownDetector::looksLikeMarkdown(snippet.text)) << "no lookalike";
        ASSERT_TRUE(CodeDetector::isCode(snippet.text, editor));
        EXPECT_FALSE(MarkdownDetector::codeLooksLikeMarkdown(snippet.text));
    }
    // Markdown files from the same editor are code items too, yet they must still be accepted.
    for (const MarkdownLookalikes::Snippet& snippet : MarkdownLookalikes::markdown()) {
        SCOPED_TRACE(snippet.name);
        ASSERT_TRUE(CodeDetector::isCode(snippet.text, editor))
            << "copied from the editor, it is a code item";
        EXPECT_TRUE(MarkdownDetector::codeLooksLikeMarkdown(snippet.text));
    }
    // What does not look like Markdown is not taken for it.
    EXPECT_FALSE(MarkdownDetector::codeLooksLikeMarkdown(QStringLiteral("int main() {\n    return 0;\n}\n")));
    EXPECT_FALSE(MarkdownDetector::codeLooksLikeMarkdown(QString()));
}

// The parts of a Markdown text taken out before its words are weighed (fences, spans, link
// targets) are found line by line; lines full of their openings without an end finish at once.
TEST(MarkdownDetector, CodeLookalikesOfAMegabyteFinish) {
    // Each clip is about 2^20 characters: 2^19 two-character pieces, or 2^17 eight-character fence
    // pieces. Each starts with or holds a heading so that it scores.
    const QStringList clips = {
        QStringLiteral("# t\n") + QStringLiteral("](").repeated(1 << 19),
        QStringLiteral("# t\n") + QStringLiteral("`a").repeated(1 << 19),
        QStringLiteral("```\n# t\n").repeated(1 << 17),
    };
    for (const QString& clip : clips) {
        QElapsedTimer timer;
        timer.start();
        MarkdownDetector::codeLooksLikeMarkdown(clip);
        // The time is only recorded. The test passes once every call returns.
        RecordProperty("ms", static_cast<int>(timer.elapsed()));
    }
}

// Names are matched without regard to case ("MD", "gfm"). nullopt is rejected, and so is "mdown".
TEST(MarkdownDetector, MarkdownLanguageNames) {
    EXPECT_TRUE(MarkdownDetector::isMarkdownLanguage(QStringLiteral("Markdown")));
    EXPECT_TRUE(MarkdownDetector::isMarkdownLanguage(QStringLiteral("MD")));
    EXPECT_TRUE(MarkdownDetector::isMarkdownLanguage(QStringLiteral("gfm")));
    EXPECT_TRUE(MarkdownDetector::isMarkdownLanguage(QStringLiteral("mkd")));
    EXPECT_FALSE(MarkdownDetector::isMarkdownLanguage(std::nullopt));
    EXPECT_FALSE(MarkdownDetector::isMarkdownLanguage(QStringLiteral("mdown")));
}

// Pathological inputs for pattern matching: every scanner is linear, so these complete at once.
// (The time is printed for information; the benchmarks hold the figures.)
TEST(MarkdownDetector, AdversarialMegabyteClipsFinish) {
    // 2^20 characters drawn from Markdown marks with the fixed seed 7, so every run sees the same
    // text.
    QString random;
    random.reserve(1 << 20);
    QRandomGenerator generator(7);
    const QString alphabet = QStringLiteral("*_[](`!|-: ");
    for (int i = 0; i < (1 << 20); ++i)
        random.append(alphabet[generator.bounded(alphabet.size())]);
    // The other clips are brackets that never close, repeated openers, a run of hyphens spoiled by
    // its last character, a table row with no closing bar, and underscores that are only closed by
    // a final '*'.
    const QStringList clips = {
        random,
        QString(1 << 20, u'['),
        QStringLiteral("*_[").repeated((1 << 20) / 3),
        QStringLiteral("[a]").repeated((1 << 20) / 3),
        QString(1 << 20, u'-') + u'x',
        QStringLiteral("|") + QString(1 << 20, u'a'),
        QStringLiteral(" _a").repeated((1 << 20) / 3) + u'*',
    };
    for (const QString& clip : clips) {
        QElapsedTimer timer;
        timer.start();
        MarkdownDetector::looksLikeMarkdown(clip);
        RecordProperty("ms", static_cast<int>(timer.elapsed()));
    }
}

// The scoring written with the regular expressions themselves, for short ASCII texts where a
// backtracking engine is harmless. The detector's scanners must agree with it on every input.
bool referenceLooksLikeMarkdown(const QString& text) {
    // Texts shorter than three characters after trimming score nothing, matching the
    // "twoCharacters" case.
    const QString trimmed = text.trimmed();
    if (trimmed.size() < 3)
        return false;
    // Compiled patterns are kept across calls and keyed by the literal's address, so the 30000
    // rounds do not recompile them.
    static QHash<const char*, QRegularExpression> compiled;
    auto matches = [](const char* pattern, const QString& subject) {
        auto found = compiled.find(pattern);
        if (found == compiled.end())
            found = compiled.insert(pattern, QRegularExpression(QString::fromLatin1(pattern)));
        return found->match(subject).hasMatch();
    };
    int score = 0;
    const QStringList allLines = trimmed.split(u'\n');
    // Only the first 120 lines get the per-line rules, and each line is trimmed, so indentation
    // does not matter.
    for (const QString& raw : allLines.mid(0, 120)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        score += matches("^#{1,6}\\s+\\S", line) ? 3 : 0;
        score += matches("^([-*+]|\\d+\\.)\\s+\\S", line) ? 2 : 0;
        score += matches("^[-*+]\\s+\\[[ xX]\\]\\s", line) ? 3 : 0;
        score += (line.startsWith(QStringLiteral("> ")) || line == QStringLiteral(">")) ? 2 : 0;
        score += (line.startsWith(QStringLiteral("```")) || line.startsWith(QStringLiteral("~~~"))) ? 4 : 0;
        score += matches("^\\|(.+\\|)+", line) ? 2 : 0;
        score += matches("^:?-{3,}:?(\\s*\\|?\\s*:?-{3,}:?)+$", line) ? 3 : 0;
        score += matches("^(-{3,}|\\*{3,}|_{3,})$", line) ? 1 : 0;
    }
    // Whole-text weights: link 3, image 3, any fence 3, and 1 each for a code span, bold and
    // emphasis. "**bold** and *it*, and `code`" reaches exactly 3 from these alone.
    score += matches("\\[[^\\]]+\\]\\([^)]+\\)", trimmed) ? 3 : 0;
    score += matches("!\\[[^\\]]*\\]\\([^)]+\\)", trimmed) ? 3 : 0;
    score += (trimmed.contains(QStringLiteral("```")) || trimmed.contains(QStringLiteral("~~~"))) ? 3 : 0;
    score += matches("`[^`\\n]+`", trimmed) ? 1 : 0;
    // The backreference makes the closing mark repeat the opening one, so "**" cannot close "__".
    score += matches("(\\*\\*|__).+?\\1", trimmed) ? 1 : 0;
    // Emphasis needs the start of the text or a space before the mark, and a space, the end or
    // punctuation after it. That is why "my_var_name" does not count.
    score += matches("(^|\\s)(\\*|_)[^*\\n]+?\\2(\\s|$|[.,;:!?])", trimmed) ? 1 : 0;
    return score >= 3;
}

TEST(MarkdownDetector, AgreesWithTheRegularExpressionsOnRandomTexts) {
    // Single characters and Markdown-like fragments, so that both outcomes are common.
    const QStringList pieces = {"#",   "-",  "*",  "+",   "_",    "[",      "]",  "(",   ")",  "!",
                                "`",   "|",  ":",  "~",   ">",    ".",      " ",  "x",   "1",  "\n",
                                "\t",  "# ", "- ", "1. ", "[ ] ", "[a](b)", "**", "---", "| ", "> ",
                                "```", " _", "_ ", " *",  "* ",   ":--",    "|\n"};
    // The fixed seed makes the random texts, and any failures, the same on every run.
    QRandomGenerator generator(20261210);
    int disagreements = 0;
    int markdown = 0;
    for (int round = 0; round < 30000; ++round) {
        QString text;
        // bounded(1, 14) excludes 14, so a text joins 1 to 13 pieces.
        const int length = generator.bounded(1, 14);
        for (int i = 0; i < length; ++i)
            text.append(pieces[generator.bounded(pieces.size())]);
        const bool expected = referenceLooksLikeMarkdown(text);
        markdown += expected ? 1 : 0;
        // Every disagreement is counted, but only the first ten are reported, which keeps the
        // output short.
        if (MarkdownDetector::looksLikeMarkdown(text) != expected && ++disagreements <= 10)
            ADD_FAILURE() << "disagrees on \"" << text.toStdString() << "\" (expected " << expected << ")";
    }
    EXPECT_EQ(disagreements, 0);
    // Both outcomes are well represented, so the comparison means something.
    EXPECT_GT(markdown, 3000);
    EXPECT_LT(markdown, 27000);
    RecordProperty("markdown", markdown);
}

} // namespace
