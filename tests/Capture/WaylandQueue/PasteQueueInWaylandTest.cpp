// The paste queue in a Wayland session, against real compositors run headless with XWayland
// (scripts/with-wayland-session.sh sway|kwin): a queue of three items moved on by pastes in Wayland
// clients and in an X11 one while another clipboard manager (wl-paste --watch, which starts a reader
// for every copy) reads each item as it comes. Each item arrives once, in order, and the manager's
// reads do not move the queue. And the reads behind it: who each reader is, as the data-control
// clipboard reports it.
#include "Platform/X11/TestSession.h"

#include <Capture/DefaultSettings.h>
#include <Capture/PasteQueue.h>
#include <Capture/PasteService.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/UserDefaults.h>
#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandSessionPasteboard.h>
#include <Platform/Wayland/WaylandWorkspace.h>
#include <Platform/WaylandKeys/FrontWindowKeyboard.h>
#include <Platform/WaylandKeys/WaylandKeyboard.h>
#include <Platform/X11/X11GlobalKeyMonitor.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11SyntheticKeyboard.h>
#include <Platform/X11/X11Workspace.h>
#include <Storage/ClipboardItem.h>
#include <Storage/ImageStore.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSession::Child;
using TestSession::waitUntil;

namespace {

constexpr int kDeadlineMs = 20000;

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program to its end while the event loop turns (this process serves what it reads).
QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, kDeadlineMs);
    return process.readAllStandardOutput();
}

class PasteQueueInWaylandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        App::registerDefaultSettings(defaults);
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection) << "no Wayland compositor: run under scripts/with-wayland-session.sh";
        wayland = Platform::Wayland::DataControlPasteboard::create(*connection);
        ASSERT_TRUE(wayland);
        x11 = std::make_unique<Platform::X11::X11Pasteboard>();
        x11->ignoreWindowManagerOwner();
        pasteboard = std::make_unique<Platform::Wayland::WaylandSessionPasteboard>(*x11, *wayland);
        x11Workspace = std::make_unique<Platform::X11::X11Workspace>();
        windows = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        ASSERT_TRUE(windows) << "the compositor names no window with the focus";
        workspace = std::make_unique<Platform::Wayland::WaylandWorkspace>(*x11Workspace, *windows);
        keyboard = std::make_unique<Platform::X11::X11SyntheticKeyboard>();
        // Where the compositor offers a virtual keyboard (sway), our automatic paste reaches Wayland
        // windows, and the test types the user's keys on a keyboard of its own.
        if (qgetenv("QS_WAYLAND_COMPOSITOR") == "sway") {
            auto virtualKeyboard = Platform::WaylandKeys::createWaylandKeyboard(connection->display());
            ASSERT_TRUE(virtualKeyboard);
            keyboard = std::make_unique<Platform::WaylandKeys::FrontWindowKeyboard>(
                std::move(keyboard), std::move(virtualKeyboard), [this] {
                    const auto front = workspace->frontmostApplication();
                    return front && front->window == 0;
                });
            userConnection = Platform::Wayland::WaylandConnection::open();
            ASSERT_TRUE(userConnection);
            userKeys = Platform::WaylandKeys::createWaylandKeyboard(userConnection->display());
            ASSERT_TRUE(userKeys);
        }
        paste =
            std::make_unique<PasteService>(*pasteboard, *keyboard, *workspace, scheduler, defaults, images);
        queue = std::make_unique<PasteQueue>(*paste, keys, scheduler, wayland.get());

        // The other clipboard manager, reading every new clipboard into its log.
        watchLog = dir.filePath(QStringLiteral("watched"));
        watcher.start(QStringLiteral("wl-paste"),
                      {QStringLiteral("--watch"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("cat >> '%1'; echo >> '%1'").arg(watchLog)});
        ASSERT_TRUE(paste->copyText(QStringLiteral("before the queue")));
        ASSERT_TRUE(waitUntil([&] { return watched(QStringLiteral("before the queue")); }, kDeadlineMs));
    }

    void TearDown() override { queue.reset(); }

    // Whether the other manager has read `text` (its log holds each read on a line).
    bool watched(const QString& text) const {
        const QList<QByteArray> lines = contentsOf(watchLog).split('\n');
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QByteArray& line) { return line.trimmed() == text.trimmed().toUtf8(); });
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
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> windows;
    std::unique_ptr<Platform::Wayland::WaylandWorkspace> workspace;
    std::unique_ptr<Platform::SyntheticKeyboard> keyboard;
    std::unique_ptr<Platform::Wayland::WaylandConnection> userConnection;
    std::unique_ptr<Platform::WaylandKeys::WaylandKeyboard> userKeys;
    Platform::X11::X11GlobalKeyMonitor keys;
    std::unique_ptr<PasteService> paste;
    std::unique_ptr<PasteQueue> queue;
    QString watchLog;
    Child watcher;
};

