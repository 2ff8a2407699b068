#pragma once

#include <Platform/Modules/EngineModule.h>
#include <SyntaxHighlighter/StyledText.h>

#include <optional>
#include <string_view>

// What the code previews need of a highlighting engine. The application's engine (highlight.js in
// JavaScriptCore) lives in the highlighting module, which the highlighting helper opens in a process
// of its own (Highlighter/): the program loads neither JavaScriptCore nor highlight.js.
class HighlightingEngine {
public:
    virtual ~HighlightingEngine() = default;
    virtual bool setTheme(std::string_view name) = 0;
    // The code styled in the current theme; with no language, the engine detects one. Nothing
    // when the engine gives no result (an unknown language included).
    virtual std::optional<SyntaxHighlighter::StyledText>
    highlight(std::u16string_view code, std::optional<std::string_view> language) = 0;
    // Whether the last highlight() gave nothing because the engine itself failed (its process
    // crashed, hung or answered nonsense) rather than for want of a result: the request is then
    // not asked again with detection.
    virtual bool lastCallFailed() const { return false; }
};

// The highlighting module, and what it exports.
inline constexpr Platform::EngineModules::Module kHighlightingModule{
    "quillstack-highlighting.so", "quillstack_make_highlighting_engine", 2, "code is shown without colours."};
// Makes the module's engine over the resource bundle's highlight.js; null when it cannot start.
// The caller owns the engine.
using MakeHighlightingEngine = HighlightingEngine* (*)();
