// The real quillstack binary in a Wayland session of a real compositor run headless with XWayland
// (scripts/with-wayland-session.sh sway|kwin): it finds data control at start-up and keeps what
// Wayland programs copy, with no window in front, beside what X11 programs copy, each once.
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using TestSession::Child;

class WaylandEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            << "run under scripts/with-wayland-session.sh";
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    }

    QString writeFile(const QByteArray& bytes) {
        const QString path = quillstack.homePath(QStringLiteral("copy-%1").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    void waitForNewest(const QByteArray& text) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return quillstack.storedTexts().value(0) == QString::fromUtf8(text); }, 15000))
            << qPrintable(quillstack.storedTexts().join(u'|')) << qPrintable(quillstack.log());
    }

    RunningQuillstack quillstack;
    std::vector<std::unique_ptr<Child>> owners;
    int m_files = 0;
};

TEST_F(WaylandEndToEnd, WaylandAndX11CopiesAreKeptOnceEach) {
    const struct {
        const char* program;
        QByteArray text;
    } copies[] = {
        {"wl-copy", "first copy in a Wayland program"},
        {"xclip", "a copy in an X11 program"},
        {"wl-copy", "second copy in a Wayland program"},
    };
    QStringList expected;
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.program);
        const QString path = writeFile(copy.text);
        if (QByteArray(copy.program) == "wl-copy")
            owners.push_back(std::make_unique<Child>(
                QStringLiteral("sh"),
                QStringList{QStringLiteral("-c"),
                            QStringLiteral("exec wl-copy --foreground --type text/plain < '%1'").arg(path)}));
        else
            owners.push_back(std::make_unique<Child>(
                QStringLiteral("xclip"),
                QStringList{QStringLiteral("-quiet"), QStringLiteral("-selection"),
                            QStringLiteral("clipboard"), QStringLiteral("-i"), path}));
        waitForNewest(copy.text);
        expected.prepend(QString::fromUtf8(copy.text));
    }
    EXPECT_EQ(quillstack.storedTexts(), expected) << "each copy once, newest first";
}

} // namespace
