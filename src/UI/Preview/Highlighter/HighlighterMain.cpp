// quillstack-highlighter: the highlighting module's engine (highlight.js in JavaScriptCore) in a
// process of its own, serving the program's requests over standard input and output
// (HighlightingProtocol.h) until its input closes. The program starts it for code previews and ends
// it when they are idle, so JavaScriptCore's libraries, heap and threads go with it.
#include "HighlightingProtocol.h"

#include <Platform/Modules/EngineModules.h>
#include <UI/Preview/HighlightingEngine.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

// Reads exactly `size` bytes; false at the end of the input or on an error.
bool readAll(int from, void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = read(from, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool writeAll(int to, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = write(to, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

// The next request's payload; none once the input has closed or is not a frame we take.
std::optional<std::string> nextPayload() {
    std::byte header[4];
    if (!readAll(STDIN_FILENO, header, sizeof header))
        return std::nullopt;
    const std::uint32_t length = HighlightingProtocol::payloadLength(header);
    if (length > HighlightingProtocol::kMaxRequest)
        return std::nullopt;
    std::string payload(length, '\0');
    if (!readAll(STDIN_FILENO, payload.data(), length))
        return std::nullopt;
    return payload;
}

} // namespace

int main() {
    // Gone with the program, even when busy with a request.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Answers go out on a descriptor of their own; whatever a library prints on standard output
    // goes to standard error instead of into them.
    const int answers = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return EXIT_FAILURE;

    std::string why;
    std::unique_ptr<HighlightingEngine> engine =
        Platform::EngineModules::tryMake<HighlightingEngine>(kHighlightingModule, why);
    if (!writeAll(answers,
                  HighlightingProtocol::frame(engine ? HighlightingProtocol::readyAnswer()
                                                     : HighlightingProtocol::unavailableAnswer(why))) ||
        !engine)
        _exit(EXIT_SUCCESS);

    while (const std::optional<std::string> payload = nextPayload()) {
        const std::optional<HighlightingProtocol::Request> request =
            HighlightingProtocol::readRequest(*payload);
        if (!request)
            break;
        std::string answer;
        if (request->kind == HighlightingProtocol::Kind::theme) {
            answer = HighlightingProtocol::themeAnswer(engine->setTheme(request->theme));
        } else {
            const std::optional<std::string_view> language =
                request->language ? std::optional<std::string_view>(*request->language) : std::nullopt;
            answer = HighlightingProtocol::highlightAnswer(engine->highlight(request->code, language));
        }
        if (!writeAll(answers, HighlightingProtocol::frame(answer)))
            break;
    }
    // Nothing to tidy: the engine's memory goes with the process, and its threads need not be
    // waited for.
    _exit(EXIT_SUCCESS);
}
