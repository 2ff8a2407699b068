#pragma once

#include <SyntaxHighlighter/StyledText.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the program and its highlighting helper (quillstack-highlighter) say to each other over the
// helper's standard input and output. Every message is a frame: the length of its payload in four
// bytes, then the payload, whose first byte says what it is. Numbers are in the machine's own order:
// both sides come from one build, which the helper's first message shows by its stamp.
//
//   helper, once started:  ready(stamp) | unavailable(stamp, why)
//   program:               theme(name)                          -> themeSet(accepted)
//   program:               highlight(language or none, code)    -> styled(text, styles, runs) | plain
//
// Plain C++ without Qt: the helper links it without Qt. Whatever the program reads from the helper
// is checked in full before it is used.
namespace HighlightingProtocol {

enum class Kind : std::uint8_t {
    ready = 1,
    unavailable = 2,
    theme = 3,
    themeSet = 4,
    highlight = 5,
    styled = 6,
    plain = 7,
};

// The largest request the helper takes; the program asks nothing larger (CodeHighlighting's callers
// send at most some tens of thousands of characters).
inline constexpr std::uint32_t kMaxRequest = 16u << 20;
// The largest answer the program reads to a request for `codeUnits` characters: the text back, and
// a run and a style for each character at most.
std::uint32_t maxAnswer(std::size_t codeUnits);

// This build's stamp: the program version and the revision of this protocol.
std::string stamp();

// A frame around `payload`.
std::string frame(std::string_view payload);
// The payload length a frame's first four bytes give.
std::uint32_t payloadLength(const std::byte (&header)[4]);

// What the program sends.
std::string themeRequest(std::string_view name);
std::string highlightRequest(std::u16string_view code, std::optional<std::string_view> language);

// A request as the helper reads it; none when the payload is not one.
struct Request {
    Kind kind = Kind::theme;
    std::string theme;
    std::optional<std::string> language;
    std::u16string code;
};
std::optional<Request> readRequest(std::string_view payload);

// What the helper sends.
std::string readyAnswer();
std::string unavailableAnswer(std::string_view why);
std::string themeAnswer(bool accepted);
std::string highlightAnswer(const std::optional<SyntaxHighlighter::StyledText>& styled);

// The helper's first message as the program reads it; none when it is not one.
struct Greeting {
    std::string stamp;
    // Why the helper has no engine, when it has none.
    std::optional<std::string> unavailable;
};
std::optional<Greeting> readGreeting(std::string_view payload);
// Whether the helper took the theme; none when the payload is not a themeSet answer.
std::optional<bool> readThemeAnswer(std::string_view payload);
// The answer to a highlight request for `codeUnits` characters: the styled text, or nothing when the
// helper had no result. None when the payload is not a valid answer: the wrong kind, sizes or
// counts beyond the payload, a text of another length than the code, runs of no length, past the
// text's end or short of it, styles that do not exist, colours outside 0 to 1, fonts beyond any
// sensible size, bytes left over.
std::optional<std::optional<SyntaxHighlighter::StyledText>> readHighlightAnswer(std::string_view payload,
                                                                                std::size_t codeUnits);

} // namespace HighlightingProtocol
