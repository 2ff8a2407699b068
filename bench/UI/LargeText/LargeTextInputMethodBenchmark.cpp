// What an input method costs the large-text editor per keystroke on a 20 MB text of one line: the
// GUI thread's processor time for a preedit that grows by one character, then the queries an input
// method makes after being told of it (surrounding text, cursor and anchor positions and rectangles,
// current selection, the text before and after the caret), and a commit at the end. Measured in the
// same run against the same on a line of the same content 330 times shorter (64 K units), and
// against typing the word on the keyboard on the long line.
//
//   build/bin/UILargeTextInputMethodBenchmark
#include <UI/LargeText/LargeTextEditor.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

double threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

std::unique_ptr<LargeTextEditor> shownEditor(const QString& text) {
    auto editor = std::make_unique<LargeTextEditor>();
    editor->resize(640, 480);
    editor->show();
    QSignalSpy loaded(editor.get(), &LargeTextEditor::loaded);
    editor->setText(text);
    if (editor->isLoading())
        loaded.wait(120000);
    editor->setFocus();
    // In the middle of the text.
    editor->setCursorPosition(text.size() / 2);
    return editor;
}

// The processor time of composing `word` one character at a time and committing it.
double composeNs(LargeTextEditor& editor, const QString& word) {
    const double start = threadCpuNs();
    for (qsizetype typed = 1; typed <= word.size(); ++typed) {
        QInputMethodEvent preedit(word.left(typed), {});
        QCoreApplication::sendEvent(&editor, &preedit);
        for (const Qt::InputMethodQuery query :
             {Qt::ImSurroundingText, Qt::ImCursorPosition, Qt::ImAnchorPosition, Qt::ImCursorRectangle,
              Qt::ImAnchorRectangle, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor})
            benchmark::DoNotOptimize(editor.inputMethodQuery(query));
        editor.repaint();
    }
    QInputMethodEvent commit;
    commit.setCommitString(word);
    QCoreApplication::sendEvent(&editor, &commit);
    return threadCpuNs() - start;
}

// The processor time of typing `word` on the keyboard, one key after another.
double typeNs(LargeTextEditor& editor, const QString& word) {
    const double start = threadCpuNs();
    for (const QChar letter : word) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, static_cast<Qt::Key>(letter.toUpper().unicode()), Qt::NoModifier, letter);
            QCoreApplication::sendEvent(&editor, &key);
        }
        editor.repaint();
    }
    return threadCpuNs() - start;
}

void BM_ComposeOnALongLine(benchmark::State& state) {
    QString line;
    for (int i = 0; line.size() < 20 * 1024 * 1024; ++i)
        line += QStringLiteral("{\"id\":%1,\"ok\":true},").arg(i);
    auto large = shownEditor(line);
    auto small = shownEditor(line.left(64 * 1024));
    const QString word = QStringLiteral("nihaoma");
    double largeNs = 0;
    double smallNs = 0;
    double typedNs = 0;
    for (auto _ : state) {
        const double once = composeNs(*large, word);
        smallNs += composeNs(*small, word);
        typedNs += typeNs(*large, word);
        largeNs += once;
        state.SetIterationTime(once / 1e9);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["long_line_ms"] = largeNs / runs / 1e6;
    state.counters["short_line_ms"] = smallNs / runs / 1e6;
    state.counters["typed_on_long_line_ms"] = typedNs / runs / 1e6;
    state.counters["ratio_long_line_to_short_line"] = largeNs / smallNs;
    state.counters["ratio_composed_to_typed_on_long_line"] = largeNs / typedNs;
}

} // namespace

BENCHMARK(BM_ComposeOnALongLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
