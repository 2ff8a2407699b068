// Highlighting through the helper process: real highlight.js in JavaScriptCore in the real helper,
// whose libraries this process never maps; a helper killed while idle or in the middle of a
// request, stopped, or held for minutes by hostile code gives plain code at worst, and the next
// request is highlighted by a fresh helper; a helper that answers nonsense (a fake one) is refused
// and replaced; one that cannot start at all is reported once; the idle release ends the process.
// The GUI thread never waits for any of it.
#include "PreviewFixture.h"

#include <UI/Preview/CodeHighlighting.h>
#include <UI/Preview/CodePreview.h>
#include <UI/Preview/Highlighter/HelperHighlightingEngine.h>

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using SyntaxHighlighter::StyledText;

// This process's children, zombies included.
std::set<pid_t> children() {
    std::set<pid_t> found;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;)
            found.insert(pid);
    }
    return found;
}

// The children running `program` (a zombie runs nothing).
std::set<pid_t> running(const std::filesystem::path& program) {
    std::set<pid_t> found;
    for (const pid_t pid : children()) {
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (!error && std::filesystem::equivalent(executable, program, error))
            found.insert(pid);
    }
    return found;
}

// Whether `pid` has ended whole: a zombie whose threads have all gone, its descriptors with them.
bool endedWhole(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z')
        return false;
    std::error_code error;
    const auto threads = std::distance(std::filesystem::directory_iterator(proc + "/task", error),
                                       std::filesystem::directory_iterator());
    return !error && threads == 1;
}

