#include "HelperHighlightingEngine.h"

#include "HighlightingProtocol.h"

#include <Platform/Modules/EngineModules.h>
#include <Platform/Processes/ChildProcess.h>

#include <QLoggingCategory>

#include <span>

namespace {

Q_LOGGING_CATEGORY(lcHighlighting, "quillstack.highlighting", QtInfoMsg)

using Clock = Platform::ChildProcess::Clock;

constexpr char kHelperName[] = "quillstack-highlighter";
// A greeting or a theme's answer: a stamp, a reason, a flag.
constexpr std::size_t kMaxShortAnswer = 8 * 1024;

} // namespace

std::filesystem::path HelperHighlightingEngine::installedHelper() {
    // Only this build's own helper: a helper found anywhere else (another prefix) may be of another
    // version. Missing, it is reported at the place it belongs.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path beside = self.parent_path() / kHelperName;
    if (std::filesystem::is_regular_file(beside, error))
        return beside;
    const std::filesystem::path fromBin =
        (self.parent_path() / QS_LIBEXEC_FROM_BINDIR).lexically_normal() / kHelperName;
    return std::filesystem::is_regular_file(fromBin, error) ? fromBin : beside;
}

HelperHighlightingEngine::HelperHighlightingEngine(std::filesystem::path program, Deadlines deadlines)
    : m_program(std::move(program)), m_deadlines(deadlines) {}

HelperHighlightingEngine::~HelperHighlightingEngine() = default;

std::unique_ptr<HelperHighlightingEngine> HelperHighlightingEngine::start(std::filesystem::path program,
                                                                          Deadlines deadlines) {
    std::unique_ptr<HelperHighlightingEngine> engine(
        new HelperHighlightingEngine(std::move(program), deadlines));
    if (engine->ensureRunning() == Started::unavailable)
        return nullptr;
    return engine;
}

std::unique_ptr<HelperHighlightingEngine> HelperHighlightingEngine::start(std::filesystem::path program) {
    return start(std::move(program), Deadlines{});
}

bool HelperHighlightingEngine::setTheme(std::string_view name) {
    if (ensureRunning() != Started::running)
        return false;
    const std::optional<std::string> answer =
        exchange(HighlightingProtocol::themeRequest(name), kMaxShortAnswer);
    const std::optional<bool> accepted =
        answer ? HighlightingProtocol::readThemeAnswer(*answer) : std::nullopt;
    if (!accepted) {
        if (answer)
            abandon("answered nonsense");
        return false;
    }
    if (*accepted)
        m_theme = name;
    return *accepted;
}

std::optional<SyntaxHighlighter::StyledText>
HelperHighlightingEngine::highlight(std::u16string_view code, std::optional<std::string_view> language) {
    m_lastCallFailed = true;
    const std::string request = HighlightingProtocol::highlightRequest(code, language);
    if (request.size() > HighlightingProtocol::kMaxRequest || ensureRunning() != Started::running)
        return std::nullopt;
    const std::optional<std::string> answer = exchange(request, HighlightingProtocol::maxAnswer(code.size()));
    if (!answer)
        return std::nullopt;
    auto result = HighlightingProtocol::readHighlightAnswer(*answer, code.size());
    if (!result) {
        abandon("answered nonsense");
        return std::nullopt;
    }
    m_lastCallFailed = false;
    return std::move(*result);
}

bool HelperHighlightingEngine::lastCallFailed() const {
    return m_lastCallFailed;
}

HelperHighlightingEngine::Started HelperHighlightingEngine::ensureRunning() {
    if (m_unavailable)
        return Started::unavailable;
    // One that has ended (killed, crashed) while idle, or has said something unasked, is replaced.
    if (m_helper && !m_helper->idle())
        stop();
    if (!m_helper) {
        std::string error;
        m_helper = Platform::ChildProcess::start(m_program, error);
        if (!m_helper) {
            m_unavailable = true;
            Platform::EngineModules::reportUnavailable(kHelperName, m_program.string() + ": " + error,
                                                       kHighlightingModule.withoutIt);
            return Started::unavailable;
        }
        m_themeSent = false;
        const std::optional<std::string> said = receive(kMaxShortAnswer, Clock::now() + m_deadlines.start);
        const std::optional<HighlightingProtocol::Greeting> greeting =
            said ? HighlightingProtocol::readGreeting(*said) : std::nullopt;
        if (!greeting) {
            abandon("did not start in time or said nonsense");
            return Started::failed;
        }
        const std::string ours = HighlightingProtocol::stamp();
        if (greeting->stamp != ours || greeting->unavailable) {
            stop();
            m_unavailable = true;
            if (greeting->stamp != ours)
                Platform::EngineModules::reportUnavailable(
                    kHelperName, "built for another version: " + greeting->stamp + " instead of " + ours,
                    kHighlightingModule.withoutIt);
            else
                Platform::EngineModules::reportUnavailable(kHighlightingModule, *greeting->unavailable);
            return Started::unavailable;
        }
    }
    if (!m_themeSent && !m_theme.empty()) {
        const std::optional<std::string> answer =
            exchange(HighlightingProtocol::themeRequest(m_theme), kMaxShortAnswer);
        if (!answer)
            return Started::failed;
        if (!HighlightingProtocol::readThemeAnswer(*answer)) {
            abandon("answered nonsense");
            return Started::failed;
        }
    }
    m_themeSent = true;
    return Started::running;
}

std::optional<std::string> HelperHighlightingEngine::exchange(const std::string& request,
                                                              std::size_t maxAnswer) {
    const Clock::time_point deadline = Clock::now() + m_deadlines.answer;
    const std::string framed = HighlightingProtocol::frame(request);
    std::optional<std::string> answer;
    if (m_helper->write(std::as_bytes(std::span(framed)), deadline))
        answer = receive(maxAnswer, deadline);
    if (!answer)
        abandon("ended, did not answer in time or answered too much");
    return answer;
}

std::optional<std::string> HelperHighlightingEngine::receive(std::size_t maxPayload,
                                                             Clock::time_point deadline) {
    std::byte header[4];
    if (!m_helper->read(header, deadline))
        return std::nullopt;
    const std::uint32_t length = HighlightingProtocol::payloadLength(header);
    if (length > maxPayload)
        return std::nullopt;
    std::string payload(length, '\0');
    if (!m_helper->read(std::as_writable_bytes(std::span(payload)), deadline))
        return std::nullopt;
    return payload;
}

void HelperHighlightingEngine::abandon(const char* why) {
    qCWarning(lcHighlighting, "the highlighting helper %s; it was stopped", why);
    stop();
}

void HelperHighlightingEngine::stop() {
    m_helper.reset();
    m_themeSent = false;
}
