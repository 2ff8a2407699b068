// Automatic paste in a Wayland session, against headless sway with XWayland
// (scripts/with-wayland-session.sh sway): an item picked by the real paste service arrives in a
// Wayland terminal (foot, running cat into a file) through the virtual keyboard with the terminal's
// paste key, and in an X11 text field through XTest, the keyboard chosen by the window in front.
#include "Platform/X11/TestSession.h"

#include <Capture/DefaultSettings.h>
#include <Capture/PasteService.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/UserDefaults.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/ForeignToplevels.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandSessionPasteboard.h>
#include <Platform/Wayland/WaylandWorkspace.h>
#include <Platform/WaylandKeys/FrontWindowKeyboard.h>
#include <Platform/WaylandKeys/VirtualKeyboard.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11SyntheticKeyboard.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/ClipboardItem.h>
#include <Storage/ImageStore.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSession::Child;
using TestSession::waitUntil;

namespace {

constexpr int kDeadlineMs = 20000;

class PasteIntoWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        App::registerDefaultSettings(defaults);
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection) << "no Wayland compositor: run under scripts/with-wayland-session.sh sway";
        wayland = Platform::Wayland::DataControlPasteboard::create(*connection);
        ASSERT_TRUE(wayland);
        x11 = std::make_unique<Platform::X11::X11Pasteboard>();
        x11->ignoreWindowManagerOwner();
        pasteboard = std::make_unique<Platform::Wayland::WaylandSessionPasteboard>(*x11, *wayland);
        x11Workspace = std::make_unique<Platform::X11::X11Workspace>();
        toplevels = Platform::Wayland::ForeignToplevels::create(*connection);
        ASSERT_TRUE(toplevels);
        workspace = std::make_unique<Platform::Wayland::WaylandWorkspace>(*x11Workspace, *toplevels);
        auto virtualKeyboard = Platform::WaylandKeys::VirtualKeyboard::create(connection->display());
        ASSERT_TRUE(virtualKeyboard);
        keyboard = std::make_unique<Platform::WaylandKeys::FrontWindowKeyboard>(
            std::make_unique<Platform::X11::X11SyntheticKeyboard>(), std::move(virtualKeyboard), [this] {
                const auto front = workspace->frontmostApplication();
                return front && front->window == 0;
            });
        paste =
            std::make_unique<PasteService>(*pasteboard, *keyboard, *workspace, scheduler, defaults, images);
    }

    void pick(const QString& text) {
        NewClipboardItem item;
        item.type = ItemType::text;
        item.plainText = text;
        ASSERT_TRUE(paste->copyToPasteboard(*ClipboardItem::make(item), false));
        ASSERT_TRUE(paste->autoPasteIfEnabled());
    }

    QTemporaryDir dir;
    Platform::UserDefaults defaults;
    ImageStore images{dir.filePath(QStringLiteral("Images"))};
    Platform::QtScheduler scheduler;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> wayland;
    std::unique_ptr<Platform::X11::X11Pasteboard> x11;
    std::unique_ptr<Platform::Pasteboard> pasteboard;
    std::unique_ptr<Platform::X11::X11Workspace> x11Workspace;
    std::unique_ptr<Platform::Wayland::ForeignToplevels> toplevels;
    std::unique_ptr<Platform::Wayland::WaylandWorkspace> workspace;
    std::unique_ptr<Platform::SyntheticKeyboard> keyboard;
    std::unique_ptr<PasteService> paste;
};

TEST_F(PasteIntoWaylandTest, APickIsPastedIntoTheWindowInFrontWithItsPasteKey) {
    struct Case {
        const char* what;
        bool waylandTerminal; // else an X11 text field
        QString text;
    };
    const Case cases[] = {
        {"a Wayland terminal: Ctrl+Shift+V on the virtual keyboard", true, QStringLiteral("into foot\n")},
        {"an X11 text field: Ctrl+V through XTest", false, QStringLiteral("into the X11 field")},
        {"the Wayland terminal again, after an X11 window", true, QStringLiteral("back in foot\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.waylandTerminal) {
            const QString output = dir.filePath(QStringLiteral("terminal-%1").arg(&c - cases));
            Child terminal(QStringLiteral("foot"), {QStringLiteral("sh"), QStringLiteral("-c"),
                                                    QStringLiteral("exec cat > \"$0\""), output});
            ASSERT_TRUE(
                waitUntil([&] { return toplevels->activeAppId() == QStringLiteral("foot"); }, kDeadlineMs));
            pick(c.text);
            EXPECT_TRUE(waitUntil(
                [&] {
                    QFile file(output);
                    return file.open(QIODevice::ReadOnly) && file.readAll() == c.text.toUtf8();
                },
                kDeadlineMs));
        } else {
            Child field(QStringLiteral(QS_TEST_WINDOW), {});
            const std::optional<QString> id = field.waitForLine(QStringLiteral("window "));
            ASSERT_TRUE(id.has_value());
            ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
            pick(c.text);
            EXPECT_TRUE(field.waitForLine(QStringLiteral("text ") + c.text, kDeadlineMs).has_value())
                << field.lines().toStdString();
        }
    }
}

} // namespace
