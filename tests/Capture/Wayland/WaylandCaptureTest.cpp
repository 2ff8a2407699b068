// Capture and giving back in a Wayland session, against a real compositor run headless with XWayland
// (scripts/with-wayland-session.sh sway|kwin): copies made by Wayland clients (wl-copy, a data-control
// owner of the tests) and by X11 clients (xclip), read by the real capture monitor into a real history
// store, and picks read back by wl-paste.
#include "Platform/X11/TestSession.h"

#include <Capture/DefaultSettings.h>
#include <Platform/UserDefaults.h>
#include <Storage/HistoryStore.h>
#include <Storage/ImageStore.h>

#include <Capture/PasteService.h>
#include <Capture/PasteboardMonitor.h>
#include <Platform/Fakes/FakeSyntheticKeyboard.h>
#include <Platform/Scheduling/QtScheduler.h>
#include <Platform/Wayland/ActiveWindowWatcher.h>
#include <Platform/Wayland/DataControlPasteboard.h>
#include <Platform/Wayland/WaylandConnection.h>
#include <Platform/Wayland/WaylandSessionPasteboard.h>
#include <Platform/Wayland/WaylandWorkspace.h>
#include <Platform/X11/X11Pasteboard.h>
#include <Platform/X11/X11Workspace.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <functional>

using TestSession::Child;
using TestSession::waitUntil;

namespace {

// A real history store on a temporary SQLite file and image folder.
struct TemporaryHistory {
    TemporaryHistory() {
        App::registerDefaultSettings(defaults);
        HistoryStore::Options options;
        options.databasePath = root.filePath(QStringLiteral("history.sqlite"));
        options.images = &images;
        options.defaults = &defaults;
        store = HistoryStore::open(options);
    }
    QTemporaryDir root;
    ImageStore images{root.filePath(QStringLiteral("Images"))};
    Platform::UserDefaults defaults;
    std::unique_ptr<HistoryStore> store;
};

QByteArray pngOf(const QColor& colour) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Runs a program to its end while the event loop turns (this process may own what it reads).
QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    return process.readAllStandardOutput();
}

class WaylandCaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The window of a Wayland program named by the compositor resolves to this desktop file.
        dataHome = new QTemporaryDir;
        QDir(dataHome->path()).mkpath(QStringLiteral("applications"));
        QFile entry(dataHome->filePath(QStringLiteral("applications/org.freedesktop.weston.flower.desktop")));
        entry.open(QIODevice::WriteOnly);
        entry.write("[Desktop Entry]\nType=Application\nName=Flower\nExec=weston-flower\n");
        entry.close();
        // The X11 test window that names its desktop file.
        QFile x11Entry(dataHome->filePath(QStringLiteral("applications/org.example.Tester.desktop")));
        x11Entry.open(QIODevice::WriteOnly);
        x11Entry.write("[Desktop Entry]\nType=Application\nName=Tester\nExec=tester\n");
        x11Entry.close();
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
    }
    static void TearDownTestSuite() {
        delete dataHome;
        dataHome = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        connection = Platform::Wayland::WaylandConnection::open();
        ASSERT_TRUE(connection) << "no Wayland compositor: run under scripts/with-wayland-session.sh";
        wayland = Platform::Wayland::DataControlPasteboard::create(*connection);
        ASSERT_TRUE(wayland) << "the compositor offers no data control";
        x11 = std::make_unique<Platform::X11::X11Pasteboard>();
        ASSERT_TRUE(x11->isValid());
        x11->ignoreWindowManagerOwner();
        session = std::make_unique<Platform::Wayland::WaylandSessionPasteboard>(*x11, *wayland);
        x11Workspace = std::make_unique<Platform::X11::X11Workspace>();
        toplevels = Platform::Wayland::ActiveWindowWatcher::create(*connection);
        if (toplevels)
            workspace = std::make_unique<Platform::Wayland::WaylandWorkspace>(*x11Workspace, *toplevels);
        monitor = std::make_unique<PasteboardMonitor>(
            PasteboardMonitor::Dependencies{*session, frontmost(), history.defaults, scheduler,
                                            history.images, [this](const ClipboardItemPtr& item) {
                                                captured << item;
                                                history.store->add(item);
                                            }});
        monitor->start();
        paste = std::make_unique<PasteService>(*session, keyboard, frontmost(), scheduler, history.defaults,
                                               history.images);
        paste->setFailureReporter([this](const QString& message) { failures << message; });
    }

    void TearDown() override {
        monitor->stop();
        owners.clear();
        windows.clear();
    }

    // The workspace that names the application in front.
    Platform::Workspace& frontmost() {
        if (workspace)
            return *workspace;
        return *x11Workspace;
    }

    QString writeFile(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("offer-%1").arg(++files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // A copy in a Wayland client: wl-copy, offering the one type.
    void wlCopy(const QByteArray& type, const QByteArray& bytes) {
        owners.push_back(std::make_unique<Child>(
            QStringLiteral("sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("exec wl-copy --foreground --type "
                                                             "'%1' < '%2'")
                                                  .arg(QString::fromLatin1(type), writeFile(bytes))}));
    }

    // A copy by a data-control owner that offers each type with its bytes; `options` tell it how
    // to send them (qs-test-wayland-source: --hang, --piece-delay, --stop-after, --repeat-to).
    void sourceCopy(const QList<std::pair<QByteArray, QByteArray>>& offers, const QStringList& options = {}) {
        QStringList arguments = options;
        for (const auto& [type, bytes] : offers)
            arguments << QString::fromLatin1(type) + u'=' + writeFile(bytes);
        owners.push_back(std::make_unique<Child>(QStringLiteral(QS_TEST_WAYLAND_SOURCE), arguments));
        ASSERT_TRUE(owners.back()->waitForLine(QStringLiteral("owner")).has_value());
    }

    // A copy in an X11 client: xclip, which then owns the X11 clipboard.
    void xclipCopy(const QByteArray& target, const QByteArray& bytes) {
        owners.push_back(std::make_unique<Child>(
            QStringLiteral("xclip"),
            QStringList{QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), QString::fromLatin1(target), QStringLiteral("-i"),
                        writeFile(bytes)}));
    }

    // What the Wayland clipboard holds now, as a Wayland client reads it.
    static QByteArray wlPaste(const QByteArray& type) {
        return outputOf(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline"), QStringLiteral("--type"),
                                                     QString::fromLatin1(type)});
    }
    // What the X11 clipboard holds now, as an X11 client reads it.
    static QByteArray xclipPaste() {
        return outputOf(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    }

    // A window of a Wayland program, with the focus.
    void focusWaylandWindow() {
        windows.push_back(std::make_unique<Child>(QStringLiteral("weston-flower"), QStringList{}));
        // Where the compositor names the window in front, wait until it is this one.
        if (toplevels) {
            ASSERT_TRUE(waitUntil(
                [&] { return toplevels->activeAppId() == QStringLiteral("org.freedesktop.weston.flower"); }));
        }
    }
    // A window of an X11 program, with the focus.
    void focusX11Window(const QStringList& arguments = {}) {
        windows.push_back(std::make_unique<Child>(QStringLiteral(QS_TEST_WINDOW), arguments));
        const std::optional<QString> id = windows.back()->waitForLine(QStringLiteral("window "));
        ASSERT_TRUE(id.has_value());
        ASSERT_TRUE(TestSession::waitForInputFocus(id->toUInt()));
        // Where the compositor names the window in front, wait until it no longer names a Wayland one.
        if (toplevels) {
            ASSERT_TRUE(waitUntil(
                [&] { return toplevels->activeAppId() != QStringLiteral("org.freedesktop.weston.flower"); }));
        }
    }

    // Waits until the monitor has filed `count` items in all.
    bool waitForCaptures(qsizetype count) {
        return waitUntil([&] {
            monitor->waitForPendingClips();
            return captured.size() >= count;
        });
    }

    // Lets everything already under way finish: reads of both clipboards are served in order, so
    // once reads asked now have come back, those asked before have too, and their results have
    // gone through the event loop.
    void settle() {
        for (int round = 0; round < 2; ++round) {
            connection->roundTrip(std::chrono::seconds(5));
            x11->refreshChangeCount();
            auto a = wayland->read();
            auto b = x11->read();
            waitUntil([&] { return a.isFinished() && b.isFinished(); });
            monitor->waitForPendingClips();
            QCoreApplication::processEvents();
        }
    }

    // Has the compositor end our connection, as it ends a client's that breaks the protocol (a bind
    // of a global it never announced), and waits until the connection is back. False when it did not
    // come back.
    bool dropAndRestoreConnection() {
        QSignalSpy lost(connection.get(), &Platform::Wayland::WaylandConnection::lost);
        QSignalSpy restored(connection.get(), &Platform::Wayland::WaylandConnection::restored);
        wl_registry* registry = wl_display_get_registry(connection->display());
        wl_registry_bind(registry, 0xfffffff0, &wl_seat_interface, 1);
        connection->flush();
        return waitUntil([&] { return lost.size() == 1 && restored.size() == 1; }, 20000);
    }

    QStringList capturedTexts() const {
        QStringList texts;
        for (const ClipboardItemPtr& item : captured)
            texts << item->plainText().value_or(QStringLiteral("<none>"));
        return texts;
    }

    static inline QTemporaryDir* dataHome = nullptr;
    QTemporaryDir dir;
    int files = 0;
    TemporaryHistory history;
    Platform::QtScheduler scheduler;
    Platform::FakeSyntheticKeyboard keyboard;
    std::unique_ptr<Platform::Wayland::WaylandConnection> connection;
    std::unique_ptr<Platform::Wayland::DataControlPasteboard> wayland;
    std::unique_ptr<Platform::X11::X11Pasteboard> x11;
    std::unique_ptr<Platform::Wayland::WaylandSessionPasteboard> session;
    std::unique_ptr<Platform::X11::X11Workspace> x11Workspace;
    std::unique_ptr<Platform::Wayland::ActiveWindowWatcher> toplevels;
    std::unique_ptr<Platform::Wayland::WaylandWorkspace> workspace;
    std::unique_ptr<PasteboardMonitor> monitor;
    std::unique_ptr<PasteService> paste;
    QList<ClipboardItemPtr> captured;
    QStringList failures;
    std::vector<std::unique_ptr<Child>> owners;
    std::vector<std::unique_ptr<Child>> windows;
};

