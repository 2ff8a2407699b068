/*
 * Encodes and decodes the messages exchanged with the highlighting helper. Each payload starts
 * with a Kind byte, followed by fields that Writer lays out as in-memory bytes: counts and lengths
 * as uint32, colours as four doubles. frame prefixes a payload with its uint32 length. Reader
 * consumes a payload front to back and latches failure on any short read or out-of-range value, so
 * each decoder checks once at the end with finished(), which also rejects trailing bytes. A styled
 * answer carries the text, a table of distinct styles, and then runs as length and style-index
 * pairs that must cover the text exactly. stamp ties both ends to the same program version and
 * kRevision.
 */
#include "HighlightingProtocol.h"

#include <Platform/Modules/EngineModule.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace HighlightingProtocol {

namespace {

using SyntaxHighlighter::Color;
using SyntaxHighlighter::Font;
using SyntaxHighlighter::StyledText;
using SyntaxHighlighter::TextAttributes;

// Raised whenever a message or its sequence of frames changes.
constexpr int kRevision = 1;

// Bounds of what a style may carry: no theme names a longer font or a larger one.
constexpr std::size_t kMaxNameBytes = 256;
// readStyle accepts a point size above 0 up to this, and a weight from 1 up to kMaxWeight.
constexpr double kMaxPointSize = 1000;
constexpr int kMaxWeight = 1000;

// Which parts of a style are set.
enum StyleParts : std::uint8_t { hasForeground = 1, hasBackground = 2, hasFont = 4 };
// Any bit outside these makes readStyle fail.
constexpr std::uint8_t kAllParts = hasForeground | hasBackground | hasFont;

class Writer {
public:
    // Every payload begins with its Kind byte.
    explicit Writer(Kind kind) { byte(static_cast<std::uint8_t>(kind)); }

