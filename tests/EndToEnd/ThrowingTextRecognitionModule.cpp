// A text recognition module of this build whose factory throws, as one whose engine cannot start
// might, without guarding its C entry.
#include <Platform/Modules/ModuleTextRecognizer.h>

#include <stdexcept>

QS_MODULE_STAMP(Platform::kTextRecognitionModule)

QS_MODULE_ENTRY Platform::TextRecognizer* quillstack_make_text_recognizer() {
    throw std::runtime_error("no language data");
}
