// The item previews' costs, each printed beside a baseline measured in the same run:
//  - the GUI thread's processor time to switch the pane to a new item of every kind (made, laid
//    out and painted once), a 5 MB code clip, a 5 MB web page and a 20,000 × 20,000 PNG included,
//    against the same for a plain text view with one sentence; the work the pane hands to workers is
//    waited for outside the timing, except that a web page's formatting, once imported on a worker,
//    is taken in and painted inside it;
//  - the memory added while previewing the 20,000 × 20,000 PNG until its full picture is shown (peak
//    resident size), against previewing a 1280 × 800 PNG;
//  - the time from selecting a 6,000-character snippet to its highlighted text in the pane, against
//    the highlighting engine's own call on the same text in this process (the module opened here);
//    also the same call through the highlighting helper process, the first selection in the
//    process (the helper started) and the first selection after the engine was released for being
//    idle (the helper ended, a new one started on the worker);
//  - the longest the GUI thread cannot run (a 1 ms timer's longest gap) while the pane previews a
//    hostile web page (tables nested 14 to 2,000 deep, spans of 100,000, 10 MB of markup, thousands
//    of tiny spans, deep lists, quotes and blocks, overlong paragraphs): from the pane's making
//    until its worker is done, painted, then resized narrower and back and painted again; against
//    the same for a plain text item of one sentence, and for the page's own text as a plain text
//    item. Beside it, where it ends at all, the same for the page laid out as it came (Qt's own
//    import of the unbounded markup, on a worker for a long page, and the view's layout of it), as
//    the pane did before its markup was bounded.
//
//  - the longest the GUI thread cannot run while the pane's editor edits a hostile plain text (a
//    letter under a million marks, letters under 200 marks each, lines of flags and of families,
//    bidirectional controls, a 1 MB word): opened, typed into at both ends, paged and wheeled
//    down, all selected and pasted edited, each key followed by a paint; against the same on a
//    plain text of one sentence. It also says whether the paste held every unit of the text, and
//    what the read-only preview before the editor cost (preview_ms, not in the editor's figure).
//
//   build/bin/UIPreviewBenchmark
//   build/bin/UIPreviewBenchmark --benchmark_filter=BM_HostileEditStall
#include <Platform/Fakes/FakeWorkspace.h>
#include <Platform/Modules/EngineModules.h>
#include <Platform/UserDefaults.h>
#include <Storage/ImageStore.h>
#include <StorageTestSupport.h>
#include <UI/LargeText/LargeTextEditor.h>
#include <UI/Preview/AsyncImagePreview.h>
#include <UI/Preview/CodeHighlighting.h>
#include <UI/Preview/CodePreview.h>
#include <UI/Preview/PreviewPane.h>
#include <UI/Preview/RichTextPreview.h>

#include <HostileHtml.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

namespace {

double threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

const QString kSnippetLines = QStringLiteral("template <typename T> T clamp(T value, T low, T high) {\n"
                                             "    if (value < low) return low; // below\n"
                                             "    return value > high ? high : value;\n"
                                             "}\n");

// Everything a pane needs, over a temporary image directory, and the pane's place in a window.
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<ImageStore> images;
    Platform::UserDefaults defaults;
    Platform::FakeWorkspace workspace;
    PreviewServices services;
    QWidget host;
    QVBoxLayout* layout = nullptr;

    Bench() {
        images = std::make_unique<ImageStore>(dir.filePath(QStringLiteral("Images")));
        services.images = images.get();
        services.workspace = &workspace;
        services.defaults = &defaults;
        services.appIcon = [](const QString&) {
            return QIcon();
        };
        layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        host.resize(480, 400);
        host.show();
    }

    static ClipboardItemPtr text(ItemType type, QString content,
                                 std::optional<QString> language = std::nullopt) {
        NewClipboardItem item;
        item.type = type;
        item.plainText = std::move(content);
        item.detectedLanguage = std::move(language);
        item.contentTagsRaw =
            item.plainText->size() < 100000 ? ContentClassifier::tagsRaw(*item.plainText) : std::nullopt;
        return ClipboardItem::make(std::move(item));
    }

