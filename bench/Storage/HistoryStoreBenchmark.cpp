// The history store's costs, each per item and as a ratio to a bare SQLite insert of the same row
// (same table, indexes and settings, one transaction) measured at the start of the same run.
//
//   build/bin/StorageHistoryStoreBenchmark
#include "Analysis/OCRService.h"
#include "Platform/TextRecognition/TesseractTextRecognizer.h"
#include "Platform/UserDefaults.h"
#include "Storage/HistoryStore.h"
#include "Storage/ImageStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per row of the baseline insert, set in main before any benchmark runs; report divides by
// it, so it must be set first or every x_bare_insert counter would be a division by zero.
double g_bareInsertSeconds = 0;

// The text and dedupe key depend only on n: the same n always gives the same key, which
// BM_RecopyIn1000 relies on, and a new n gives a new item. The key is "txt:" plus the 64 hex
// digits of the text's SHA-256.
NewClipboardItem textItem(int n) {
    NewClipboardItem item;
    item.type = ItemType::text;
    item.plainText =
        QStringLiteral("Clipboard text number %1, long enough to look like a real copied sentence.").arg(n);
    item.dedupeKey =
        QStringLiteral("txt:") +
        QString::fromLatin1(
            QCryptographicHash::hash(item.plainText->toUtf8(), QCryptographicHash::Sha256).toHex());
    // The same source app values the bare insert binds, so both rows carry the same bytes.
    item.sourceAppBundleID = QStringLiteral("org.gnome.TextEditor");
    item.sourceAppName = QStringLiteral("Text Editor");
    return item;
}

// A store in a fresh temporary XDG-like folder, filled with `count` text items.
struct Fixture {
    // The default limit of 1,000,000 keeps filling from trimming anything; the limit is written
    // before the store is opened and filled.
    explicit Fixture(int count, int limit = 1'000'000) {
        defaults.setValue(QStringLiteral("historyLimit"), limit);
        store = open();
        for (int i = 0; i < count; ++i)
            store->add(ClipboardItem::make(textItem(i)));
    }
    // Can be called again after `store` is reset, to reopen the same file as BM_LoadAtStartup1000
    // does.
    std::unique_ptr<HistoryStore> open() {
        HistoryStore::Options options;
        options.databasePath = dir.filePath(QStringLiteral("history.sqlite"));
        options.images = &images;
        options.defaults = &defaults;
        return HistoryStore::open(options);
    }
    // Members are built in declaration order, so `dir` must come before `images`, which takes a
    // path inside it. `store` is declared last, so it is destroyed first, before the objects it
    // points to.
    QTemporaryDir dir;
    ImageStore images{dir.filePath(QStringLiteral("Images"))};
    Platform::UserDefaults defaults;
    std::unique_ptr<HistoryStore> store;
};