enum class Focus { Nothing, WaylandWindow, X11Window };

NewClipboardItem newItem(ItemType type, std::optional<QString> text,
                         std::optional<QByteArray> richData = std::nullopt,
                         std::optional<QString> imageFilename = std::nullopt) {
    NewClipboardItem item;
    item.type = type;
    item.plainText = std::move(text);
    item.richData = std::move(richData);
    item.imageFilename = std::move(imageFilename);
    return item;
}

const char* nameOf(Focus focus) {
    switch (focus) {
    case Focus::Nothing:
        return "no window";
    case Focus::WaylandWindow:
        return "a Wayland window";
    case Focus::X11Window:
        return "an X11 window";
    }
    return "";
}

// Every kind of copy a Wayland program makes is stored, once, with no window or a Wayland window in
// front; the compositor's copy of it on the X11 side is no second entry.
TEST_F(WaylandCaptureTest, WaylandCopiesOfEveryKindAreStoredOnce) {
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> offers;
        ItemType type;
        QString text;
    };
    for (const Focus focus : {Focus::Nothing, Focus::WaylandWindow}) {
        if (focus == Focus::WaylandWindow)
            focusWaylandWindow();
        // Each round copies other content: the history keeps one entry per content.
        const int round = focus == Focus::Nothing ? 1 : 2;
        const QByteArray png = pngOf(QColor(0x20, 0x80, 0x40 * round));
        const QString file = writeFile("file");
        const QByteArray suffix = " " + QByteArray::number(round);
        const QList<Case> cases{
            {"plain text",
             {{"text/plain;charset=utf-8", "copied in a Wayland program" + suffix}},
             ItemType::text,
             QString::fromUtf8("copied in a Wayland program" + suffix)},
            {"HTML beside text",
             {{"text/html", "<b>bold</b> words"}, {"text/plain;charset=utf-8", "bold words" + suffix}},
             ItemType::richText,
             QString::fromUtf8("bold words" + suffix)},
            // wl-copy offers HTML under the text types too, the markup as the text.
            {"HTML alone",
             {{"text/html", "<p><b>bold</b> &amp; plain" + suffix + "</p>"}},
             ItemType::richText,
             QString::fromUtf8("bold & plain" + suffix)},
            {"RTF beside text",
             {{"text/rtf", "{\\rtf1 {\\b bold} words}"},
              {"text/plain;charset=utf-8", "bold words, rtf" + suffix}},
             ItemType::richText,
             QString::fromUtf8("bold words, rtf" + suffix)},
            {"a picture", {{"image/png", png}}, ItemType::image, QString()},
            {"a file",
             {{"text/uri-list", QUrl::fromLocalFile(file).toEncoded() + "\r\n"}},
             ItemType::file,
             file},
            {"a colour",
             {{"text/plain;charset=utf-8", round == 1 ? "#1e90ff" : "#ff8c00"}},
             ItemType::color,
             round == 1 ? QStringLiteral("#1e90ff") : QStringLiteral("#ff8c00")},
            {"a link",
             {{"text/plain;charset=utf-8", "https://example.org/wayland/" + QByteArray::number(round)}},
             ItemType::url,
             QStringLiteral("https://example.org/wayland/%1").arg(round)},
            {"code",
             {{"text/plain;charset=utf-8",
               "int main() {\n    return " + QByteArray::number(round) + ";\n}\n"}},
             ItemType::code,
             QStringLiteral("int main() {\n    return %1;\n}\n").arg(round)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with " + nameOf(focus) + " in front");
            const qsizetype before = captured.size();
            // One type alone comes from wl-copy, a real Wayland program; several from our owner.
            if (c.offers.size() == 1)
                wlCopy(c.offers.first().first, c.offers.first().second);
            else
                sourceCopy(c.offers);
            ASSERT_TRUE(waitForCaptures(before + 1));
            settle();
            ASSERT_EQ(captured.size(), before + 1) << capturedTexts().join(u'|').toStdString();
            const ClipboardItemPtr& item = captured.last();
            EXPECT_EQ(item->type(), c.type);
            if (c.type == ItemType::image) {
                ASSERT_TRUE(item->imageFilename().has_value());
                QFile stored(history.images.path(*item->imageFilename()));
                ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
                EXPECT_EQ(stored.readAll(), png);
            } else {
                EXPECT_EQ(item->plainText(), c.text);
            }
            if (c.type == ItemType::richText) {
                EXPECT_EQ(item->richData(), c.offers.first().second);
            }
        }
    }
}