    // A page copied from a browser: `paragraphs` styled paragraphs of HTML beside their text.
    static ClipboardItemPtr webPage(int paragraphs) {
        const QString sentence =
            QStringLiteral("Copied sentence from a long report about the quarter, with more words.");
        const QByteArray styled =
            "<p style=\"color:#202124;font-family:Arial,sans-serif;font-size:16px\"><b>Copied "
            "sentence</b> from a <a href=\"https://example.org/report\">long report</a> about "
            "the quarter, with <i>more words</i>.</p>";
        NewClipboardItem item;
        item.type = ItemType::richText;
        item.plainText = (sentence + u'\n').repeated(paragraphs);
        item.richData = "<meta charset='utf-8'>" + styled.repeated(paragraphs);
        return ClipboardItem::make(std::move(item));
    }

    ClipboardItemPtr picture(const QString& filename, std::optional<QString> ocr) {
        NewClipboardItem item;
        item.type = ItemType::image;
        item.imageFilename = filename;
        item.ocrText = std::move(ocr);
        return ClipboardItem::make(std::move(item));
    }

    // Shows `widget` in the pane's place and paints it once: the GUI thread's processor time for
    // that (on a busy machine its wall time also counts the waits for a processor).
    double showOnce(const std::function<QWidget*()>& make) {
        const double start = threadCpuNs();
        QWidget* widget = make();
        layout->addWidget(widget);
        widget->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        benchmark::DoNotOptimize(host.grab());
        // Waiting costs this thread next to nothing; the formatted page is laid out and painted here.
        if (auto* rich = widget->findChild<RichTextPreview*>(); rich && !rich->isSettled()) {
            QSignalSpy(rich, &RichTextPreview::settled).wait(60000);
            benchmark::DoNotOptimize(host.grab());
        }
        const double ns = threadCpuNs() - start;
        // What the pane started elsewhere finishes outside the timing.
        waitForWorkers(*widget);
        delete widget;
        QCoreApplication::processEvents();
        return ns;
    }