    void byte(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    template <typename Number> void number(Number value) {
        // Numbers go out as their in-memory bytes, so both ends must share byte order and layout,
        // as a child process built with the program does.
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void string(std::string_view text) {
        // A uint32 byte-length prefix, then the bytes with no terminator.
        number(static_cast<std::uint32_t>(text.size()));
        m_bytes.append(text);
    }
    void units(std::u16string_view text) {
        number(static_cast<std::uint32_t>(text.size()));
        // The count is in UTF-16 code units, and the bytes are two per unit.
        m_bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    }
    void color(const Color& value) {
        // Components in red, green, blue, alpha order, the order Reader::color reads them in.
        for (const double component : {value.red, value.green, value.blue, value.alpha})
            number(component);
    }

    // Moves the bytes out; the writer is done with after this.
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads a payload front to back; once anything is missing or out of bounds it stays failed and
// gives zeros.
class Reader {
public:
    explicit Reader(std::string_view payload) : m_rest(payload) {}

    bool failed() const { return m_failed; }
    // True when everything was read and nothing is left over.
    bool finished() const { return !m_failed && m_rest.empty(); }
    std::size_t left() const { return m_rest.size(); }
    void fail() { m_failed = true; }

    std::uint8_t byte() { return number<std::uint8_t>(); }
    template <typename Number> Number number() {
        Number value{};
        // Once failed, every later read gives a zero value and consumes nothing, so a decoder can
        // read a whole message and check once.
        if (m_failed || m_rest.size() < sizeof value) {
            m_failed = true;
            return value;
        }
        std::memcpy(&value, m_rest.data(), sizeof value);
        m_rest.remove_prefix(sizeof value);
        return value;
    }
    // A count of items of at least `itemBytes` each, no more than the payload holds.
    std::uint32_t count(std::size_t itemBytes) {
        const auto value = number<std::uint32_t>();
        // Dividing instead of multiplying keeps a huge count from overflowing. For example, a
        // count of 3 four-byte items with 10 bytes left fails, since 3 > 10/4 = 2.
        if (value > m_rest.size() / itemBytes)
            m_failed = true;
        return m_failed ? 0 : value;
    }
    std::string string(std::size_t maxBytes) {
        const std::uint32_t length = count(1);
        // count(1) already bounds the length by what is left; maxBytes bounds it further.
        if (length > maxBytes)
            m_failed = true;
        if (m_failed)
            return {};
        std::string text(m_rest.substr(0, length));
        m_rest.remove_prefix(length);
        return text;
    }
    std::u16string units() {
        const std::uint32_t length = count(sizeof(char16_t));
        if (m_failed)
            return {};
        std::u16string text(length, u'\0');
        // memcpy rather than a cast, since payload bytes need not be aligned for char16_t.
        std::memcpy(text.data(), m_rest.data(), length * sizeof(char16_t));
        m_rest.remove_prefix(length * sizeof(char16_t));
        return text;
    }
    // A component from 0 to 1 (NaN is not).
    double component() {
        const auto value = number<double>();
        // Written as a negated range test so that NaN, which fails every comparison, fails too.
        if (!(value >= 0 && value <= 1))
            m_failed = true;
        return value;
    }
    Color color() {
        Color value;
        value.red = component();
        value.green = component();
        value.blue = component();
        value.alpha = component();
        return value;
    }
    bool flag() {
        const std::uint8_t value = byte();
        // Only 0 and 1 are accepted.
        if (value > 1)
            m_failed = true;
        return value == 1;
    }

private:
    std::string_view m_rest;
    bool m_failed = false;
};

void writeStyle(Writer& out, const TextAttributes& style) {
    // Presence bits come first so that readStyle knows which parts follow, in this same order.
    out.byte(static_cast<std::uint8_t>((style.foreground ? hasForeground : 0) |
                                       (style.background ? hasBackground : 0) | (style.font ? hasFont : 0)));
    if (style.foreground)
        out.color(*style.foreground);
    if (style.background)
        out.color(*style.background);
    if (style.font) {
        out.string(style.font->family);
        out.string(style.font->style);
        // The weight always travels as an int32.
        out.number(static_cast<std::int32_t>(style.font->weight));
        out.byte(style.font->italic ? 1 : 0);
        out.number(style.font->pointSize);
    }
}

TextAttributes readStyle(Reader& in) {
    TextAttributes style;
    const std::uint8_t parts = in.byte();
    if (parts & ~kAllParts)
        in.fail();
    if (parts & hasForeground)
        style.foreground = in.color();
    if (parts & hasBackground)
        style.background = in.color();
    if (parts & hasFont) {
        Font font;
        font.family = in.string(kMaxNameBytes);
        font.style = in.string(kMaxNameBytes);
        font.weight = in.number<std::int32_t>();
        font.italic = in.flag();
        font.pointSize = in.number<double>();
        // The range checks come after every field is read, since the reader continues quietly
        // after a failure.
        if (font.weight < 1 || font.weight > kMaxWeight ||
            !(font.pointSize > 0 && font.pointSize <= kMaxPointSize))
            in.fail();
        style.font = std::move(font);
    }
    return style;
}

// The smallest encoded style and run, for counts checked against what the payload holds.
constexpr std::size_t kMinStyleBytes = 1;
// A run is a uint32 length and a uint32 style index.
constexpr std::size_t kRunBytes = 2 * sizeof(std::uint32_t);

} // namespace

std::uint32_t maxAnswer(std::size_t codeUnits) {
    // The text and a run per character at most (10 bytes), with room for the styles of a theme
    // (some tens, each under 600 bytes) and a margin.
    const std::size_t bound = 256 * 1024 + codeUnits * 32;
    // Example: 1000 code units give 262,144 + 32,000 = 294,144 bytes. The cap at four times
    // kMaxRequest keeps larger inputs from allowing more.
    return static_cast<std::uint32_t>(std::min<std::size_t>(bound, kMaxRequest * 4ull));
}

std::string stamp() {
    return Platform::EngineModules::stamp(QS_PROGRAM_VERSION, kRevision);
}

std::string frame(std::string_view payload) {
    // Four bytes of length in native order, then the payload; payloadLength reads it back the same
    // way.
    std::string framed(sizeof(std::uint32_t), '\0');
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::memcpy(framed.data(), &length, sizeof length);
    framed.append(payload);
    return framed;
}

std::uint32_t payloadLength(const std::byte (&header)[4]) {
    std::uint32_t length = 0;
    std::memcpy(&length, header, sizeof length);
    return length;
}

std::string themeRequest(std::string_view name) {
    Writer out(Kind::theme);
    out.string(name);
    return out.take();
}

std::string highlightRequest(std::u16string_view code, std::optional<std::string_view> language) {
    Writer out(Kind::highlight);
    out.byte(language ? 1 : 0);
    // The language string is always written, empty when absent, so the layout stays fixed and only
    // the flag says whether a language was given.
    out.string(language.value_or(std::string_view()));
    out.units(code);
    return out.take();
}

std::optional<Request> readRequest(std::string_view payload) {
    Reader in(payload);
    Request request;
    // Any byte other than the two request kinds makes the request fail.
    request.kind = static_cast<Kind>(in.byte());
    if (request.kind == Kind::theme) {
        request.theme = in.string(kMaxNameBytes);
    } else if (request.kind == Kind::highlight) {
        const bool hasLanguage = in.flag();
        // Read even when the flag is clear; the flag alone decides whether it becomes the
        // language.
        std::string language = in.string(kMaxNameBytes);
        if (hasLanguage)
            request.language = std::move(language);
        request.code = in.units();
    } else {
        in.fail();
    }
    // finished() also rejects trailing bytes, so a request must be exactly its fields.
    if (!in.finished())
        return std::nullopt;
    return request;
}

std::string readyAnswer() {
    Writer out(Kind::ready);
    out.string(stamp());
    return out.take();
}

std::string unavailableAnswer(std::string_view why) {
    Writer out(Kind::unavailable);
    out.string(stamp());
    out.string(why);
    return out.take();
}

std::string themeAnswer(bool accepted) {
    Writer out(Kind::themeSet);
    out.byte(accepted ? 1 : 0);
    return out.take();
}

std::string highlightAnswer(const std::optional<StyledText>& styled) {
    // A plain answer is the Kind byte alone.
    if (!styled)
        return Writer(Kind::plain).take();
    Writer out(Kind::styled);
    out.units(styled->text());
    // Each distinct style once; the runs name theirs by index. A theme has some tens of them.
    std::vector<const TextAttributes*> styles;
    std::vector<std::uint32_t> runStyles;
    runStyles.reserve(styled->runs().size());
    for (const auto& run : styled->runs()) {
        // Equal styles share one index. For example, runs styled A, B, A get indices 0, 1, 0 and
        // the table A, B.
        const auto found = std::find_if(styles.begin(), styles.end(), [&](const TextAttributes* style) {
            return *style == run.attributes;
        });
        // Taken before the push, so a new style gets the index it is about to occupy.
        runStyles.push_back(static_cast<std::uint32_t>(found - styles.begin()));
        if (found == styles.end())
            styles.push_back(&run.attributes);
    }
    out.number(static_cast<std::uint32_t>(styles.size()));
    for (const TextAttributes* style : styles)
        writeStyle(out, *style);
    out.number(static_cast<std::uint32_t>(styled->runs().size()));
    for (std::size_t index = 0; index < runStyles.size(); ++index) {
        // Only lengths are sent; each run's start follows from the runs before it.
        out.number(static_cast<std::uint32_t>(styled->runs()[index].range.length));
        out.number(runStyles[index]);
    }
    return out.take();
}

std::optional<Greeting> readGreeting(std::string_view payload) {
    Reader in(payload);
    Greeting greeting;
    const auto kind = static_cast<Kind>(in.byte());
    // The stamp is read either way, and a wrong kind is caught by finished() at the end.
    if (kind != Kind::ready && kind != Kind::unavailable)
        in.fail();
    greeting.stamp = in.string(kMaxNameBytes);
    // Only an unavailable greeting carries a reason, of at most 4096 bytes.
    if (kind == Kind::unavailable)
        greeting.unavailable = in.string(4096);
    if (!in.finished())
        return std::nullopt;
    return greeting;
}

std::optional<bool> readThemeAnswer(std::string_view payload) {
    Reader in(payload);
    if (static_cast<Kind>(in.byte()) != Kind::themeSet)
        in.fail();
    const bool accepted = in.flag();
    if (!in.finished())
        return std::nullopt;
    return accepted;
}

std::optional<std::optional<StyledText>> readHighlightAnswer(std::string_view payload,
                                                             std::size_t codeUnits) {
    Reader in(payload);
    const auto kind = static_cast<Kind>(in.byte());
    // An engaged but empty inner optional is a valid plain answer; a missing outer one means the
    // payload was malformed.
    if (kind == Kind::plain) {
        if (!in.finished())
            return std::nullopt;
        return std::optional<StyledText>();
    }
    if (kind != Kind::styled)
        return std::nullopt;
    const std::u16string text = in.units();
    // The text must have exactly the length of the code that was sent.
    if (text.size() != codeUnits)
        in.fail();
    // No more styles than runs, and no more runs than characters.
    const std::uint32_t styleCount = in.count(kMinStyleBytes);
    // Bounds the style table by the text length before anything is reserved for it.
    if (styleCount > text.size())
        in.fail();
    std::vector<TextAttributes> styles;
    // Reserves nothing once failed, because a failure at the previous check leaves styleCount
    // unbounded.
    styles.reserve(in.failed() ? 0 : styleCount);
    for (std::uint32_t index = 0; index < styleCount && !in.failed(); ++index)
        styles.push_back(readStyle(in));
    const std::uint32_t runCount = in.count(kRunBytes);
    // There must be at least as many runs as styles and at most one run per unit, and there are no
    // runs exactly when the text is empty.
    if (runCount > text.size() || runCount < styles.size() || (runCount == 0) != text.empty())
        in.fail();
    StyledText styled;
    std::size_t covered = 0;
    const std::u16string_view whole(text);
    for (std::uint32_t index = 0; index < runCount && !in.failed(); ++index) {
        const auto length = in.number<std::uint32_t>();
        const auto style = in.number<std::uint32_t>();
        // Every run is non-empty, fits in the text still uncovered and names a style in the table.
        // For example, with 10 units, runs of 4 and then 7 fail at the second, since only 6
        // remain.
        if (length == 0 || length > text.size() - covered || style >= styles.size()) {
            in.fail();
            break;
        }
        // Runs are appended in order, each starting where the one before it ended.
        styled.append(whole.substr(covered, length), styles[style]);
        covered += length;
    }
    // The runs must cover the whole text, and nothing may follow them.
    if (covered != text.size() || !in.finished())
        return std::nullopt;
    return std::optional<StyledText>(std::move(styled));
}

} // namespace HighlightingProtocol
