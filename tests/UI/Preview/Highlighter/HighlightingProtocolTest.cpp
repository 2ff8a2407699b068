// What the program reads from its highlighting helper: a result goes through whole, and every answer
// that is not exactly a valid result (sizes, counts, ranges, styles, numbers, bytes left over) is
// refused before anything of it is used.
#include <UI/Preview/Highlighter/HighlightingProtocol.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace HighlightingProtocol;
using SyntaxHighlighter::Color;
using SyntaxHighlighter::Font;
using SyntaxHighlighter::StyledText;
using SyntaxHighlighter::TextAttributes;

// A payload written field by field, as the helper lays it out.
struct Bytes {
    // The payload under construction; each builder appends to the end, so the order of calls is
    // the order of the fields on the wire.
    std::string bytes;

    // Returns *this so that fields chain in one expression, as in the cases below.
    Bytes& byte(std::uint8_t value) {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& kind(Kind value) { return byte(static_cast<std::uint8_t>(value)); }
    // Copies the value's in-memory bytes in host byte order: a double adds 8 bytes, an int32 adds
    // 4.
    template <typename Number> Bytes& number(Number value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    Bytes& u32(std::uint32_t value) { return number(value); }
    // The count is in UTF-16 code units and the data is twice that many bytes; kCode gives count 6
    // and then 12 bytes.
    Bytes& units(std::u16string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        return *this;
    }
    // Writes a byte count and then the bytes, with no terminator.
    Bytes& string(std::string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        bytes.append(text);
        return *this;
    }
    // Writes four doubles, which makes 32 bytes per colour.
    Bytes& color(double red, double green, double blue, double alpha) {
        return number(red).number(green).number(blue).number(alpha);
    }
    // A style with a foreground only.
    Bytes& inkStyle(double red = 0.5) { return byte(1).color(red, 0, 0, 1); }
    // A style with a font only.
    Bytes& fontStyle(std::string_view family, std::int32_t weight, std::uint8_t italic, double pointSize) {
        // The style name is always "Regular" here, so only the family, weight, italic byte and
        // size vary between cases.
        return byte(4).string(family).string("Regular").number(weight).byte(italic).number(pointSize);
    }
};

// Six code units; every answer below is read with kCode.size() as the expected text length.
const std::u16string kCode = u"int x;";

// An answer for kCode: two styles, then the runs given by `runs` ({length, style}).
Bytes styledAnswer(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs) {
    Bytes out;
    // Two distinct styles, indices 0 and 1, so a run naming style 2 points past the table.
    out.kind(Kind::styled).units(kCode).u32(2).inkStyle(0.25).inkStyle(0.75);
    // The count comes from the vector, so an empty list writes a count of 0 and no runs.
    out.u32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& [length, style] : runs)
        out.u32(length).u32(style);
    return out;
}

// An answer for kCode in the one style `style` gives.
Bytes oneStyleAnswer(const std::function<void(Bytes&)>& style) {
    Bytes out;
    out.kind(Kind::styled).units(kCode).u32(1);
    style(out);
    // One run covering all six units in style 0, so only the style written by `style` can make the
    // answer wrong.
    out.u32(1).u32(static_cast<std::uint32_t>(kCode.size())).u32(0);
    return out;
}

TEST(HighlightingProtocol, AResultGoesThroughWholeWithEachStyleSentOnce) {
    TextAttributes keyword;
    keyword.foreground = Color{0.66, 0.05, 0.57, 1};
    keyword.font = Font{"DejaVu Sans Mono", "Bold", 700, false, 12.5};
    TextAttributes comment;
    comment.foreground = Color{0.4, 0.4, 0.4, 0.8};
    comment.background = Color{1, 1, 0.9, 1};
    comment.font = Font{"DejaVu Sans Mono", "Oblique", 400, true, 12.5};
    StyledText styled;
    // Mixes unstyled runs, a surrogate-pair emoji and a keyword used by two runs, so the trip
    // through the payload must keep repeated attributes and code units exactly.
    styled.append(u"return", keyword);
    styled.append(u" 0; ", TextAttributes());
    styled.append(u"// zero 😀", comment);
    styled.append(u"\n", TextAttributes());
    styled.append(u"return", keyword);

    const std::string payload = highlightAnswer(styled);
    const auto read = readHighlightAnswer(payload, styled.length());
    // The outer optional means the answer was accepted and the inner one means it holds a result;
    // both must be set.
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, styled);

