#include "CodeHighlighting.h"

#include "Highlighter/HelperHighlightingEngine.h"

#include <SyntaxHighlighter/SerialWorker.h>

#include <QCoreApplication>

namespace {

CodeHighlighting* sharedService = nullptr;

// Results travel back to the GUI thread through an object that is never destroyed: a job may still
// be finishing on its thread after the service that queued it has gone. Made on the GUI thread by
// the first request.
QObject* resultsContext() {
    static QObject* context = new QObject;
    return context;
}

} // namespace

// The engine as the worker holds it: made by the first request after a start or a release, on the
// worker.
struct CodeHighlighting::EngineSlot {
    bool made = false;
    std::unique_ptr<Engine> engine;
    // The theme the engine holds, when one was set: a request for the same one need not load it
    // again.
    std::optional<bool> dark;
};

CodeHighlighting& CodeHighlighting::shared() {
    if (!sharedService) {
        sharedService = new CodeHighlighting(&CodeHighlighting::makeDefaultEngine);
        // Gone with the application object, while the engine's own libraries are still whole.
        qAddPostRoutine([] {
            delete sharedService;
            sharedService = nullptr;
        });
    }
    return *sharedService;
}

std::unique_ptr<CodeHighlighting::Engine> CodeHighlighting::makeDefaultEngine() {
    return HelperHighlightingEngine::start(HelperHighlightingEngine::installedHelper());
}

CodeHighlighting::CodeHighlighting(EngineFactory factory, QObject* parent,
                                   std::chrono::milliseconds idleRelease)
    : QObject(parent), m_factory(std::move(factory)), m_engine(std::make_shared<EngineSlot>()) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleRelease);
    connect(&m_idle, &QTimer::timeout, this, &CodeHighlighting::releaseEngine);
}

CodeHighlighting::~CodeHighlighting() {
    m_worker.reset();
}

void CodeHighlighting::highlight(QString code, std::optional<QString> language, bool dark, QObject* receiver,
                                 std::function<void(std::optional<SyntaxHighlighter::StyledText>)> done) {
    if (!m_worker)
        m_worker = std::make_unique<SyntaxHighlighter::SerialWorker>();
    m_idle.start();
    // Checked and called on this service's thread only.
    QPointer<QObject> guard(receiver);
    m_worker->post([context = resultsContext(), slot = m_engine, factory = m_factory, code = std::move(code),
                    language = std::move(language), dark, guard, done = std::move(done)]() mutable {
        if (!slot->made) {
            slot->made = true;
            slot->engine = factory ? factory() : nullptr;
        }
        std::optional<SyntaxHighlighter::StyledText> result;
        if (slot->engine) {
            if (slot->dark != dark)
                slot->dark = slot->engine->setTheme(dark ? kDarkTheme : kLightTheme) ? std::optional(dark)
                                                                                     : std::nullopt;
            const std::u16string_view text(reinterpret_cast<const char16_t*>(code.utf16()),
                                           static_cast<std::size_t>(code.size()));
            if (language) {
                const std::string name = language->toStdString();
                result = slot->engine->highlight(text, name);
            }
            if (!result && !(language && slot->engine->lastCallFailed()))
                result = slot->engine->highlight(text, std::nullopt);
        }
        QMetaObject::invokeMethod(
            context,
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void CodeHighlighting::releaseEngine() {
    // After every request queued before it. An engine that could not be made is not tried again.
    m_worker->post([slot = m_engine] {
        if (!slot->engine)
            return;
        slot->engine.reset();
        slot->made = false;
        slot->dark.reset();
    });
}
