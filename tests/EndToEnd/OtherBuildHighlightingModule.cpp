// A highlighting module as another build of the program left it in the modules' folder: stamped
// with another version. The program must refuse it before its factory runs, which ends the process.
#include <UI/Preview/HighlightingEngine.h>

#include <cstdlib>

QS_MODULE_STAMP(kHighlightingModule)

QS_MODULE_ENTRY HighlightingEngine* quillstack_make_highlighting_engine() {
    std::abort();
}