    // A no-result answer is accepted even though the expected length is 10, so it is not checked
    // against the code's length.
    const auto plain = readHighlightAnswer(highlightAnswer(std::nullopt), 10);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(*plain) << "no result is an answer too";
    // An empty text with no runs is accepted at length 0, unlike the six-unit answer with no runs
    // further down.
    const auto empty = readHighlightAnswer(highlightAnswer(StyledText()), 0);
    ASSERT_TRUE(empty && *empty);
    EXPECT_EQ((*empty)->length(), 0u);

    const auto request = readRequest(highlightRequest(u"let a", "rust"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, Kind::highlight);
    EXPECT_EQ(request->code, u"let a");
    EXPECT_EQ(request->language, "rust");
    // A missing language reads back as nullopt, not as an empty string.
    EXPECT_EQ(readRequest(highlightRequest(u"x", std::nullopt))->language, std::nullopt);
    EXPECT_EQ(readRequest(themeRequest("xcode"))->theme, "xcode");
    EXPECT_EQ(readThemeAnswer(themeAnswer(true)), true);
    EXPECT_EQ(readGreeting(readyAnswer())->stamp, stamp());
    EXPECT_EQ(readGreeting(unavailableAnswer("no module"))->unavailable, "no module");
}

TEST(HighlightingProtocol, EveryAnswerThatIsNotExactlyAResultIsRefused) {
    // NaN is captured by reference, which is why the two cases that use it take [&].
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::function<Bytes()> payload;
    } cases[] = {
        {"nothing at all",
         [] {
             return Bytes();
         }},
        {"another kind of answer",
         [] {
             return Bytes().kind(Kind::themeSet).byte(1);
         }},
        {"an unknown kind",
         [] {
             return Bytes().byte(99);
         }},
        {"no result, and a byte more",
         [] {
             return Bytes().kind(Kind::plain).byte(0);
         }},
        {"a text of another length than the code",
         [] {
             // Five units are sent where six are expected.
             return Bytes().kind(Kind::styled).units(u"int x").u32(1).inkStyle().u32(1).u32(5).u32(0);
         }},
        {"a text longer than the payload",
         [] {
             // Claims 0x7fffffff units with only one byte after the count.
             return Bytes().kind(Kind::styled).u32(0x7fffffff).byte(0);
         }},
        {"runs past the text's end",
         [] {
             // 4 + 3 = 7, past the six units.
             return styledAnswer({{4, 0}, {3, 1}});
         }},
        {"runs short of the text",
         [] {
             // 4 + 1 = 5 leaves one unit without a run.
             return styledAnswer({{4, 0}, {1, 1}});
         }},
        {"a run of no length",
         [] {
             // The lengths still total 6; only the zero-length run is wrong.
             return styledAnswer({{4, 0}, {0, 1}, {2, 1}});
         }},
        {"a run whose length wraps around",
         [] {
             // In 32-bit arithmetic 4 + 0xfffffffe wraps to 2; in wider arithmetic it is far past
             // 6. Either way the answer is refused.
             return styledAnswer({{4, 0}, {0xfffffffe, 1}});
         }},
        {"a style that does not exist",
         [] {
             return styledAnswer({{4, 0}, {2, 2}});
         }},
        {"no runs over a text",
         [] {
             return styledAnswer({});
         }},
        {"more runs than the payload holds",
         [] {
             // Announces 0xffffffff runs and then ends.
             return Bytes().kind(Kind::styled).units(kCode).u32(1).inkStyle().u32(0xffffffff);
         }},
        {"more styles than the payload holds",
         [] {
             // Announces 0xffffffff styles with nothing after the count.
             return Bytes().kind(Kind::styled).units(kCode).u32(0xffffffff);
         }},
        {"a byte left over",
         [] {
             return styledAnswer({{6, 0}}).byte(0);
         }},
        {"one byte short",
         [] {
             Bytes out = styledAnswer({{6, 0}});
             // Drops the last byte of the final run's style index.
             out.bytes.pop_back();
             return out;
         }},
        {"a colour that is not a number",
         [&] {
             return oneStyleAnswer([&](Bytes& out) { out.byte(1).color(nan, 0, 0, 1); });
         }},
        {"a colour above 1",
         [] {
             // Style byte 2 followed by a green of 1.5.
             return oneStyleAnswer([](Bytes& out) { out.byte(2).color(0, 1.5, 0, 1); });
         }},
        {"a colour below 0",
         [] {
             return oneStyleAnswer([](Bytes& out) { out.byte(1).color(0, 0, 0, -1); });
         }},
        {"a style with parts that do not exist",
         [] {
             // A style byte other than the 1, 2 and 4 used in this file, with nothing after it.
             return oneStyleAnswer([](Bytes& out) { out.byte(8); });
         }},
        {"a font of weight 0",
         [] {
             return oneStyleAnswer([](Bytes& out) { out.fontStyle("Mono", 0, 0, 12); });
         }},
        {"a font of a million points",
         [] {
             return oneStyleAnswer([](Bytes& out) { out.fontStyle("Mono", 400, 0, 1e6); });
         }},
        {"a font size that is not a number",
         [&] {
             return oneStyleAnswer([&](Bytes& out) { out.fontStyle("Mono", 400, 0, nan); });
         }},
        {"italic neither yes nor no",
         [] {
             return oneStyleAnswer([](Bytes& out) { out.fontStyle("Mono", 400, 2, 12); });
         }},
        {"a font name of a megabyte",
         [] {
             // 1 << 20 makes a family name of 1,048,576 bytes.
             return oneStyleAnswer([](Bytes& out) { out.fontStyle(std::string(1 << 20, 'M'), 400, 0, 12); });
         }},
    };
    // The well-formed answer the cases are made from is taken.
    ASSERT_TRUE(
        readHighlightAnswer(styledAnswer({{4, 0}, {2, 1}}).bytes, kCode.size()).value_or(std::nullopt));
    // A refusal is an empty outer optional; an accepted answer without a result would fail this
    // check too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readHighlightAnswer(c.payload().bytes, kCode.size()));
    }
}

