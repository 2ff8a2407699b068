// A test module, built once per way a module can be (QS_TEST_MODULE_KIND): one of this build, and
// others the program is to refuse or survive. The build says whether it is stamped, and with which
// version and interface revision.
#include "AnsweringEngine.h"

#include <cstdlib>
#include <stdexcept>

namespace {

enum class Kind {
    // Of this build, interface revision 1: made and used.
    Current,
    // Any of these must be refused before the factory runs, which ends the process.
    OtherVersion,
    OtherInterface,
    Unstamped,
    // Of this build, but the factory fails.
    Throwing,
    ThrowingSomethingElse,
    MakingNothing,
    // The module's own guard keeps the exception inside it.
    ThrowingGuarded,
};
constexpr Kind kind = Kind::QS_TEST_MODULE_KIND;

class FortyTwo final : public AnsweringEngine {
public:
    int answer() const override { return 42; }
};

} // namespace

#if QS_TEST_MODULE_STAMPED
QS_MODULE_STAMP(answeringModule(nullptr, QS_TEST_MODULE_REVISION))
#endif

QS_MODULE_ENTRY AnsweringEngine* qs_test_make_answering_engine() {
    switch (kind) {
    case Kind::Current:
        return new FortyTwo();
    case Kind::OtherVersion:
    case Kind::OtherInterface:
    case Kind::Unstamped:
        std::abort();
    case Kind::Throwing:
        throw std::runtime_error("no engine today");
    case Kind::ThrowingSomethingElse:
        throw 7;
    case Kind::MakingNothing:
        return nullptr;
    case Kind::ThrowingGuarded:
        return Platform::EngineModules::madeOrNull([]() -> AnsweringEngine* { throw std::bad_alloc(); });
    }
    return nullptr;
}
