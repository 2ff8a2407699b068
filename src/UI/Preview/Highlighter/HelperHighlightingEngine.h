#pragma once

#include <UI/Preview/HighlightingEngine.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace Platform {
class ChildProcess;
}

// The program's highlighting engine: highlight.js in JavaScriptCore run in a helper process
// (quillstack-highlighter), which opens the highlighting module there, so that none of it is ever
// loaded here and all its memory goes back when the helper ends (with this object). Made, used and
// released on CodeHighlighting's worker: each call waits for the helper, with a deadline.
//
// The helper's answers are not trusted: one that crashes, hangs past the deadline or answers
// anything but a valid result is killed, that call gives nothing (the code stays plain), and the
// next call starts a fresh helper. A helper that cannot start at all (missing, or without its
// module) is reported once on standard error, as a missing module is.
class HelperHighlightingEngine final : public HighlightingEngine {
public:
    struct Deadlines {
        // From starting the helper to its first word (JavaScriptCore and highlight.js loaded).
        std::chrono::milliseconds start{10000};
        // For one answer, from the request sent. Generous for the longest code highlighted (some
        // tens of thousands of characters, with detection); a helper past it is taken to hang (a
        // pattern backtracking without end on hostile code).
        std::chrono::milliseconds answer{5000};
    };

    // The helper beside the program: in the program's own folder as installed, and in the build
    // tree's libexec for the tools and tests in its bin; where neither has it, the path beside the
    // program, which then fails to start. Never one of another prefix, which may be another version.
    static std::filesystem::path installedHelper();

    // The engine over the helper at `program`, whose first start is tried here; null when it
    // cannot start at all (reported once). A first start that fails otherwise (a crash, a hang) is
    // tried again by the first call.
    static std::unique_ptr<HelperHighlightingEngine> start(std::filesystem::path program,
                                                           Deadlines deadlines);
    static std::unique_ptr<HelperHighlightingEngine> start(std::filesystem::path program);
    ~HelperHighlightingEngine() override;

    bool setTheme(std::string_view name) override;
    std::optional<SyntaxHighlighter::StyledText> highlight(std::u16string_view code,
                                                           std::optional<std::string_view> language) override;
    bool lastCallFailed() const override;

private:
    HelperHighlightingEngine(std::filesystem::path program, Deadlines deadlines);

    enum class Started { running, failed, unavailable };
    // A running helper that has the engine's theme, started when there is none.
    Started ensureRunning();
    // Sends `request` and gives the payload of the answer, no larger than `maxAnswer`; none, with
    // the helper let go of, when it did not come in time or the helper is gone.
    std::optional<std::string> exchange(const std::string& request, std::size_t maxAnswer);
    // Reads one frame within `deadline`; none, with the helper let go of, when it does not come in
    // time, the helper ends first or announces more than `maxPayload`. What did not happen is told
    // as the helper ending `beforeWhat` ("before it answered") or `notDone` ("did not answer") in
    // time.
    std::optional<std::string> receive(std::size_t maxPayload, std::chrono::milliseconds deadline,
                                       const char* beforeWhat, const char* notDone);
    // Lets the helper go (killed unless it has ended), saying on standard error what happened:
    // "the highlighting helper " and `what`.
    void abandon(const std::string& what);
    void stop();

    std::filesystem::path m_program;
    Deadlines m_deadlines;
    std::unique_ptr<Platform::ChildProcess> m_helper;
    // Set once the helper or its module has been found unusable: later calls give nothing at once.
    bool m_unavailable = false;
    // The theme every helper is given before its first highlighting; empty for the engine's own.
    std::string m_theme;
    bool m_themeSent = false;
    bool m_lastCallFailed = false;
};