    static void waitForWorkers(QWidget& widget) {
        for (auto* code : widget.findChildren<CodePreview*>())
            if (!code->isHighlighted())
                QSignalSpy(code, &CodePreview::highlightingSettled).wait(60000);
        if (auto* picture = widget.findChild<AsyncImagePreview*>())
            if (!picture->hasFullImage())
                QSignalSpy(picture, &AsyncImagePreview::fullImageLoaded).wait(120000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

// Made on first use, gone before the application object.
std::unique_ptr<Bench> benchInstance;

Bench& bench() {
    if (!benchInstance)
        benchInstance = std::make_unique<Bench>();
    return *benchInstance;
}

// The kinds the pane switches to, made once.
struct Kind {
    const char* name;
    ClipboardItemPtr item;
};

const std::vector<Kind>& kinds() {
    // Items only: they outlive the bench's widgets harmlessly.
    static const std::vector<Kind> all = [] {
        Bench& b = bench();
        QString bigCode;
        while (bigCode.size() < 5 * 1024 * 1024 / 2)
            bigCode += kSnippetLines;
        QString bigText;
        while (bigText.size() < 5 * 1024 * 1024 / 2)
            bigText +=
                QStringLiteral("Copied sentence from a long report about the quarter, with more words.\n");
        const QString small = QStringLiteral("SMALL.png");
        b.images->write(small, StorageTestSupport::pngBytes(QSize(1280, 800), QColor(70, 130, 200)));
        const QString huge = QStringLiteral("HUGE.png");
        StorageTestSupport::writeHugeGreyPng(b.images->path(huge), 20000, 20000);
        NewClipboardItem snippet;
        snippet.type = ItemType::snippet;
        snippet.snippetTitle = QStringLiteral("Sign-off");
        snippet.plainText = QStringLiteral("Kind regards,\nAnna");
        return std::vector<Kind>{
            {"text", Bench::text(ItemType::text, QStringLiteral("Lunch is at noon on Friday."))},
            {"text_5MB", Bench::text(ItemType::text, bigText)},
            {"markdown", Bench::text(ItemType::text, QStringLiteral("# Plan\n\n- write\n- ship\n"))},
            {"code", Bench::text(ItemType::code, kSnippetLines.repeated(8), QStringLiteral("cpp"))},
            {"code_5MB", Bench::text(ItemType::code, bigCode, QStringLiteral("cpp"))},
            {"image_1280x800", b.picture(small, QStringLiteral("Quarterly report"))},
            {"image_20000x20000", b.picture(huge, std::nullopt)},
            {"link", Bench::text(ItemType::url, QStringLiteral("https://www.debian.org/releases/bookworm/"))},
            {"color", Bench::text(ItemType::color, QStringLiteral("#3E8EDE"))},
            {"snippet", ClipboardItem::make(snippet)},
            {"json_with_actions",
             Bench::text(ItemType::code,
                         QStringLiteral("{\"name\": \"quillstack\", \"mail\": \"a@example.com\"}"),
                         QStringLiteral("json"))},
            {"rich_html", Bench::webPage(4)},
            {"rich_html_5MB", Bench::webPage(5 * 1024 * 1024 / 198)},
        };
    }();
    return all;
}

// A plain text view with one sentence, shown and painted in the pane's place.
double plainViewNs() {
    static const double ns = [] {
        double total = 0;
        for (int i = 0; i < 20; ++i)
            total += bench().showOnce([] {
                auto* view = new QPlainTextEdit;
                view->setPlainText(QStringLiteral("Lunch is at noon on Friday."));
                return view;
            });
        return total / 20;
    }();
    return ns;
}

void BM_SwitchPane(benchmark::State& state) {
    const Kind& kind = kinds()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(kind.name);
    const double baseline = plainViewNs();
    Bench& b = bench();
    double total = 0;
    double worst = 0;
    for (auto _ : state) {
        // Cold each time: nothing of the picture is cached yet, as right after a capture.
        b.images->thumbnailCache().clear();
        b.images->fullImageCache().clear();
        const double ns = b.showOnce([&] {
            return new PreviewPane(
                kind.item, [](const QString&) {}, [] {}, b.services);
        });
        state.SetIterationTime(ns / 1e9);
        total += ns;
        worst = std::max(worst, ns);
    }
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["switch_ms"] = mean / 1e6;
    state.counters["worst_switch_ms"] = worst / 1e6;
    state.counters["plain_view_ms"] = baseline / 1e6;
    state.counters["ratio_switch_to_plain_view"] = mean / baseline;
}

// Resident and peak resident memory of this process, in bytes.
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    }
    return 0;
}

// The peak memory added while a picture's pane is shown until its full picture is there.
double peakAddedBytes(const ClipboardItemPtr& item) {
    Bench& b = bench();
    b.images->thumbnailCache().clear();
    b.images->fullImageCache().clear();
    QCoreApplication::processEvents();
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusBytes("VmRSS:");
    b.showOnce([&] {
        return new PreviewPane(
            item, [](const QString&) {}, [] {}, b.services);
    });
    return static_cast<double>(statusBytes("VmHWM:") - before);
}

void BM_PreviewMemory(benchmark::State& state) {
    const ClipboardItemPtr small = kinds()[5].item;
    const ClipboardItemPtr huge = kinds()[6].item;
    double added = 0;
    double baseline = 0;
    for (auto _ : state) {
        baseline = peakAddedBytes(small);
        added = peakAddedBytes(huge);
    }
    state.counters["huge_png_added_MB"] = added / (1024.0 * 1024.0);
    state.counters["small_png_added_MB"] = baseline / (1024.0 * 1024.0);
    state.counters["ratio_huge_to_small"] = added / std::max(1.0, baseline);
}

void BM_SelectionToHighlight(benchmark::State& state) {
    QString snippet;
    while (snippet.size() < 6000)
        snippet += kSnippetLines;
    snippet.truncate(6000);
    Bench& b = bench();

    // An engine's call on this thread, warm.
    const auto warmCallNs = [&](std::unique_ptr<HighlightingEngine> engine) {
        engine->setTheme(CodeHighlighting::kLightTheme);
        const std::u16string text = snippet.toStdU16String();
        // As warm as the preview's engine gets over the runs below.
        for (int i = 0; i < 10; ++i)
            engine->highlight(text, "cpp");
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            benchmark::DoNotOptimize(engine->highlight(text, "cpp"));
        return static_cast<double>(timer.nsecsElapsed()) / 10;
    };
    // The module's engine in this process: the baseline. Then the program's, through the helper.
    const double engineNs =
        warmCallNs(Platform::EngineModules::make<HighlightingEngine>(kHighlightingModule));
    const double helperNs = warmCallNs(CodeHighlighting::makeDefaultEngine());

    auto select = [&](CodeHighlighting& service) {
        QElapsedTimer timer;
        timer.start();
        auto* preview = new CodePreview(snippet, QStringLiteral("cpp"), &b.defaults, &b.host, &service);
        b.layout->addWidget(preview);
        preview->show();
        QSignalSpy(preview, &CodePreview::highlightingSettled).wait(60000);
        const double ns = static_cast<double>(timer.nsecsElapsed());
        delete preview;
        return ns;
    };
    // The first selection in a process also starts the engine.
    CodeHighlighting cold(&CodeHighlighting::makeDefaultEngine);
    const double firstNs = select(cold);
    double total = 0;
    for (auto _ : state) {
        const double ns = select(cold);
        state.SetIterationTime(ns / 1e9);
        total += ns;
    }
    const double mean = total / static_cast<double>(state.iterations());
    // A service that releases its engine soon: a selection once it has been released.
    CodeHighlighting releasing(&CodeHighlighting::makeDefaultEngine, nullptr, std::chrono::milliseconds(100));
    select(releasing);
    QTest::qWait(1000);
    const double afterReleaseNs = select(releasing);
    state.counters["selection_to_highlight_ms"] = mean / 1e6;
    state.counters["first_selection_ms"] = firstNs / 1e6;
    state.counters["after_idle_release_ms"] = afterReleaseNs / 1e6;
    state.counters["ratio_after_idle_release_to_selection"] = afterReleaseNs / mean;
    state.counters["engine_call_ms"] = engineNs / 1e6;
    state.counters["helper_call_ms"] = helperNs / 1e6;
    state.counters["ratio_helper_call_to_engine_call"] = helperNs / engineNs;
    state.counters["ratio_selection_to_engine_call"] = mean / engineNs;
}

// Ticks every millisecond on the GUI thread and keeps the longest time between two ticks: the
// longest the event loop could not run.
class Watchdog {
public:
    Watchdog() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }
    // The longest gap in milliseconds, the time up to now included.
    double longestMs() {
        tick();
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Paints the pane's window, then resizes it narrower and back, painting each time; the event loop
// runs between the steps, as it does between a user's.
void paintAndResize(Bench& b) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    benchmark::DoNotOptimize(b.host.grab());
    for (const int width : {280, 480}) {
        QCoreApplication::processEvents();
        b.host.resize(width, 400);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        benchmark::DoNotOptimize(b.host.grab());
    }
}

// The longest GUI-thread stall while the pane previews `item`, in milliseconds; whether its rich
// text came out formatted.
std::pair<double, bool> previewStallMs(const ClipboardItemPtr& item) {
    Bench& b = bench();
    Watchdog watchdog;
    auto* pane = new PreviewPane(
        item, [](const QString&) {}, [] {}, b.services);
    b.layout->addWidget(pane);
    pane->show();
    bool formatted = false;
    if (auto* rich = pane->findChild<RichTextPreview*>()) {
        if (!rich->isSettled())
            QSignalSpy(rich, &RichTextPreview::settled).wait(120000);
        formatted = rich->isFormatted();
    }
    paintAndResize(b);
    const double ms = watchdog.longestMs();
    delete pane;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return {ms, formatted};
}

// As the pane laid a page out before its markup was bounded: Qt's import of what was read of it
// (on a worker for a page over 16 KiB, so outside the measure), the view's layout on this thread.
double unboundedStallMs(const QByteArray& html) {
    Bench& b = bench();
    constexpr qsizetype kReadCharacters = RichTextPreview::kCharacterLimit * 20;
    const QString source = QString::fromUtf8(html.left(kReadCharacters * 3)).left(kReadCharacters);
    const bool onWorker = html.size() > 16 * 1024;
    std::unique_ptr<QTextDocument> imported;
    if (onWorker) {
        imported = std::make_unique<QTextDocument>();
        imported->setHtml(source);
    }
    Watchdog watchdog;
    auto* view = new QTextEdit;
    view->setReadOnly(true);
    if (!onWorker) {
        imported = std::make_unique<QTextDocument>();
        imported->setHtml(source);
    }
    imported->setParent(view);
    view->setDocument(imported.release());
    b.layout->addWidget(view);
    view->show();
    paintAndResize(b);
    const double ms = watchdog.longestMs();
    delete view;
    QCoreApplication::processEvents();
    return ms;
}

struct Hostile {
    HostileHtml::Document document;
    ClipboardItemPtr item;
    // The same text as a plain text item.
    ClipboardItemPtr text;
    // Whether the page laid out as it came is measured too: whether that ends in reasonable time.
    bool unboundedEnds;
};

const std::vector<Hostile>& hostilePages() {
    static const std::vector<Hostile> all = [] {
        std::vector<Hostile> made;
        for (HostileHtml::Document& document : HostileHtml::documents()) {
            NewClipboardItem item;
            item.type = ItemType::richText;
            item.plainText = document.words.join(u' ');
            item.richData = document.html;
            // Qt's layout of these runs for minutes or more (or makes millions of cells).
            static const QList<QByteArray> endless{"tables nested 20 deep",
                                                   "tables nested 40 deep",
                                                   "tables nested 2000 deep",
                                                   "colspan and rowspan 100000",
                                                   "10 MB of unclosed wide tables",
                                                   "a letter under 100000 marks",
                                                   "5000 letters under 200 marks each",
                                                   "a line of 20000 flags"};
            const ClipboardItemPtr text = Bench::text(ItemType::text, *item.plainText);
            made.push_back(
                {document, ClipboardItem::make(std::move(item)), text, !endless.contains(document.name)});
        }
        return made;
    }();
    return all;
}

double plainTextStallMs() {
    static const double ms = [] {
        const ClipboardItemPtr plain =
            Bench::text(ItemType::text, QStringLiteral("Lunch is at noon on Friday."));
        previewStallMs(plain);
        double worst = 0;
        for (int i = 0; i < 5; ++i)
            worst = std::max(worst, previewStallMs(plain).first);
        return worst;
    }();
    return ms;
}

void BM_HostilePageStall(benchmark::State& state) {
    const Hostile& hostile = hostilePages()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(hostile.document.name.toStdString());
    const double baseline = plainTextStallMs();
    double worst = 0;
    bool formatted = false;
    for (auto _ : state) {
        const auto [ms, shownFormatted] = previewStallMs(hostile.item);
        state.SetIterationTime(ms / 1e3);
        worst = std::max(worst, ms);
        formatted = shownFormatted;
    }
    state.counters["stall_ms"] = worst;
    state.counters["plain_text_stall_ms"] = baseline;
    state.counters["ratio_stall_to_plain_text"] = worst / baseline;
    state.counters["formatted"] = formatted ? 1 : 0;
    // What the pane does with the text alone.
    double sameText = 0;
    for (int i = 0; i < 3; ++i)
        sameText = std::max(sameText, previewStallMs(hostile.text).first);
    state.counters["same_text_plain_stall_ms"] = sameText;
    state.counters["ratio_stall_to_same_text_plain"] = worst / sameText;
    if (hostile.unboundedEnds) {
        const double unbounded = unboundedStallMs(hostile.document.html);
        state.counters["unbounded_stall_ms"] = unbounded;
        state.counters["ratio_unbounded_to_plain_text"] = unbounded / baseline;
    }
}

// The steps of editing an item in the pane's editor, as a user takes them: the event loop runs
// between two keys.
constexpr const char* kEditSteps[] = {"preview", "open", "type",       "page down",
                                      "wheel",   "end",  "select all", "paste edited"};

// The longest GUI-thread stall (a 1 ms timer's longest gap) in each step of editing `item` in the
// pane's editor, in milliseconds: previewing it (until the pane's workers are done), opening the
// editor (until a long text is prepared), typing at its start,
// three pages down, three wheel turns down, Ctrl+End and typing there, selecting all, and pasting
// it edited (until the paste has its text). Each key, turn and paste is followed by a paint.
std::vector<double> editStallsMs(const ClipboardItemPtr& item, QString* pasted) {
    Bench& b = bench();
    std::vector<double> stalls;
    bool delivered = false;
    PreviewPane* pane = nullptr;
    QWidget* editor = nullptr;
    const auto step = [&](const std::function<void()>& act) {
        Watchdog watchdog;
        act();
        benchmark::DoNotOptimize(b.host.grab());
        QTest::qWait(5);
        stalls.push_back(watchdog.longestMs());
    };
    step([&] {
        pane = new PreviewPane(
            item,
            [&](const QString& text) {
                *pasted = text;
                delivered = true;
            },
            [] {}, b.services);
        b.layout->addWidget(pane);
        pane->show();
        Bench::waitForWorkers(*pane);
    });
    const auto keys = [&](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> pressed) {
        for (const auto& [key, modifiers] : pressed) {
            QTest::keyClick(editor, key, modifiers);
            benchmark::DoNotOptimize(b.host.grab());
            QTest::qWait(5);
        }
    };
    step([&] {
        pane->beginEditing();
        editor = pane->findChild<QAbstractScrollArea*>(QStringLiteral("draft"));
        if (auto* large = qobject_cast<LargeTextEditor*>(editor); large && large->isLoading())
            QSignalSpy(large, &LargeTextEditor::loaded).wait(120000);
    });
    step([&] { keys({{Qt::Key_Q, Qt::NoModifier}}); });
    step([&] { keys({{Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_PageDown, {}}, {Qt::Key_PageDown, {}}}); });
    step([&] {
        QWidget* viewport = static_cast<QAbstractScrollArea*>(editor)->viewport();
        const QPointF centre = QRectF(viewport->rect()).center();
        for (int turn = 0; turn < 3; ++turn) {
            QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            benchmark::DoNotOptimize(b.host.grab());
            QTest::qWait(5);
        }
    });
    step([&] { keys({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_J, {}}}); });
    step([&] { keys({{Qt::Key_A, Qt::ControlModifier}}); });
    step([&] {
        pane->pasteEdited();
        if (!QTest::qWaitFor([&] { return delivered; }, 120000))
            pasted->clear();
    });
    delete pane;
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    return stalls;
}