bool exists(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

QByteArray mapsOf(const QString& pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// What the program says of its helpers on standard error (the category quillstack.highlighting),
// collected while this lives, whatever thread says it.
class HelperReports {
public:
    HelperReports() {
        std::lock_guard lock(s_mutex);
        s_lines.clear();
        s_previous = qInstallMessageHandler(&collect);
    }
    ~HelperReports() { qInstallMessageHandler(s_previous); }

    // The lines said so far, each without the category.
    QStringList lines() const {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category && std::strcmp(context.category, "quillstack.highlighting") == 0) {
            std::lock_guard lock(s_mutex);
            s_lines << message;
        }
        s_previous(type, context, message);
    }

    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

const std::filesystem::path kFake = QS_TEST_FAKE_HIGHLIGHTER;
const QString kCode = QStringLiteral("int main() {\n    return 0;\n}\n");
// Detection on one letter repeated backtracks for a time that grows with the square of its length:
// seconds for some thousands, minutes for these.
const QString kHostileCode(50000, u'E');

// The engine the service makes, with the threads it is used on and the requests that have begun.
struct EngineLog {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> begun = 0;
    // The helpers running when each engine was made.
    std::set<pid_t> helpers;
};

class WatchedEngine : public HighlightingEngine {
public:
    WatchedEngine(std::unique_ptr<HighlightingEngine> engine, std::shared_ptr<EngineLog> log)
        : m_engine(std::move(engine)), m_log(std::move(log)) {}
    bool setTheme(std::string_view name) override {
        note();
        return m_engine->setTheme(name);
    }
    std::optional<StyledText> highlight(std::u16string_view code,
                                        std::optional<std::string_view> language) override {
        note();
        ++m_log->begun;
        return m_engine->highlight(code, language);
    }
    bool lastCallFailed() const override { return m_engine->lastCallFailed(); }

private:
    void note() {
        std::lock_guard lock(m_log->mutex);
        m_log->threads.insert(std::this_thread::get_id());
    }

    std::unique_ptr<HighlightingEngine> m_engine;
    std::shared_ptr<EngineLog> m_log;
};

class HelperHighlightingTest : public PreviewFixture {
protected:
    void TearDown() override {
        qunsetenv("QS_TEST_FAKE_HIGHLIGHTER");
        qunsetenv("QS_TEST_FAKE_HIGHLIGHTER_STATE");
        qunsetenv("QUILLSTACK_MODULE_DIR");
        PreviewFixture::TearDown();
    }

    // A service over the helper at `program`, watched by `log`.
    std::unique_ptr<CodeHighlighting>
    service(const std::filesystem::path& program, std::chrono::milliseconds answerDeadline = 5s,
            std::chrono::milliseconds idleRelease = CodeHighlighting::kIdleRelease,
            std::chrono::milliseconds startDeadline = 10s) {
        HelperHighlightingEngine::Deadlines deadlines;
        deadlines.start = startDeadline;
        deadlines.answer = answerDeadline;
        return std::make_unique<CodeHighlighting>(
            [program, deadlines, log = log]() -> std::unique_ptr<HighlightingEngine> {
                auto engine = HelperHighlightingEngine::start(program, deadlines);
                if (!engine)
                    return nullptr;
                {
                    const std::set<pid_t> helpers = running(program);
                    std::lock_guard lock(log->mutex);
                    log->helpers.insert(helpers.begin(), helpers.end());
                }
                return std::make_unique<WatchedEngine>(std::move(engine), log);
            },
            nullptr, idleRelease);
    }

    // A request's answer, once it has come.
    struct Answer {
        bool came = false;
        std::optional<StyledText> result;
    };

    // Asks `highlighting` for `code` in the light theme; the answer fills in when it comes.
    std::shared_ptr<Answer> ask(CodeHighlighting& highlighting, const QString& code,
                                std::optional<QString> language = QStringLiteral("cpp")) {
        auto answer = std::make_shared<Answer>();
        highlighting.highlight(code, std::move(language), false, &receiver,
                               [answer](std::optional<StyledText> result) {
                                   answer->came = true;
                                   answer->result = std::move(result);
                               });
        return answer;
    }

    // The answer to `code`, waited for.
    std::shared_ptr<Answer> answerTo(CodeHighlighting& highlighting, const QString& code,
                                     std::optional<QString> language = QStringLiteral("cpp")) {
        auto answer = ask(highlighting, code, std::move(language));
        Settle::waitUntil([&] { return answer->came; });
        return answer;
    }

    // Colours over the whole of `code`.
    static bool coloured(const Answer& answer, const QString& code) {
        return answer.came && answer.result && answer.result->text() == code.toStdU16String() &&
               answer.result->runs().size() > 1;
    }

    bool neverOnThisThread() {
        std::lock_guard lock(log->mutex);
        return log->threads.size() == 1 && !log->threads.count(std::this_thread::get_id());
    }

    std::shared_ptr<EngineLog> log = std::make_shared<EngineLog>();
    QObject receiver;
};

TEST_F(HelperHighlightingTest, TheRealHelperHighlightsAndThisProcessNeverMapsTheEngine) {
    const std::filesystem::path helper = HelperHighlightingEngine::installedHelper();
    auto highlighting = service(helper);
    CodePreview preview(kCode, QStringLiteral("cpp"), &defaults, nullptr, highlighting.get());
    QSignalSpy settled(&preview, &CodePreview::highlightingSettled);
    ASSERT_TRUE(settled.wait(20000));
    EXPECT_TRUE(preview.isHighlighted());
    const auto answer = answerTo(*highlighting, kCode);
    ASSERT_TRUE(coloured(*answer, kCode));
    const auto keyword =
        answer->result->attributes(static_cast<std::size_t>(kCode.indexOf(u"return"))).foreground;
    ASSERT_TRUE(keyword);
    EXPECT_EQ(QColor::fromRgbF(keyword->red, keyword->green, keyword->blue), QColor(0xaa, 0x0d, 0x91))
        << "xcode's keyword colour";

    const std::set<pid_t> helpers = running(helper);
    ASSERT_EQ(helpers.size(), 1u);
    const QByteArray theirs = mapsOf(QString::number(*helpers.begin()));
    const QByteArray ours = mapsOf(QStringLiteral("self"));
    for (const char* library : {"libjavascriptcoregtk", "quillstack-highlighting.so"}) {
        EXPECT_TRUE(theirs.contains(library)) << library;
        EXPECT_FALSE(ours.contains(library)) << library;
    }
    EXPECT_TRUE(neverOnThisThread());
}

// Each way the real helper can fail: the request it was in gives no colours (or, for a helper gone
// while idle, none is lost), the helper is gone and reaped, what happened to it is said, and the
// next request is highlighted by a fresh one. The GUI thread goes on meanwhile: the service
// answers asynchronously.
TEST_F(HelperHighlightingTest, AFailedHelperIsReplacedAndTheNextRequestHighlighted) {
    const std::filesystem::path helper = HelperHighlightingEngine::installedHelper();
    const struct {
        const char* name;
        std::chrono::milliseconds answerDeadline;
        // Brings the helper `pid` to fail; gives the answer of the request it fails in.
        std::function<std::shared_ptr<Answer>(CodeHighlighting&, pid_t)> fail;
        bool coloured;
        // What the program says of it.
        QString said;
    } cases[] = {
        {"killed while idle", 5s,
         [this](CodeHighlighting& highlighting, pid_t pid) {
             kill(pid, SIGKILL);
             Settle::waitUntil([&] { return endedWhole(pid); });
             return answerTo(highlighting, kCode);
         },
         true, QStringLiteral("the highlighting helper was killed by signal 9 (Killed) while idle")},
        {"killed in the middle of a request", 120s,
         [this](CodeHighlighting& highlighting, pid_t pid) {
             const int before = log->begun;
             auto answer = ask(highlighting, kHostileCode, std::nullopt);
             Settle::waitUntil([&] { return log->begun > before; });
             kill(pid, SIGKILL);
             // Well before the deadline: the helper's end is seen at once.
             Settle::waitUntil([&] { return answer->came; });
             return answer;
         },
         false, QStringLiteral("the highlighting helper was killed by signal 9 (Killed) before it answered")},
        {"held for minutes by hostile code", 2s,
         [this](CodeHighlighting& highlighting, pid_t) {
             return answerTo(highlighting, kHostileCode, std::nullopt);
         },
         false, QStringLiteral("the highlighting helper did not answer within 2000 ms; it was stopped")},
        {"stopped", 2s,
         [this](CodeHighlighting& highlighting, pid_t pid) {
             kill(pid, SIGSTOP);
             auto answer = ask(highlighting, kCode);
             // The GUI thread turns while the helper does not answer.
             bool turned = false;
             QTimer::singleShot(0, [&] { turned = true; });
             Settle::waitUntil([&] { return turned; });
             EXPECT_TRUE(turned && !answer->came);
             Settle::waitUntil([&] { return answer->came; });
             return answer;
         },
         false, QStringLiteral("the highlighting helper did not answer within 2000 ms; it was stopped")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log = std::make_shared<EngineLog>();
        auto highlighting = service(helper, c.answerDeadline);
        ASSERT_TRUE(coloured(*answerTo(*highlighting, kCode), kCode));
        const std::set<pid_t> first = log->helpers;
        ASSERT_EQ(first.size(), 1u);
        const pid_t pid = *first.begin();

        const HelperReports reports;
        const std::shared_ptr<Answer> failed = c.fail(*highlighting, pid);
        ASSERT_TRUE(failed->came);
        EXPECT_EQ(coloured(*failed, kCode), c.coloured);
        if (!c.coloured) {
            EXPECT_FALSE(failed->result) << "no colours rather than wrong ones";
        }
        EXPECT_FALSE(exists(pid)) << "killed and reaped";

        const auto next = answerTo(*highlighting, kCode);
        EXPECT_TRUE(coloured(*next, kCode)) << "the next request is highlighted";
        EXPECT_EQ(reports.lines(), QStringList{c.said});
        const std::set<pid_t> now = running(helper);
        EXPECT_EQ(now.size(), 1u);
        EXPECT_FALSE(now.count(pid));
        EXPECT_TRUE(neverOnThisThread());
    }
}

// A helper that answers nonsense, or starts badly, is killed; nothing of a nonsense answer is used;
// what it did is said (a crash as a crash, not as nonsense); the next request gets a fresh helper,
// which answers properly.
TEST_F(HelperHighlightingTest, NonsenseFromTheHelperIsRefusedAndTheHelperReplaced) {
    const QString nonsense = QStringLiteral("the highlighting helper answered nonsense; it was stopped");
    const QString tooMuch =
        QStringLiteral("the highlighting helper announced \\d+ bytes where at most \\d+ could "
                       "come; it was stopped");
    const struct {
        const char* fault;
        // Whether the first request is highlighted all the same: a helper that fails to start is
        // started again by it.
        bool firstColoured;
        // What the program says of it, as a pattern.
        QString said;
    } cases[] = {
        {"too long a frame", false, tooMuch},
        {"runs past the text", false, nonsense},
        {"a style that does not exist", false, nonsense},
        {"another text", false, nonsense},
        {"the answer to another question", false, nonsense},
        {"random bytes", false, tooMuch},
        {"half a frame, then silence", false,
         QStringLiteral("the highlighting helper did not answer within 1000 ms; it was stopped")},
        {"a crash halfway through the answer", false,
         QStringLiteral("the highlighting helper was killed by signal 6 \\(Aborted\\) before it answered")},
        {"a crash before a word", true,
         QStringLiteral("the highlighting helper was killed by signal 6 \\(Aborted\\) before it started")},
        {"silence at the start", true,
         QStringLiteral("the highlighting helper did not start within 1000 ms; it was stopped")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const HelperReports reports;
        QTemporaryDir state;
        qputenv("QS_TEST_FAKE_HIGHLIGHTER", c.fault);
        qputenv("QS_TEST_FAKE_HIGHLIGHTER_STATE", state.filePath(QStringLiteral("done")).toUtf8());
        // The fake starts at once and answers at once.
        auto highlighting = service(kFake, 1s, CodeHighlighting::kIdleRelease, 1s);
        const auto first = answerTo(*highlighting, kCode);
        ASSERT_TRUE(first->came);
        EXPECT_EQ(first->result.has_value(), c.firstColoured);
        if (first->result) {
            EXPECT_EQ(first->result->text(), kCode.toStdU16String());
        }
        EXPECT_EQ(running(kFake).size(), c.firstColoured ? 1u : 0u);
        EXPECT_EQ(children(), running(kFake)) << "every helper killed was reaped";

        const auto next = answerTo(*highlighting, kCode);
        ASSERT_TRUE(next->came && next->result);
        EXPECT_EQ(next->result->text(), kCode.toStdU16String());
        EXPECT_EQ(running(kFake).size(), 1u);
        const QStringList said = reports.lines();
        ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.said)).match(said[0]).hasMatch())
            << said[0].toStdString();
    }
}

// A helper that cannot start at all, for want of its program or its module or by being of another
// build, leaves the code plain; each is said once on standard error, and the program goes on.
TEST_F(HelperHighlightingTest, AHelperThatCannotStartLeavesTheCodePlainAndIsReportedOnce) {
    QTemporaryDir folder;
    const std::filesystem::path missing = folder.filePath(QStringLiteral("missing")).toStdString();
    const struct {
        const char* name;
        std::filesystem::path program;
        const char* fault;
        QByteArray modules;
    } cases[] = {
        {"no helper", missing, "", {}},
        {"no helper, again", missing, "", {}},
        {"no highlighting module", HelperHighlightingEngine::installedHelper(), "", folder.path().toUtf8()},
        {"a helper of another build", kFake, "another build", {}},
    };
    // Standard error read back.
    std::fflush(stderr);
    const int savedError = dup(STDERR_FILENO);
    const QString errorPath = folder.filePath(QStringLiteral("stderr"));
    {
        QFile errors(errorPath);
        ASSERT_TRUE(errors.open(QIODevice::WriteOnly));
        dup2(errors.handle(), STDERR_FILENO);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("QS_TEST_FAKE_HIGHLIGHTER", c.fault);
        qputenv("QUILLSTACK_MODULE_DIR", c.modules);
        EXPECT_FALSE(HelperHighlightingEngine::start(c.program));
        auto highlighting = service(c.program);
        CodePreview preview(kCode, QStringLiteral("cpp"), &defaults, nullptr, highlighting.get());
        QSignalSpy settled(&preview, &CodePreview::highlightingSettled);
        ASSERT_TRUE(settled.wait(20000));
        EXPECT_FALSE(preview.isHighlighted());
        EXPECT_EQ(preview.toPlainText(), kCode);
        EXPECT_TRUE(children().empty());
    }
    std::fflush(stderr);
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    QFile errors(errorPath);
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    const QString said = QString::fromUtf8(errors.readAll());
    EXPECT_EQ(said.count(QStringLiteral("Quillstack: quillstack-highlighter is unavailable (") +
                         QString::fromStdString(missing.string()) +
                         QStringLiteral(": No such file or directory); code is shown without colours.\n")),
              1)
        << qPrintable(said);
    EXPECT_EQ(
        said.count(QRegularExpression(QStringLiteral("Quillstack: quillstack-highlighting.so is unavailable "
                                                     "\\([^\\n]*cannot open shared object file[^\\n]*\\); "
                                                     "code is shown without colours.\\n"))),
        1)
        << qPrintable(said);
    // The helper of another build is the same part as a missing one: said once for both.
    EXPECT_EQ(said.count(QStringLiteral("is unavailable")), 2) << qPrintable(said);
}

TEST_F(HelperHighlightingTest, TheIdleReleaseEndsTheHelperProcess) {
    const std::filesystem::path helper = HelperHighlightingEngine::installedHelper();
    auto highlighting = service(helper, 5s, 100ms);
    ASSERT_TRUE(coloured(*answerTo(*highlighting, kCode), kCode));
    const std::set<pid_t> first = log->helpers;
    ASSERT_EQ(first.size(), 1u);
    Settle::waitUntil([&] { return !exists(*first.begin()); });
    EXPECT_FALSE(exists(*first.begin())) << "ended and reaped once idle";
    EXPECT_TRUE(children().empty());

    ASSERT_TRUE(coloured(*answerTo(*highlighting, kCode), kCode)) << "the next request starts another";
    EXPECT_EQ(log->helpers.size(), 2u);
}

} // namespace