// A copy in an X11 program is seen by the X11 watcher, and again through data control where the
// compositor hands it to Wayland (wlroots does for the X11 window with the focus): one entry,
// whatever has the focus.
TEST_F(WaylandCaptureTest, X11CopiesAreStoredOnce) {
    enum class Owner { Xclip, FocusedWindow };
    const struct {
        const char* name;
        Owner owner;
        Focus focus;
    } cases[] = {
        {"xclip, an X11 window in front", Owner::Xclip, Focus::X11Window},
        {"xclip, a Wayland window in front", Owner::Xclip, Focus::WaylandWindow},
        {"the X11 window in front", Owner::FocusedWindow, Focus::X11Window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = captured.size();
        const QByteArray text = QByteArray("copied in an X11 program: ") + c.name;
        if (c.owner == Owner::Xclip) {
            if (c.focus == Focus::X11Window)
                focusX11Window();
            else
                focusWaylandWindow();
            xclipCopy("UTF8_STRING", text);
        } else {
            // This very program, an X11 client of XWayland, copies from its focused window.
            QWidget window;
            window.setWindowTitle(QStringLiteral("copying window"));
            window.resize(300, 100);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(TestSession::waitForInputFocus(quint32(window.winId())));
            QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
            ASSERT_TRUE(waitUntil([&] { return wlPaste("text/plain") == text; }))
                << "the compositor did not hand the copy to Wayland";
        }
        ASSERT_TRUE(waitForCaptures(before + 1));
        settle();
        EXPECT_EQ(capturedTexts().mid(before), QStringList{QString::fromUtf8(text)});
    }
}

// The compositor copies a Wayland copy into the X11 clipboard for the X11 window in front: the X11
// watcher does not count that copy, which data control has shown already.
TEST_F(WaylandCaptureTest, TheCompositorsCopyIntoX11IsNoChangeThere) {
    focusX11Window();
    const qint64 before = x11->changeCount();
    wlCopy("text/plain;charset=utf-8", "handed to X11 by the compositor");
    ASSERT_TRUE(waitUntil([&] { return xclipPaste() == "handed to X11 by the compositor"; }))
        << "the compositor did not hand the copy to X11";
    x11->refreshChangeCount();
    EXPECT_EQ(x11->changeCount(), before);
    ASSERT_TRUE(waitForCaptures(1));
    settle();
    EXPECT_EQ(capturedTexts(), QStringList{QStringLiteral("handed to X11 by the compositor")});
}

// Secrets are skipped as on X11: marked by a password manager, concealed or transient.
TEST_F(WaylandCaptureTest, MarkedSecretsAreSkipped) {
    const QList<QByteArray> marks{"x-kde-passwordManagerHint", "org.nspasteboard.ConcealedType",
                                  "application/x-nspasteboard-concealed-type",
                                  "org.nspasteboard.TransientType"};
    for (const QByteArray& mark : marks) {
        SCOPED_TRACE(mark.toStdString());
        const qsizetype before = captured.size();
        sourceCopy({{"text/plain;charset=utf-8", "hunter2-" + mark}, {mark, "secret"}});
        // The next copy is stored; the secret before it never is.
        wlCopy("text/plain;charset=utf-8", "after the secret " + mark);
        ASSERT_TRUE(waitForCaptures(before + 1));
        settle();
        EXPECT_EQ(capturedTexts().mid(before), QStringList{QString::fromUtf8("after the secret " + mark)});
    }
}

// An owner that never writes or never closes its pipe costs one bounded read; the next copy is
// stored.
TEST_F(WaylandCaptureTest, AHungSourceIsGivenUp) {
    const qint64 before = session->changeCount();
    sourceCopy({{"text/plain;charset=utf-8", "never delivered"}}, {QStringLiteral("--hang")});
    ASSERT_TRUE(waitUntil([&] { return session->changeCount() > before; }));
    auto hung = session->read();
    ASSERT_TRUE(waitUntil([&] { return hung.isFinished(); }, 30000));
    EXPECT_TRUE(hung.result().timedOut);
    EXPECT_FALSE(hung.result().string.has_value());

    wlCopy("text/plain;charset=utf-8", "after the hung owner");
    ASSERT_TRUE(waitForCaptures(1));
    settle();
    EXPECT_EQ(capturedTexts(), QStringList{QStringLiteral("after the hung owner")});
}

// A large copy comes through the pipe in pieces, from a source that, like many programs, takes a
// write the pipe refuses for the end of its data. One sent at once, or slowly (longer in all than the
// read timeout), is kept whole; one whose source stops midway, that is more than the history takes,
// or that its source never sends, is not kept and the user is told (before, the first was cut short,
// and the others vanished without a word). The next copy is stored after each.
TEST_F(WaylandCaptureTest, ALargeCopyIsKeptWholeOrTheUserIsTold) {
    QStringList notices;
    monitor->setNoticeReporter([&](const QString& message) { notices << message; });
    wayland->setReadTimeout(std::chrono::milliseconds(600));
    const struct {
        const char* name;
        qsizetype size;
        QStringList sourceOptions;
        // What the user is told; empty when the copy is kept.
        QString notice;
    } cases[] = {
        {"sent at once", 2 * 1024 * 1024, {}, {}},
        // Eight pieces, 150 ms apart: 1.05 s in all.
        {"sent slowly", 2 * 1024 * 1024, {"--piece-delay", "150"}, {}},
        {"stopped midway",
         2 * 1024 * 1024,
         {"--stop-after", "1048576"},
         QStringLiteral("A copy of 1 MB was not kept: the program that made it stopped handing it over.")},
        // The source makes the data as it writes it: a small pattern, repeated.
        {"more than the history takes",
         4096,
         {"--repeat-to", QString::number(257 * 1024 * 1024)},
         QStringLiteral("A copy of 257 MB was not kept: it is larger than the history takes.")},
        {"never handed over",
         4096,
         {"--hang"},
         QStringLiteral("A copy was not kept: the program that made it did not hand it over.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = captured.size();
        const qsizetype noticesBefore = notices.size();
        QByteArray text(c.size, 'w');
        text.replace(text.size() - 8, 8, QByteArray(c.name).left(8).leftJustified(8, '.'));
        sourceCopy({{"text/plain;charset=utf-8", text}}, c.sourceOptions);
        if (c.notice.isEmpty()) {
            ASSERT_TRUE(waitForCaptures(before + 1));
            const std::optional<QString> kept = captured.last()->plainText();
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept->size(), text.size());
            EXPECT_TRUE(*kept == QString::fromLatin1(text));
        } else {
            ASSERT_TRUE(waitUntil([&] { return notices.size() > noticesBefore; }, 20000));
        }
        const QByteArray next = "the copy after one " + QByteArray(c.name);
        wlCopy("text/plain;charset=utf-8", next);
        ASSERT_TRUE(waitUntil([&] {
            monitor->waitForPendingClips();
            return !captured.isEmpty() && captured.last()->plainText() == QString::fromUtf8(next);
        }));
        settle();
        EXPECT_EQ(captured.size(), before + (c.notice.isEmpty() ? 2 : 1));
        EXPECT_EQ(notices.mid(noticesBefore), c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
    }
    EXPECT_EQ(history.store->items().size(), captured.size());
}

// Copies made while capture is paused are never stored, not even when the compositor hands them to
// the other side afterwards; after resuming, the next copy is.
TEST_F(WaylandCaptureTest, PausedCopiesStayUnstored) {
    monitor->setPaused(true);
    wlCopy("text/plain;charset=utf-8", "copied while paused (Wayland)");
    ASSERT_TRUE(waitUntil([&] { return wlPaste("text/plain") == "copied while paused (Wayland)"; }));
    focusX11Window();
    xclipCopy("UTF8_STRING", "copied while paused (X11)");
    ASSERT_TRUE(waitUntil([&] { return xclipPaste() == "copied while paused (X11)"; }));
    settle();
    monitor->setPaused(false);
    wlCopy("text/plain;charset=utf-8", "copied after resuming");
    ASSERT_TRUE(waitForCaptures(1));
    settle();
    EXPECT_EQ(capturedTexts(), QStringList{QStringLiteral("copied after resuming")});
}

// A pick puts every format on the Wayland clipboard itself, where a Wayland program reads it with
// the focus on a Wayland window.
TEST_F(WaylandCaptureTest, APickIsReadBackByAWaylandProgram) {
    focusWaylandWindow();
    QByteArray big;
    for (int i = 0; big.size() < 6 * 1024 * 1024; ++i)
        big += "line " + QByteArray::number(i) + " of a big text\n";
    const QByteArray png = pngOf(QColor(0xc0, 0x40, 0x10));
    const QString imageName = QStringLiteral("picked.png");
    ASSERT_TRUE(history.images.write(imageName, png));
    const QString file = writeFile("picked file");

    struct Case {
        const char* name;
        NewClipboardItem item;
        bool plainTextOnly;
        // Each type a reader asks for, with what it must get.
        QList<std::pair<QByteArray, QByteArray>> expected;
    };
    const QList<Case> cases{
        {"text",
         newItem(ItemType::text, QStringLiteral("picked text")),
         false,
         {{"text/plain;charset=utf-8", "picked text"},
          {"text/plain", "picked text"},
          {"UTF8_STRING", "picked text"}}},
        {"a big text", newItem(ItemType::text, QString::fromUtf8(big)), false, {{"text/plain", big}}},
        {"rich text",
         newItem(ItemType::richText, QStringLiteral("bold"), QByteArray("<b>bold</b>")),
         false,
         {{"text/html", "<b>bold</b>"}, {"text/plain", "bold"}}},
        {"rich text as plain text",
         newItem(ItemType::richText, QStringLiteral("bold"), QByteArray("<b>bold</b>")),
         true,
         {{"text/plain", "bold"}}},
        {"a picture",
         newItem(ItemType::image, std::nullopt, std::nullopt, imageName),
         false,
         {{"image/png", png}}},
        {"a file",
         newItem(ItemType::file, file),
         false,
         {{"text/uri-list", QUrl::fromLocalFile(file).toEncoded() + "\r\n"},
          {"x-special/gnome-copied-files", "copy\n" + QUrl::fromLocalFile(file).toEncoded()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipboardItemPtr item = ClipboardItem::make(c.item);
        ASSERT_TRUE(paste->copyToPasteboard(*item, c.plainTextOnly));
        for (const auto& [type, bytes] : c.expected) {
            SCOPED_TRACE(type.toStdString());
            const QByteArray got = wlPaste(type);
            EXPECT_EQ(got.size(), bytes.size());
            EXPECT_TRUE(got == bytes);
        }
        if (c.plainTextOnly) {
            EXPECT_FALSE(
                outputOf(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")}).contains("text/html"));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();
}

// Both compositors name the window in front to us (sway through foreign toplevel management, KWin
// through Plasma window management, granted by the desktop entry that the session installs): a
// Wayland copy records the program in front, by its desktop file, as the focus moves between Wayland
// and X11 windows; and the ignore list applies to it.
TEST_F(WaylandCaptureTest, TheWaylandSourceAppIsRecordedAndIgnored) {
    ASSERT_TRUE(toplevels) << "the compositor names no window in front to us";
    const struct {
        const char* name;
        Focus focus;
        QString desktopId;
        QString appName;
    } cases[] = {
        {"a Wayland window", Focus::WaylandWindow, QStringLiteral("org.freedesktop.weston.flower"),
         QStringLiteral("Flower")},
        {"then an X11 window", Focus::X11Window, QStringLiteral("org.example.Tester"),
         QStringLiteral("Tester")},
        {"then a Wayland window again", Focus::WaylandWindow, QStringLiteral("org.freedesktop.weston.flower"),
         QStringLiteral("Flower")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.focus == Focus::WaylandWindow)
            focusWaylandWindow();
        else
            focusX11Window({QStringLiteral("--class"), QStringLiteral("tester,Tester"),
                            QStringLiteral("--kde-desktop-file"), QStringLiteral("org.example.Tester")});
        const qsizetype before = captured.size();
        const QString text = QStringLiteral("copied with %1 in front").arg(QString::fromUtf8(c.name));
        wlCopy("text/plain;charset=utf-8", text.toUtf8());
        ASSERT_TRUE(waitForCaptures(before + 1));
        settle();
        ASSERT_EQ(capturedTexts().mid(before), QStringList{text});
        EXPECT_EQ(captured.last()->sourceAppBundleID(), c.desktopId);
        EXPECT_EQ(captured.last()->sourceAppName(), c.appName);
    }

    const qsizetype before = captured.size();
    history.defaults.setValue(App::SettingsKeys::ignoredBundleIDs,
                              QJsonArray{QStringLiteral("org.freedesktop.weston.flower")});
    const qint64 changes = session->changeCount();
    wlCopy("text/plain;charset=utf-8", "copied in an ignored program");
    ASSERT_TRUE(waitUntil([&] { return wlPaste("text/plain") == "copied in an ignored program"; }));
    // The program is taken off the list only once the copy it made has been noticed.
    ASSERT_TRUE(waitUntil([&] { return session->changeCount() != changes; }));
    monitor->check(false);
    history.defaults.setValue(App::SettingsKeys::ignoredBundleIDs, QJsonArray{});
    wlCopy("text/plain;charset=utf-8", "copied once no longer ignored");
    ASSERT_TRUE(waitForCaptures(before + 1));
    settle();
    EXPECT_EQ(capturedTexts().mid(before), QStringList{QStringLiteral("copied once no longer ignored")});
}

// The compositor ends a client's connection when the client breaks the protocol, or when it does not
// take its events in time (a program stopped for a few seconds while a terminal changes its title
// without pause). Capture, picks and the window in front then go on over a new connection: the
// clipboard we held, which went with the old connection, is ours again, and a read under way when the
// connection went ends at once.
TEST_F(WaylandCaptureTest, AfterTheCompositorEndsTheConnectionEverythingGoesOnOverANewOne) {
    const auto pick = [&](const QString& text) {
        return paste->copyToPasteboard(*ClipboardItem::make(newItem(ItemType::text, text)), false);
    };
    ASSERT_TRUE(pick(QStringLiteral("picked before the loss")));
    ASSERT_EQ(wlPaste("text/plain"), "picked before the loss");
    ASSERT_TRUE(dropAndRestoreConnection());
    EXPECT_EQ(wlPaste("text/plain"), "picked before the loss") << "our clipboard is set again";

    // A read under way when the connection goes (a source that never answers, read at once).
    const qint64 changes = session->changeCount();
    sourceCopy({{"text/plain;charset=utf-8", "never delivered"}}, {QStringLiteral("--hang")});
    ASSERT_TRUE(waitUntil([&] { return session->changeCount() > changes; }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(dropAndRestoreConnection());
    owners.clear();

    const qsizetype before = captured.size();
    const struct {
        const char* what;
        std::function<void()> copy;
        QString text;
    } copies[] = {
        {"a Wayland copy", [&] { wlCopy("text/plain;charset=utf-8", "a Wayland copy after the loss"); },
         QStringLiteral("a Wayland copy after the loss")},
        {"an X11 copy", [&] { xclipCopy("UTF8_STRING", "an X11 copy after the loss"); },
         QStringLiteral("an X11 copy after the loss")},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.what);
        copy.copy();
        ASSERT_TRUE(waitUntil([&] {
            monitor->waitForPendingClips();
            return capturedTexts().contains(copy.text);
        }));
    }
    settle();
    EXPECT_EQ(capturedTexts().mid(before), (QStringList{copies[0].text, copies[1].text}));
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'|').toStdString();

    ASSERT_TRUE(pick(QStringLiteral("picked after the loss")));
    EXPECT_EQ(wlPaste("text/plain"), "picked after the loss");
    if (toplevels) {
        focusWaylandWindow();
        focusX11Window();
    }
}

} // namespace
