/*
 * Runs the highlighting helper process over the framed protocol. start() tries a first launch;
 * every setTheme or highlight call then goes through ensureRunning, which replaces a helper that
 * ended or spoke while idle, launches one when there is none, checks its greeting and resends the
 * stored theme. exchange writes one framed request and receive reads one framed answer under the
 * deadlines. A timeout, closed pipe, oversized announcement or unreadable answer goes to abandon,
 * which logs and drops the helper so the next call launches a fresh one. m_unavailable is set when
 * a launch or greeting shows the helper unusable, and it makes every later call give nothing at
 * once.
 */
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
// How long a helper that has closed its end is given to end, so that how it ended can be said.
constexpr std::chrono::milliseconds kPatience{500};

} // namespace

std::filesystem::path HelperHighlightingEngine::installedHelper() {
    // Only this build's own helper: a helper found anywhere else (another prefix) may be of another
    // version. Missing, it is reported at the place it belongs.
    std::error_code error;
    // /proc/self/exe is the Linux link to the running executable; when it cannot be read, an empty
    // path is returned.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path beside = self.parent_path() / kHelperName;
    // The error_code overload makes a failed check read as false rather than throw, so the libexec
    // path is tried next.
    if (std::filesystem::is_regular_file(beside, error))
        return beside;
    // lexically_normal collapses the relative step to libexec without touching the filesystem.
    const std::filesystem::path fromBin =
        (self.parent_path() / QS_LIBEXEC_FROM_BINDIR).lexically_normal() / kHelperName;
    // When neither exists, the path beside the program is still returned, so the failed start
    // names that location.
    return std::filesystem::is_regular_file(fromBin, error) ? fromBin : beside;
}

HelperHighlightingEngine::HelperHighlightingEngine(std::filesystem::path program, Deadlines deadlines)
    : m_program(std::move(program)), m_deadlines(deadlines) {}

HelperHighlightingEngine::~HelperHighlightingEngine() = default;

std::unique_ptr<HelperHighlightingEngine> HelperHighlightingEngine::start(std::filesystem::path program,
                                                                          Deadlines deadlines) {
    std::unique_ptr<HelperHighlightingEngine> engine(
        new HelperHighlightingEngine(std::move(program), deadlines));
    // Only an unavailable helper makes start give null; a first start that merely failed keeps the
    // engine, and the next call launches again.
    if (engine->ensureRunning() == Started::unavailable)
        return nullptr;
    return engine;
}

std::unique_ptr<HelperHighlightingEngine> HelperHighlightingEngine::start(std::filesystem::path program) {
    return start(std::move(program), Deadlines{});
}

bool HelperHighlightingEngine::setTheme(std::string_view name) {
    // A theme is not stored when no helper can be brought up, so later helpers are not given it
    // either.
    if (ensureRunning() != Started::running)
        return false;
    const std::optional<std::string> answer =
        exchange(HighlightingProtocol::themeRequest(name), kMaxShortAnswer);
    const std::optional<bool> accepted =
        answer ? HighlightingProtocol::readThemeAnswer(*answer) : std::nullopt;
    // No answer means exchange has already abandoned the helper; an answer that does not parse is
    // abandoned here.
    if (!accepted) {
        if (answer)
            abandon("answered nonsense");
        return false;
    }
    // Only an accepted name is kept, for ensureRunning to resend to each fresh helper; a refused
    // one leaves the previous theme in place.
    if (*accepted)
        m_theme = name;
    return *accepted;
}