// The baseline: the schema and settings the store uses, one row per transaction, nothing else.
double measureBareInsert(int rows) {
    Fixture fixture(0);
    const QByteArray path = fixture.dir.filePath(QStringLiteral("bare.sqlite")).toLocal8Bit();
    // The store's connection is closed before timing, so only the bare connection is live while
    // rows are inserted.
    fixture.store.reset();
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    // With WAL and synchronous=FULL, each COMMIT below waits for the log to reach the disk, as the
    // store's commits do.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "CREATE TABLE ClipboardItem (id TEXT NOT NULL UNIQUE, typeRaw TEXT NOT NULL, plainText TEXT, "
        "richData BLOB, imageFilename TEXT, detectedLanguage TEXT, sourceAppBundleID TEXT, sourceAppName "
        "TEXT, createdAt REAL NOT NULL, isPinned INTEGER NOT NULL DEFAULT 0, dedupeKey TEXT NOT NULL, "
        "snippetTitle TEXT, ocrText TEXT, contentTagsRaw TEXT);"
        "CREATE INDEX ClipboardItem_dedupeKey ON ClipboardItem (dedupeKey);"
        "CREATE INDEX ClipboardItem_createdAt ON ClipboardItem (createdAt);",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ClipboardItem (id, typeRaw, plainText, sourceAppBundleID, sourceAppName, "
                       "createdAt, isPinned, dedupeKey) VALUES (?, 'text', ?, ?, ?, ?, 0, ?)",
                       -1, &insert, nullptr);
    // The ids, texts and keys are built before the clock starts, so UUID, hashing and UTF-8
    // conversion are not timed.
    std::vector<std::array<QByteArray, 3>> values;
    for (int i = 0; i < rows; ++i) {
        const NewClipboardItem item = textItem(i);
        // An upper-case UUID without braces, 36 characters.
        values.push_back({QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8(),
                          item.plainText->toUtf8(), item.dedupeKey.toUtf8()});
    }
    const auto start = Clock::now();
    for (const auto& [id, text, key] : values) {
        // Each row gets its own BEGIN and COMMIT, as one add in the store.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // SQLITE_STATIC tells SQLite not to copy the bytes; they live in `values`, which outlasts
        // the statement's finalize.
        sqlite3_bind_text(insert, 1, id.constData(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, "org.gnome.TextEditor", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, "Text Editor", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, ClipboardItem::now());
        sqlite3_bind_text(insert, 6, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        // Reset lets the same prepared statement run again for the next row; its bindings are
        // replaced on the next pass.
        sqlite3_reset(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Average per row; with rows of 0 this would divide by zero, and the callers pass 200 and 500.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / rows;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

// `seconds` covers `items` items. For example, 30 µs over one item against a 10 µs baseline gives
// per_item_us 30 and x_bare_insert 3.
void report(benchmark::State& state, double seconds, double items) {
    state.counters["per_item_us"] = seconds / items * 1e6;
    state.counters["x_bare_insert"] = seconds / items / g_bareInsertSeconds;
}

// Re-measures the baseline three times against the value from main, so its ratio near 1 shows how
// much the run itself varies.
void BM_BareSqliteInsert(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = measureBareInsert(200);
        state.SetIterationTime(seconds);
        report(state, seconds, 1);
    }
}
BENCHMARK(BM_BareSqliteInsert)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// Adding one new text item to a 1,000-item history: tagging, the duplicate check, the insert and
// its commit, and the list update.
void BM_AddTextItemTo1000(benchmark::State& state) {
    // n starts at 1000, past the fixture's texts, so every add is a new item. Over 300 iterations
    // the history grows from 1,000 to 1,300, and the limit never trims it.
    Fixture fixture(1000);
    int n = 1000;
    double total = 0;
    for (auto _ : state) {
        // The item is built before the clock starts, so only add is timed.
        const ClipboardItemPtr item = ClipboardItem::make(textItem(n++));
        const auto start = Clock::now();
        fixture.store->add(item);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, total / static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_AddTextItemTo1000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// How long the GUI thread is held per copy while another connection holds the file's write lock
// (BEGIN EXCLUSIVE), against the same copies into the same history unlocked, in the same run. The
// store waits up to 2 s for a lock (its default), on the writer thread only.
void BM_AddTextItemWhileLocked(benchmark::State& state) {
    Fixture fixture(1000);
    int n = 1000;
    const auto addOne = [&] {
        const ClipboardItemPtr item = ClipboardItem::make(textItem(n++));
        const auto start = Clock::now();
        fixture.store->add(item);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The unlocked average comes from 100 new items added before the lock is taken, leaving 1,100
    // items when the locked copies begin.
    constexpr int kUnlockedCopies = 100;
    double unlocked = 0;
    for (int i = 0; i < kUnlockedCopies; ++i)
        unlocked += addOne();
    unlocked /= kUnlockedCopies;

    sqlite3* locker = nullptr;
    // A second connection to the store's own file; its exclusive transaction holds the write lock
    // until the ROLLBACK after the loop.
    sqlite3_open(fixture.dir.filePath(QStringLiteral("history.sqlite")).toLocal8Bit().constData(), &locker);
    sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    double locked = 0;
    double longest = 0;
    for (auto _ : state) {
        const double seconds = addOne();
        state.SetIterationTime(seconds);
        locked += seconds;
        longest = std::max(longest, seconds);
        // The writer's answers (the lock it met) reach the store between copies, as between captures.
        QCoreApplication::processEvents();
    }
    locked /= static_cast<double>(state.iterations());
    state.counters["locked_per_copy_us"] = locked * 1e6;
    state.counters["longest_locked_copy_us"] = longest * 1e6;
    state.counters["unlocked_per_copy_us"] = unlocked * 1e6;
    // For example, 50 µs locked against 25 µs unlocked gives 2.
    state.counters["x_unlocked"] = locked / unlocked;
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    // Runs after the lock is released, so the store's writes can finish before the fixture and its
    // folder are destroyed.
    fixture.store->waitForWrites();
}
BENCHMARK(BM_AddTextItemWhileLocked)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

// Re-copying an item already in a 1,000-item history (it moves to the top).
void BM_RecopyIn1000(benchmark::State& state) {
    Fixture fixture(1000);
    int n = 0;
    double total = 0;
    for (auto _ : state) {
        // n % 1000 cycles through the fixture's own texts 0 to 999, so each add meets an existing
        // dedupe key.
        const ClipboardItemPtr item = ClipboardItem::make(textItem(n++ % 1000));
        const auto start = Clock::now();
        fixture.store->add(item);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, total / static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_RecopyIn1000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// Opening the store and loading 1,000 items, as at start-up.
void BM_LoadAtStartup1000(benchmark::State& state) {
    Fixture fixture(1000);
    // The store is closed, so each iteration opens the file afresh; each opened store is destroyed
    // after its time is taken.
    fixture.store.reset();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<HistoryStore> store = fixture.open();
        // Uses the loaded list so the load cannot be optimised away.
        benchmark::DoNotOptimize(store->items().size());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perOpen = total / static_cast<double>(state.iterations());
    state.counters["load_ms"] = perOpen * 1e3;
    // Dividing by 1,000 gives the cost per loaded item, while load_ms is the whole open.
    report(state, perOpen, 1000);
}
BENCHMARK(BM_LoadAtStartup1000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Trimming 100 items from a history of 1,100 down to its limit of 1,000, in one transaction.
void BM_Trim100From1100(benchmark::State& state) {
    // Filled to exactly its limit of 1,000.
    Fixture fixture(1000, 1000);
    int n = 1000;
    double total = 0;
    for (auto _ : state) {
        // The limit is raised while the 100 new items are added, so none of them is trimmed. It is
        // then set back to 1,000, so only enforceLimit is timed, and each iteration goes 1,000 →
        // 1,100 → 1,000.
        fixture.defaults.setValue(QStringLiteral("historyLimit"), 1'000'000);
        for (int i = 0; i < 100; ++i)
            fixture.store->add(ClipboardItem::make(textItem(n++)));
        fixture.defaults.setValue(QStringLiteral("historyLimit"), 1000);
        const auto start = Clock::now();
        fixture.store->enforceLimit();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The time is spread over the 100 trimmed items.
    report(state, total / static_cast<double>(state.iterations()), 100);
}
BENCHMARK(BM_Trim100From1100)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Recognising the text of a 1920×1080 screenshot full of text lines (Tesseract, "pol+eng").
void BM_RecognizeScreenshot1920x1080(benchmark::State& state) {
    QTemporaryDir dir;
    QImage screenshot(1920, 1080, QImage::Format_RGB32);
    screenshot.fill(QColor(250, 250, 250));
    {
        QPainter painter(&screenshot);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 30));
        // 40 lines at y = 40 to 1015 (40 + 39 × 25), all inside the 1080-pixel height.
        for (int line = 0; line < 40; ++line)
            painter.drawText(
                40, 40 + line * 25,
                QStringLiteral("Wiersz %1: zażółć gęślą jaźń, the quick brown fox jumps over the lazy dog.")
                    .arg(line));
    }
    const QString path = dir.filePath(QStringLiteral("screenshot.png"));
    screenshot.save(path, "PNG");
    Platform::TesseractTextRecognizer recognizer;
    OCRService::recognize(path, &recognizer).waitForFinished(); // engine start-up is not measured
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // result() waits for the recognition to finish, so the clock covers the whole job.
        const std::optional<QString> text = OCRService::recognize(path, &recognizer).result();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(text);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    report(state, total / static_cast<double>(state.iterations()), 1);
}
BENCHMARK(BM_RecognizeScreenshot1920x1080)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before the application object is made, so fonts and QPainter work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The baseline is measured on 500 rows before any benchmark runs, since every report divides
    // by it.
    g_bareInsertSeconds = measureBareInsert(500);
    std::printf("Baseline: a bare SQLite insert of one history row with its commit takes %.1f us\n",
                g_bareInsertSeconds * 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
