#include "ModuleTextRecognizer.h"

#include "EngineModules.h"

namespace Platform {

TextRecognizer* ModuleTextRecognizer::recognizer() {
    // Recognitions run on several workers at once: the first to get here opens the module, the
    // others wait for it.
    std::call_once(m_loaded,
                   [this] { m_recognizer = EngineModules::make<TextRecognizer>(kTextRecognitionModule); });
    return m_recognizer.get();
}

QStringList ModuleTextRecognizer::recognizeLines(const QImage& image) {
    if (image.isNull())
        return {};
    TextRecognizer* engine = recognizer();
    return engine ? engine->recognizeLines(image) : QStringList();
}

} // namespace Platform