TEST(HighlightingProtocol, ShortAnswersAndRequestsOutOfShapeAreRefused) {
    // The byte after the kind must be 0 or 1, and 2 is neither.
    EXPECT_FALSE(readThemeAnswer(Bytes().kind(Kind::themeSet).byte(2).bytes));
    EXPECT_FALSE(readThemeAnswer(Bytes().kind(Kind::styled).byte(1).bytes));
    // A greeting needs its own kind; a plain answer carrying the stamp is refused.
    EXPECT_FALSE(readGreeting(Bytes().kind(Kind::plain).string(stamp()).bytes));
    // A 300-byte stamp is refused.
    EXPECT_FALSE(readGreeting(Bytes().kind(Kind::ready).string(std::string(300, 'x')).bytes));
    // Trailing bytes after a valid stamp are refused.
    EXPECT_FALSE(readGreeting(Bytes().kind(Kind::ready).string(stamp()).byte(0).bytes));
    // A language byte of 1 followed by a 300-byte language name.
    EXPECT_FALSE(
        readRequest(Bytes().kind(Kind::highlight).byte(1).string(std::string(300, 'c')).units(u"x").bytes));
    // The code claims 1000 units and none follow.
    EXPECT_FALSE(readRequest(Bytes().kind(Kind::highlight).byte(0).string("").u32(1000).bytes));
    // A request with the wrong kind and no body.
    EXPECT_FALSE(readRequest(Bytes().kind(Kind::styled).bytes));
}

} // namespace