TEST_F(PasteQueueInWaylandTest, EachPasteMovesTheQueueByOneAndTheOtherManagerDoesNot) {
    enum class Target {
        // foot running cat into a file; the user types Ctrl+Shift+V.
        footTerminal,
        // A Qt text field on Wayland; the user types Ctrl+V.
        waylandField,
        // wl-paste run once per paste.
        wlPaste,
        // One paste asking for three types of the item, one after another.
        severalTypes,
        // A Qt text field on X11; Ctrl+V through XTest, seen by the key monitor while the
        // compositor reads our clipboard for XWayland.
        x11Field,
    };
    struct Case {
        const char* what;
        Target target;
        // Typed on the compositor's virtual keyboard: sway only.
        bool typed;
        // The first item pasted by our automatic paste.
        bool automaticPaste;
        QString separator;
    };
    const Case cases[] = {
        {"foot, Ctrl+Shift+V, the first item pasted automatically", Target::footTerminal, true, true,
         QStringLiteral("\n")},
        {"a Qt field on Wayland, Ctrl+V", Target::waylandField, true, false, QStringLiteral(" ")},
        {"wl-paste once per paste", Target::wlPaste, false, false, QStringLiteral(" ")},
        {"a paste reading three types", Target::severalTypes, false, false, QStringLiteral(" ")},
        {"an X11 field, Ctrl+V", Target::x11Field, false, false, QStringLiteral(" ")},
    };
    const QStringList types{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
                            QStringLiteral("UTF8_STRING")};
    for (const Case& c : cases) {
        if (c.typed && !userKeys)
            continue;
        SCOPED_TRACE(c.what);
        const int number = int(&c - cases);
        const Platform::PasteKey pasteKey = c.target == Target::footTerminal
                                                ? Platform::PasteKey::controlShiftV
                                                : Platform::PasteKey::controlV;
        defaults.setValue(App::SettingsKeys::autoPaste, c.automaticPaste);
        QList<ClipboardItemPtr> items;
        QStringList texts;
        for (const char* word : {"alpha", "beta", "gamma"}) {
            texts << QStringLiteral("case%1 %2").arg(number).arg(QLatin1String(word)) + c.separator;
            NewClipboardItem item;
            item.type = ItemType::text;
            item.plainText = texts.last();
            items << ClipboardItem::make(item);
        }

        // The application pasted into, and what it has received so far.
        Child application;
        QByteArray collected;
        std::function<QByteArray()> received = [&] {
            return collected;
        };
        const QString output = dir.filePath(QStringLiteral("pasted-%1").arg(number));
        switch (c.target) {
        case Target::footTerminal:
            application.start(QStringLiteral("foot"), {QStringLiteral("sh"), QStringLiteral("-c"),
                                                       QStringLiteral("exec cat > \"$0\""), output});
            ASSERT_TRUE(
                waitUntil([&] { return windows->activeAppId() == QStringLiteral("foot"); }, kDeadlineMs));
            received = [&] {
                return contentsOf(output);
            };
            break;
        case Target::waylandField:
        case Target::x11Field: {
            const bool onWayland = c.target == Target::waylandField;
            application.start(QStringLiteral(QS_TEST_WINDOW), {},
                              onWayland ? QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")}
                                        : QStringList{});
            const std::optional<QString> id = application.waitForLine(QStringLiteral("window "));
            ASSERT_TRUE(id.has_value());
            if (onWayland) {
                ASSERT_TRUE(waitUntil(
                    [&] { return windows->activeAppId() == QStringLiteral("qs-test-window"); }, kDeadlineMs));
            } else {
                ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
            }
            // The field's text, as it printed it last.
            received = [&] {
                while (application.process().canReadLine()) {
                    const QByteArray line = application.process().readLine().chopped(1);
                    if (line.startsWith("text "))
                        collected = line.mid(5);
                }
                return collected;
            };
            break;
        }
        case Target::wlPaste:
        case Target::severalTypes:
            break;
        }

        // A window that takes keys has taken a paste before the queue starts: keys typed while a
        // terminal is still starting may be lost, and are typed again then.
        QByteArray before;
        if (c.typed) {
            const QString ready = QStringLiteral("ready") + c.separator;
            ASSERT_TRUE(paste->copyText(ready));
            ASSERT_TRUE(waitUntil([&] { return watched(ready); }, kDeadlineMs));
            before = ready.toUtf8();
            EXPECT_TRUE(waitUntil(
                [&] {
                    if (received().isEmpty())
                        userKeys->postPaste(pasteKey);
                    return waitUntil([&] { return received() == before; }, 3000);
                },
                kDeadlineMs))
                << "received: " << received().toStdString();
        }

        QElapsedTimer sinceStart;
        sinceStart.start();
        queue->start(items);
        for (int i = 0; i < items.size(); ++i) {
            // The item is on the clipboard once the other manager has read it; the user pastes a
            // moment later, as no one pastes an item the instant it arrives (nor right after the
            // pick that started the queue).
            ASSERT_TRUE(waitUntil([&] { return watched(texts[i]); }, kDeadlineMs)) << texts[i].toStdString();
            QElapsedTimer sinceItem;
            sinceItem.start();
            const auto moment = std::max(PasteQueue::kClipboardManagerReadTime, PasteQueue::kPlacedQuietTime);
            waitUntil([&] {
                return sinceItem.elapsed() > moment.count() &&
                       sinceStart.elapsed() > PasteQueue::kStartQuietTime.count();
            });
            if (i == 0 && c.automaticPaste) {
                // Our automatic paste has pasted it.
            } else if (c.typed) {
                ASSERT_TRUE(userKeys->postPaste(pasteKey));
            } else if (c.target == Target::x11Field) {
                // An X11 program that reads the clipboard without pasting (the compositor reads ours
                // for it) does not move the queue: X11 pastes are their keys.
                EXPECT_EQ(
                    outputOf(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                       QStringLiteral("clipboard")}),
                    texts[i].toUtf8());
                EXPECT_FALSE(waitUntil([&] { return queue->currentIndex() != i; }, 500));
                outputOf(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+v")});
            } else if (c.target == Target::wlPaste) {
                collected += outputOf(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
            } else {
                const QByteArray read = outputOf(QStringLiteral(QS_TEST_WAYLAND_READER), types);
                QByteArray expected;
                for (const QString& type : types)
                    expected += type.toUtf8() + '=' + texts[i].toUtf8() + '\n';
                EXPECT_EQ(read, expected) << "every type of the paste reads the same item";
                collected += texts[i].toUtf8();
            }
            const QByteArray sofar = before + texts.mid(0, i + 1).join(QString()).toUtf8();
            EXPECT_TRUE(waitUntil([&] { return received() == sofar; }, kDeadlineMs))
                << "received: " << received().toStdString()
                << "\nits errors: " << application.process().readAllStandardError().toStdString();
        }
        EXPECT_TRUE(waitUntil([&] { return !queue->isActive(); }, kDeadlineMs))
            << "the last paste ends the run";
        EXPECT_EQ(received(), before + texts.join(QString()).toUtf8());
    }
}

// Each read of our clipboard names its reader: the program connected to the compositor, also when a
// child it started holds the pipe (wl-paste starts one for every read, --watch one per copy), the
// compositor for an X11 program, and never our own reads.
TEST_F(PasteQueueInWaylandTest, EachReadNamesItsReader) {
    using Platform::PasteboardRead;
    QList<PasteboardRead> reads;
    ASSERT_TRUE(wayland->start([&](const PasteboardRead& read) {
        if (read.stage == PasteboardRead::Stage::identified)
            reads << read;
    }));
    const qint64 manager = watcher.process().processId();
    // An X11 window with the focus: sway serves X11 programs our clipboard only then.
    Child field(QStringLiteral(QS_TEST_WINDOW), {});
    const std::optional<QString> id = field.waitForLine(QStringLiteral("window "));
    ASSERT_TRUE(id.has_value());
    ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));

    struct Case {
        const char* what;
        QString program; // run once after the write; none: only the manager reads
        QStringList arguments;
        PasteboardRead::Reader reader;
    };
    const Case cases[] = {
        {"another clipboard manager, a new reader process per copy", {}, {}, PasteboardRead::Reader::program},
        {"a one-off reader that reads through a child",
         QStringLiteral("wl-paste"),
         {},
         PasteboardRead::Reader::program},
        {"an X11 program",
         QStringLiteral("xclip"),
         {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
         PasteboardRead::Reader::compositor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString text = QStringLiteral("named %1").arg(&c - cases);
        const qsizetype from = reads.size();
        ASSERT_TRUE(paste->copyText(text));
        const quint64 write = wayland->latestWrite();
        // The manager reads every copy.
        ASSERT_TRUE(waitUntil([&] { return watched(text); }, kDeadlineMs));
        ASSERT_TRUE(waitUntil([&] { return reads.size() > from; }, kDeadlineMs));
        const PasteboardRead managers = reads.at(from);
        EXPECT_EQ(managers.write, write);
        EXPECT_EQ(managers.reader, PasteboardRead::Reader::program);
        EXPECT_EQ(managers.program, manager);
        if (c.program.isEmpty())
            continue;
        QProcess reader;
        reader.start(c.program, c.arguments);
        ASSERT_TRUE(reader.waitForStarted());
        const qint64 readerId = reader.processId();
        waitUntil([&] { return reader.state() == QProcess::NotRunning; }, kDeadlineMs);
        EXPECT_EQ(reader.readAllStandardOutput().trimmed(), text.toUtf8());
        ASSERT_TRUE(waitUntil([&] { return reads.size() > from + 1; }, kDeadlineMs));
        EXPECT_EQ(reads.last().write, write);
        EXPECT_EQ(reads.last().reader, c.reader);
        if (c.reader == PasteboardRead::Reader::program) {
            EXPECT_EQ(reads.last().program, readerId);
        }
        EXPECT_GE(reads.last().sinceWrite, managers.sinceWrite);
    }
    for (const PasteboardRead& read : std::as_const(reads))
        EXPECT_NE(read.program, QCoreApplication::applicationPid()) << "our own reads are not reported";
    wayland->stop();
}

} // namespace