std::optional<SyntaxHighlighter::StyledText>
HelperHighlightingEngine::highlight(std::u16string_view code, std::optional<std::string_view> language) {
    // Set first so every early return reports a failure; only a well-formed answer clears it, even
    // one that says plain.
    m_lastCallFailed = true;
    const std::string request = HighlightingProtocol::highlightRequest(code, language);
    // An oversized request is refused before any helper is started, since the helper's nextPayload
    // rejects it and ends.
    if (request.size() > HighlightingProtocol::kMaxRequest || ensureRunning() != Started::running)
        return std::nullopt;
    const std::optional<std::string> answer = exchange(request, HighlightingProtocol::maxAnswer(code.size()));
    if (!answer)
        return std::nullopt;
    // The outer optional is whether the payload parsed; the inner one is the result, empty for
    // plain, which still counts as success.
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
    if (m_helper && !m_helper->idle()) {
        // A description of how it ended means it exited; without one it is alive but not idle.
        if (const std::optional<std::string> ending = m_helper->ending(kPatience))
            abandon(*ending + " while idle");
        else
            abandon("spoke unasked while idle");
    }
    if (!m_helper) {
        std::string error;
        m_helper = Platform::ChildProcess::start(m_program, error);
        if (!m_helper) {
            // A launch failure is final for this engine: it is reported once, and every later call
            // returns unavailable at once.
            m_unavailable = true;
            Platform::EngineModules::reportUnavailable(kHelperName, m_program.string() + ": " + error,
                                                       kHighlightingModule.withoutIt);
            return Started::unavailable;
        }
        // A new process has no theme yet, whatever the previous helper had.
        m_themeSent = false;
        const std::optional<std::string> said =
            receive(kMaxShortAnswer, m_deadlines.start, "before it started", "did not start");
        if (!said)
            return Started::failed;
        const std::optional<HighlightingProtocol::Greeting> greeting =
            HighlightingProtocol::readGreeting(*said);
        if (!greeting) {
            abandon("said nonsense as it started");
            return Started::failed;
        }
        const std::string ours = HighlightingProtocol::stamp();
        // A stamp mismatch means a helper of another build or protocol revision. Both that and a
        // helper without its module are stopped without a log line and never retried.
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
    // Runs for a new helper and for one whose flag stop cleared; with no stored theme, the helper
    // keeps its engine's own.
    if (!m_themeSent && !m_theme.empty()) {
        const std::optional<std::string> answer =
            exchange(HighlightingProtocol::themeRequest(m_theme), kMaxShortAnswer);
        if (!answer)
            return Started::failed;
        // A refused theme still lets the start succeed; only an unparsable answer fails it.
        if (!HighlightingProtocol::readThemeAnswer(*answer)) {
            abandon("answered nonsense");
            return Started::failed;
        }
    }
    // Set even with no theme to send, so until the helper is replaced only setTheme's own exchange
    // changes its theme.
    m_themeSent = true;
    return Started::running;
}

std::optional<std::string> HelperHighlightingEngine::exchange(const std::string& request,
                                                              std::size_t maxAnswer) {
    const std::string framed = HighlightingProtocol::frame(request);
    // The write uses the answer deadline from now, and receive starts its own clock afterwards, so
    // one exchange can take up to twice that deadline.
    switch (m_helper->write(std::as_bytes(std::span(framed)), Clock::now() + m_deadlines.answer)) {
    case Platform::ChildProcess::Io::done:
        break;
    case Platform::ChildProcess::Io::timedOut:
        abandon("did not take a request within " + std::to_string(m_deadlines.answer.count()) + " ms");
        return std::nullopt;
    case Platform::ChildProcess::Io::closed:
        // ending gives how the helper ended when it did so within kPatience, otherwise a generic
        // reason.
        abandon(m_helper->ending(kPatience).value_or("closed its end") + " before it took a request");
        return std::nullopt;
    }
    return receive(maxAnswer, m_deadlines.answer, "before it answered", "did not answer");
}

std::optional<std::string> HelperHighlightingEngine::receive(std::size_t maxPayload,
                                                             std::chrono::milliseconds deadline,
                                                             const char* beforeWhat, const char* notDone) {
    // Both reads of the frame share this deadline, so a slow payload after a quick header still
    // times out.
    const Clock::time_point by = Clock::now() + deadline;
    // Whether a read went through; otherwise the helper is let go of, saying why.
    const auto heard = [&](Platform::ChildProcess::Io io) {
        switch (io) {
        case Platform::ChildProcess::Io::done:
            return true;
        case Platform::ChildProcess::Io::timedOut:
            abandon(std::string(notDone) + " within " + std::to_string(deadline.count()) + " ms");
            return false;
        case Platform::ChildProcess::Io::closed:
            abandon(m_helper->ending(kPatience).value_or("closed its end") + " " + beforeWhat);
            return false;
        }
        return false;
    };
    std::byte header[4];
    if (!heard(m_helper->read(header, by)))
        return std::nullopt;
    // The four-byte header is the payload length as frame writes it, in this machine's byte order.
    const std::uint32_t length = HighlightingProtocol::payloadLength(header);
    // Checked before allocating, so a bogus header cannot make the program reserve gigabytes.
    if (length > maxPayload) {
        abandon("announced " + std::to_string(length) + " bytes where at most " + std::to_string(maxPayload) +
                " could come");
        return std::nullopt;
    }
    std::string payload(length, '\0');
    if (!heard(m_helper->read(std::as_writable_bytes(std::span(payload)), by)))
        return std::nullopt;
    return payload;
}

void HelperHighlightingEngine::abandon(const std::string& what) {
    // One that has ended already is only reaped.
    const bool ended = m_helper->ending(std::chrono::milliseconds(0)).has_value();
    qCWarning(lcHighlighting, "the highlighting helper %s%s", what.c_str(), ended ? "" : "; it was stopped");
    stop();
}

void HelperHighlightingEngine::stop() {
    m_helper.reset();
    // Cleared so that ensureRunning resends the stored theme to whichever helper comes next.
    m_themeSent = false;
}
