// Engine modules as the program opens them, with test modules of every kind the modules' folder may
// hold: of this build, of another version or interface, without a stamp, and with factories that
// fail. The ones to refuse end the process if their factory is ever called.
#include "AnsweringEngine.h"

#include <Platform/Modules/EngineModules.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace EngineModules = Platform::EngineModules;

class EngineModulesTest : public ::testing::Test {
protected:
    void SetUp() override { setenv(EngineModules::kDirectoryVariable, QS_TEST_MODULE_DIR, 1); }

    // Makes the engine of test module `kind` (a file qs-test-<kind>.so); what standard error said
    // is kept in `said`.
    std::unique_ptr<AnsweringEngine> make(const std::string& kind) {
        const std::string fileName = "qs-test-" + kind + ".so";
        testing::internal::CaptureStderr();
        std::unique_ptr<AnsweringEngine> engine =
            EngineModules::make<AnsweringEngine>(answeringModule(fileName.c_str()));
        said = testing::internal::GetCapturedStderr();
        return engine;
    }

    std::string said;
};

TEST_F(EngineModulesTest, AModuleOfThisBuildIsUsedSilently) {
    const std::unique_ptr<AnsweringEngine> engine = make("Current");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->answer(), 42);
    EXPECT_EQ(said, "");
    // Opened once, and made again on asking.
    EXPECT_EQ(make("Current")->answer(), 42);
}

TEST_F(EngineModulesTest, AModuleThatCannotBeUsedIsReportedOnceWithWhyAndTheProgramGoesOn) {
    const std::string ours = std::string(QS_TEST_PROGRAM_VERSION) + " interface 1";
    const struct {
        const char* kind;
        std::string why;
    } cases[] = {
        {"OtherVersion", "built for another version: 0.0.1 interface 1 instead of " + ours},
        {"OtherInterface", "built for another version: " + std::string(QS_TEST_PROGRAM_VERSION) +
                               " interface 2 instead of " + ours},
        {"Unstamped", "built for another version: it has no stamp"},
        {"Throwing", "its engine failed: no engine today"},
        {"ThrowingSomethingElse", "its engine failed"},
        {"MakingNothing", "its engine did not start"},
        {"ThrowingGuarded", "its engine did not start"},
        {"Missing", "cannot open shared object file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(make(c.kind), nullptr);
        const std::string file = "qs-test-" + std::string(c.kind) + ".so";
        EXPECT_EQ(said.rfind("Quillstack: " + file + " is unavailable (", 0), 0u) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        EXPECT_NE(said.find("); the test goes on without it.\n"), std::string::npos) << said;
        EXPECT_EQ(make(c.kind), nullptr);
        EXPECT_EQ(said, "") << "said once";
    }
}

} // namespace