double plainEditStallMs() {
    static const double ms = [] {
        const ClipboardItemPtr plain =
            Bench::text(ItemType::text, QStringLiteral("Lunch is at noon on Friday."));
        QString pasted;
        editStallsMs(plain, &pasted);
        double worst = 0;
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> stalls = editStallsMs(plain, &pasted);
            worst = std::max(worst, *std::max_element(stalls.begin() + 1, stalls.end()));
        }
        return worst;
    }();
    return ms;
}

void BM_HostileEditStall(benchmark::State& state) {
    const HostileHtml::Text hostile = HostileHtml::texts()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(hostile.name.toStdString());
    const double baseline = plainEditStallMs();
    const ClipboardItemPtr item = Bench::text(ItemType::text, hostile.text);
    std::vector<double> worstByStep(std::size(kEditSteps), 0);
    bool exact = true;
    for (auto _ : state) {
        QString pasted;
        const std::vector<double> stalls = editStallsMs(item, &pasted);
        exact = exact && pasted == QLatin1Char('q') + hostile.text + QLatin1Char('j');
        for (std::size_t i = 0; i < stalls.size(); ++i)
            worstByStep[i] = std::max(worstByStep[i], stalls[i]);
        state.SetIterationTime(*std::max_element(stalls.begin() + 1, stalls.end()) / 1e3);
    }
    // The editor's steps: the preview before it is the read-only view's.
    const auto worst = std::max_element(worstByStep.begin() + 1, worstByStep.end());
    for (std::size_t i = 0; i < worstByStep.size(); ++i)
        state.counters[std::string(kEditSteps[i]) + "_ms"] = worstByStep[i];
    state.counters["stall_ms"] = *worst;
    state.counters["plain_text_stall_ms"] = baseline;
    state.counters["ratio_stall_to_plain_text"] = *worst / baseline;
    state.counters["pasted_exactly"] = exact ? 1 : 0;
    state.SetLabel(hostile.name.toStdString() + ", longest in: " + kEditSteps[worst - worstByStep.begin()]);
}

} // namespace

// Memory first, before other runs leave freed pages resident.
BENCHMARK(BM_PreviewMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SwitchPane)->DenseRange(0, 12)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectionToHighlight)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HostilePageStall)
    ->DenseRange(0, static_cast<int>(HostileHtml::documents().size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_HostileEditStall)
    ->DenseRange(0, static_cast<int>(HostileHtml::texts().size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchInstance.reset();
    return 0;
}
