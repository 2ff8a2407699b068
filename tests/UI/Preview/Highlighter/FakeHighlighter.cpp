// A highlighting helper that misbehaves on purpose, for the program's side of the helper's tests.
// QS_TEST_FAKE_HIGHLIGHTER names the fault; QS_TEST_FAKE_HIGHLIGHTER_STATE names a file that marks it
// done: the first helper started commits the fault (and makes the file), every later one answers
// as a helper should, with the whole code in one colour.
#include <UI/Preview/Highlighter/HighlightingProtocol.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

// Writes every byte to standard output across partial writes, retrying a write interrupted by a
// signal; any other failure, or a write of nothing, ends the process at once with status 1, so a
// closed pipe stops the helper.
void put(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            _exit(1);
        written += static_cast<std::size_t>(put);
    }
}

// Reads exactly `size` bytes across short reads; a read that returns nothing or fails gives false,
// which main takes as its cue to exit.
bool take(void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = read(STDIN_FILENO, bytes, size);
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The value's own bytes in host order, for building frames by hand: raw(1u) is 4 bytes.
template <typename Number> std::string raw(Number value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A 32-bit count of UTF-16 code units, then two bytes per unit: u"ab" gives 4 + 4 = 8 bytes.
std::string units(const std::u16string& text) {
    return raw(static_cast<std::uint32_t>(text.size())) +
           std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// One style: a foreground.
std::string inkStyle(double red) {
    // A leading byte 1, then four doubles: 1 + 4 × 8 = 33 bytes.
    return std::string(1, '\1') + raw(red) + raw(0.2) + raw(0.9) + raw(1.0);
}

std::string styledKind() {
    return std::string(1, static_cast<char>(HighlightingProtocol::Kind::styled));
}

// Never returns, so only the program's deadline or a kill ends this helper.
[[noreturn]] void hang() {
    for (;;)
        pause();
}

// The answer the fault gives to a request for `code`, sent here; the valid one when there is no
// fault to commit.
void answer(const std::string& fault, const std::u16string& code) {
    // Runs in the faulty answers are sized from this count, either exactly the text or one unit
    // past it.
    const auto length = static_cast<std::uint32_t>(code.size());
    if (fault == "valid") {
        SyntaxHighlighter::TextAttributes ink;
        ink.foreground = SyntaxHighlighter::Color{0.1, 0.2, 0.9, 1};
        put(HighlightingProtocol::frame(
            HighlightingProtocol::highlightAnswer(SyntaxHighlighter::StyledText(code, ink))));
    } else if (fault == "too long a frame") {
        // Announces a payload of nearly 4 GiB and sends none of it.
        put(raw(std::numeric_limits<std::uint32_t>::max() - 3));
        hang();
    } else if (fault == "runs past the text") {
        // One style and one run, but the run is one unit longer than the text sent.
        put(HighlightingProtocol::frame(styledKind() + units(code) + raw(1u) + inkStyle(0.5) + raw(1u) +
                                        raw(length + 1) + raw(0u)));
    } else if (fault == "a style that does not exist") {
        // The run fits the text exactly, but its last number is 7 while only one style was sent.
        put(HighlightingProtocol::frame(styledKind() + units(code) + raw(1u) + inkStyle(0.5) + raw(1u) +
                                        raw(length) + raw(7u)));
    } else if (fault == "another text") {
        // The run fits this text, but the text carries an extra "!" beyond the code that was asked
        // for.
        put(HighlightingProtocol::frame(styledKind() + units(code + u"!") + raw(1u) + inkStyle(0.5) +
                                        raw(1u) + raw(length + 1) + raw(0u)));
    } else if (fault == "the answer to another question") {
        // A theme answer sent in reply to a highlight request.
        put(HighlightingProtocol::frame(HighlightingProtocol::themeAnswer(true)));
    } else if (fault == "half a frame, then silence") {
        // The header promises 100 bytes, but only 10 follow.
        put(raw(100u) + "0123456789");
        hang();
    } else if (fault == "a crash halfway through the answer") {
        // The same partial frame, then a crash, so the helper dies by a signal in the middle of an
        // answer.
        put(raw(100u) + "0123456789");
        abort();
    } else if (fault == "random bytes") {
        // 4096 bytes computed from the index, framed as nothing; read as a header, they announce
        // some length.
        std::string noise;
        for (int index = 0; index < 4096; ++index)
            noise.push_back(static_cast<char>((index * 7919) ^ (index >> 3)));
        put(noise);
        hang();
    }
}

} // namespace

int main() {
    const char* chosen = std::getenv("QS_TEST_FAKE_HIGHLIGHTER");
    const char* statePath = std::getenv("QS_TEST_FAKE_HIGHLIGHTER_STATE");
    // An unset or empty fault name gives a well-behaved helper.
    std::string fault = chosen && *chosen ? chosen : "valid";
    // An existing state file means an earlier helper has already committed the fault; otherwise
    // the file is made, so that only the first helper started misbehaves.
    if (statePath && std::ifstream(statePath).good())
        fault = "valid";
    else if (statePath)
        std::ofstream(statePath) << fault;

    // These faults strike before the ready frame is sent.
    if (fault == "a crash before a word")
        abort();
    if (fault == "silence at the start")
        hang();
    // A hand-built ready frame whose 17-byte version text differs from what readyAnswer gives.
    if (fault == "another build")
        put(HighlightingProtocol::frame(std::string(1, static_cast<char>(HighlightingProtocol::Kind::ready)) +
                                        raw(17u) + "0.0.1 interface 1"));
    else
        put(HighlightingProtocol::frame(HighlightingProtocol::readyAnswer()));

    // Each request is a 4-byte header and a payload of the length it gives; end of input exits
    // with 0, and a payload that is not a request exits with 1.
    for (;;) {
        std::byte header[4];
        if (!take(header, sizeof header))
            return 0;
        std::string payload(HighlightingProtocol::payloadLength(header), '\0');
        if (!take(payload.data(), payload.size()))
            return 0;
        const auto request = HighlightingProtocol::readRequest(payload);
        if (!request)
            return 1;
        // Theme requests always succeed, so each fault falls only on highlight requests.
        if (request->kind == HighlightingProtocol::Kind::theme)
            put(HighlightingProtocol::frame(HighlightingProtocol::themeAnswer(true)));
        else
            answer(fault, request->code);
    }
}
