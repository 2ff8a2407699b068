// The real quillstack binary under the test session: a clipboard owner that takes the selection
// and never answers must not freeze it, nor a clip whose preview or editing cost Qt's layout seconds
// (tables nested deep, a letter under a million marks, a line of flags); the plain-text hot key pastes the
// newest item into the window in front without its formatting, and a fresh configuration ignores a password
// manager.
#include "HostileHtml.h"
#include "RunningQuillstack.h"
#include "TestSession.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A program that does not answer for this long has hung, even on a loaded machine; how long it stops
// answering short of that is measured by the stall benchmark (bench/Stalls), not asserted here.
constexpr qint64 kHungMs = 5000;

// The desktop's notification service, played on the binary's session bus: records what it is told.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList bodies;

    // Plays the service on the bus of `quillstack`, until the object goes.
    bool serve(const RunningQuillstack& quillstack) {
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("desktop")));
        return m_bus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                     QDBusConnection::ExportAllSlots) &&
               m_bus->registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~NotificationService() override {
        if (m_bus)
            QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        bodies << summary + QStringLiteral(": ") + body;
        return uint(bodies.size());
    }

private:
    std::unique_ptr<QDBusConnection> m_bus;
};

class BinaryEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // No onboarding window: the first run is behind this user.
        ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());
    }

    // What the clipboard offers for `target` right now.
    static QByteArray clipboardContent(const QString& target) {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o", "-t", target});
        if (!xclip.waitForFinished(5000))
            return {};
        return xclip.readAllStandardOutput();
    }

    RunningQuillstack quillstack;
};

TEST_F(BinaryEndToEnd, ASilentClipboardOwnerDoesNotFreezeTheApplication) {
    ASSERT_TRUE(RunningQuillstack::copyText("before the silent owner"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts() == QStringList{"before the silent owner"}; }, 10000))
        << qPrintable(quillstack.log());

    TestSession::Child silent(QStringLiteral(QS_TEST_SELECTION_OWNER), {"--silent", "UTF8_STRING=/dev/null"});
    ASSERT_TRUE(silent.waitForLine(QStringLiteral("owner")).has_value());

    // A show-history request forces capture checks against the silent owner; the call still returns
    // at once.
    QDBusConnection connection =
        QDBusConnection::connectToBus(quillstack.bus().address(), QStringLiteral("requester"));
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        QDBusMessage call = QDBusMessage::createMethodCall(
            "dev.corvinel.quillstack", "/dev/corvinel/quillstack", "dev.corvinel.quillstack", "ShowHistory");
        QDBusPendingCall pending = connection.asyncCall(call, 20000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 20000));
        EXPECT_FALSE(pending.isError()) << qPrintable(pending.error().message());
        // Generous: the point is that the request is not held up by the owner's 1 s deadline each time.
        EXPECT_LT(timer.elapsed(), 5000);
        // Requests a user's pace apart, each one meeting the silent owner afresh.
        QTest::qWait(300);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("requester"));

    ASSERT_TRUE(RunningQuillstack::copyText("after the silent owner"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("after the silent owner"); }, 15000))
        << qPrintable(quillstack.storedTexts().join(u'|')) << qPrintable(quillstack.log());
}

// A clip whose preview cost Qt's layout seconds or for good: a page whose tables nest 40 deep, and
// the plain texts of HostileHtml::texts() (a letter under a million combining marks, letters under
// hundreds of marks each, lines of flags and of families, bidirectional controls, a 1 MB word).
// The panel previews the newest item as it opens, and the program stopped answering (taking every
// later copy, --quit and SIGTERM with it, at every start again); the preview's editor held it for
// up to a second at each key. Now the panel shows it, the editor edits it (every unit kept) and
// the program goes on answering.
struct HostileClip {
    std::string name;
    QByteArray text;
    // Offered as text/html beside the text, when not empty.
    QByteArray html;
};

void PrintTo(const HostileClip& clip, std::ostream* out) {
    *out << clip.name;
}

class HostileClipEndToEnd : public BinaryEndToEnd, public ::testing::WithParamInterface<HostileClip> {};

// The panel's frame on the screen, as the program last logged it.
QRect panelFrame(const QString& log) {
    static const QRegularExpression frame(QStringLiteral(R"(panel at (\d+),(\d+) width (\d+) height (\d+))"));
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = frame.globalMatch(log); it.hasNext();)
        last = it.next();
    return last.hasMatch() ? QRect(last.captured(1).toInt(), last.captured(2).toInt(),
                                   last.captured(3).toInt(), last.captured(4).toInt())
                           : QRect();
}

// Starts xdotool with `arguments` (a chain of its commands); the test's event loop goes on.
std::unique_ptr<QProcess> startXdotool(const QStringList& arguments) {
    auto xdotool = std::make_unique<QProcess>();
    xdotool->start(QStringLiteral("xdotool"), arguments);
    return xdotool;
}

TEST_P(HostileClipEndToEnd, ThePanelShowsAndEditsItAndTheProgramGoesOnAnswering) {
    const HostileClip& clip = GetParam();
    const QString plainPath = quillstack.homePath(QStringLiteral("plain"));
    const QString htmlPath = quillstack.homePath(QStringLiteral("html"));
    QStringList offers{"UTF8_STRING=" + plainPath};
    if (!clip.html.isEmpty())
        offers << "text/html=" + htmlPath;
    for (const auto& [path, bytes] : {std::pair{plainPath, clip.text}, std::pair{htmlPath, clip.html}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString text = QString::fromUtf8(clip.text);
    {
        TestSession::Child owner(QStringLiteral(QS_TEST_SELECTION_OWNER), offers);
        ASSERT_TRUE(owner.waitForLine(QStringLiteral("owner")).has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == text; }, 10000))
            << qPrintable(quillstack.log());
    }

    // The panel opens on the clip.
    const RunningQuillstack::LaunchOutcome shown = quillstack.launchAgain({"--show-history"});
    ASSERT_EQ(shown.exitCode, 0) << qPrintable(shown.standardError) << qPrintable(quillstack.log());
    // Generous: before, the program answered after seconds, or never.
    const qint64 longest = quillstack.longestAnswerMs(2000);
    EXPECT_GE(longest, 0) << "no answer";
    EXPECT_LT(longest, kHungMs) << "the program did not answer for " << longest << " ms";

    // The preview's editor on it: the Edit button at the right end of the preview's header.
    const QRect panel = panelFrame(quillstack.log());
    ASSERT_TRUE(panel.isValid()) << qPrintable(quillstack.log());
    const qsizetype editorsBefore = quillstack.log().count(QStringLiteral("ready to edit"));
    const auto clickEdit = startXdotool(
        {"mousemove", QString::number(panel.right() - 57), QString::number(panel.top() + 130), "click", "1"});
    const qint64 opening = quillstack.longestAnswerMs(
        [&] { return quillstack.log().count(QStringLiteral("ready to edit")) > editorsBefore; }, 60000);
    ASSERT_GT(quillstack.log().count(QStringLiteral("ready to edit")), editorsBefore)
        << "the editor did not open" << qPrintable(quillstack.log());
    // Typed into at its start, paged and wheeled down, typed into at its end, all selected, and
    // pasted edited: the paste is the history's next item, every unit of the clip kept.
    const QString edited = QLatin1Char('q') + text + QLatin1Char('j');
    const auto edit = startXdotool({"key",
                                    "--clearmodifiers",
                                    "--delay",
                                    "60",
                                    "q",
                                    "Next",
                                    "Next",
                                    "Next",
                                    "mousemove",
                                    QString::number(panel.right() - 180),
                                    QString::number(panel.top() + 300),
                                    "click",
                                    "--repeat",
                                    "3",
                                    "--delay",
                                    "60",
                                    "5",
                                    "key",
                                    "--clearmodifiers",
                                    "--delay",
                                    "60",
                                    "ctrl+End",
                                    "j",
                                    "ctrl+a",
                                    "ctrl+Return"});
    const qint64 editing =
        quillstack.longestAnswerMs([&] { return quillstack.storedTexts().value(0) == edited; }, 60000);
    EXPECT_EQ(quillstack.storedTexts().value(0), edited) << "the edited clip was not pasted as typed";
    EXPECT_GE(std::min(opening, editing), 0) << "no answer";
    EXPECT_LT(std::max(opening, editing), kHungMs)
        << "the program did not answer for " << std::max(opening, editing) << " ms in the editor";
    std::printf("[ stalls   ] %s: panel %lld ms, opening the editor %lld ms, editing %lld ms\n",
                clip.name.c_str(), static_cast<long long>(longest), static_cast<long long>(opening),
                static_cast<long long>(editing));

    // The next copy is taken while the panel shows the edited clip.
    ASSERT_EQ(quillstack.launchAgain({"--show-history"}).exitCode, 0);
    ASSERT_TRUE(RunningQuillstack::copyText("copied while the clip shows"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("copied while the clip shows"); },
        15000))
        << qPrintable(quillstack.log());
    const RunningQuillstack::LaunchOutcome quit = quillstack.launchAgain({"--quit"});
    EXPECT_EQ(quit.exitCode, 0) << qPrintable(quit.standardError);
    EXPECT_TRUE(QTest::qWaitFor([&] { return quillstack.process().state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(quillstack.process().exitCode(), 0);
}

HostileClip nestedTablesPage() {
    const HostileHtml::Document page = HostileHtml::nestedTables(40);
    return {"tablesNested40Deep", page.words.join(u' ').toUtf8(), page.html};
}

// The page, and every hostile plain text, named as a test: "a line of 20000 flags" is aLineOf20000Flags.
std::vector<HostileClip> hostileClips() {
    std::vector<HostileClip> clips{nestedTablesPage()};
    for (const HostileHtml::Text& text : HostileHtml::texts()) {
        std::string name;
        bool upper = false;
        for (const char c : text.name) {
            if (c == ' ')
                upper = true;
            else if (std::isalnum(static_cast<unsigned char>(c)))
                name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            if (c != ' ')
                upper = false;
        }
        clips.push_back({name, text.text.toUtf8(), {}});
    }
    return clips;
}

INSTANTIATE_TEST_SUITE_P(Clips, HostileClipEndToEnd, ::testing::ValuesIn(hostileClips()),
                         [](const ::testing::TestParamInfo<HostileClip>& info) { return info.param.name; });

TEST_F(BinaryEndToEnd, ThePlainTextHotKeyPastesTheNewestRichItemAsPlainTextOnce) {
    // A rich copy: RTF with its plain text, offered together as an editor does.
    const QString plainPath = quillstack.homePath(QStringLiteral("plain"));
    const QString rtfPath = quillstack.homePath(QStringLiteral("rtf"));
    for (const auto& [path, bytes] :
         {std::pair{plainPath, QByteArray("bold and plain words")},
          std::pair{rtfPath, QByteArray("{\\rtf1\\ansi {\\b bold} and plain words}")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TestSession::Child owner(QStringLiteral(QS_TEST_SELECTION_OWNER),
                             {"UTF8_STRING=" + plainPath, "text/rtf=" + rtfPath});
    ASSERT_TRUE(owner.waitForLine(QStringLiteral("owner")).has_value());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return quillstack.storedTexts().value(0) == QStringLiteral("bold and plain words"); }, 10000))
        << qPrintable(quillstack.log());
    ASSERT_EQ(quillstack.storedValues(QStringLiteral("typeRaw")).value(0), QStringLiteral("richText"));

    TestSession::Child window(QStringLiteral(QS_TEST_WINDOW), {"--class", "qs-e2e,QsPlainTextTarget"});
    const quint32 windowId = window.waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
    ASSERT_NE(windowId, 0u);
    ASSERT_TRUE(TestSession::waitForInputFocus(windowId));

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "alt+shift+super+v"});
    ASSERT_TRUE(xdotool.waitForFinished(5000));

    EXPECT_EQ(window.waitForLine(QStringLiteral("text ")), QStringLiteral("bold and plain words"))
        << qPrintable(window.lines()) << qPrintable(quillstack.log());
    EXPECT_FALSE(window.waitForLine(QStringLiteral("text "), 1500).has_value())
        << "pasted more than once: " << qPrintable(window.lines());
    // The clipboard now holds the text alone: the formatting was left behind.
    const QByteArray targets = clipboardContent(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.constData();
    EXPECT_FALSE(targets.contains("text/rtf")) << targets.constData();
    EXPECT_EQ(clipboardContent(QStringLiteral("UTF8_STRING")), "bold and plain words");
}

// A large copy, sent in increments as owners send anything beyond the server's request size: 50 MB
// is kept whole; more than the history takes, a transfer its owner stops midway or still sends
// after 30 s, and a copy whose owner never hands it over, are not kept and the user is told so
// (before, the first two vanished without a word, and so did the last two). The program answers
// meanwhile.
struct LargeCopy {
    std::string name;
    qsizetype size;
    QStringList ownerOptions;
    // What the user is told when it is not kept; empty when it is.
    QString notice;
};

void PrintTo(const LargeCopy& copy, std::ostream* out) {
    *out << copy.name;
}

class LargeCopyEndToEnd : public BinaryEndToEnd, public ::testing::WithParamInterface<LargeCopy> {};

TEST_P(LargeCopyEndToEnd, IsKeptWholeOrTheUserIsTold) {
    const LargeCopy& copy = GetParam();
    NotificationService notifications;
    ASSERT_TRUE(notifications.serve(quillstack));

    const QString path = quillstack.homePath(QStringLiteral("line"));
    {
        QByteArray line(copy.size, 'x');
        line.replace(line.size() - 4, 4, "end.");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(line), line.size());
    }
    TestSession::Child owner(QStringLiteral(QS_TEST_SELECTION_OWNER),
                             copy.ownerOptions + QStringList{"UTF8_STRING=" + path});
    // The owner reads the whole copy before it takes the clipboard: hundreds of megabytes take a
    // loaded machine more than the usual wait.
    ASSERT_TRUE(owner.waitForLine(QStringLiteral("owner"), 60000).has_value());
    const auto settled = [&] {
        return copy.notice.isEmpty()
                   ? quillstack.storedValues(QStringLiteral("length(plainText)")).value(0).toLongLong() ==
                         copy.size
                   : !notifications.bodies.isEmpty();
    };
    const qint64 longest = quillstack.longestAnswerMs(settled, 60000);
    ASSERT_TRUE(settled()) << qPrintable(quillstack.log());
    if (copy.notice.isEmpty()) {
        EXPECT_EQ(quillstack.storedValues(QStringLiteral("substr(plainText, -8)")).value(0),
                  QStringLiteral("xxxxend."));
    } else {
        EXPECT_EQ(notifications.bodies, QStringList{QStringLiteral("Quillstack: ") + copy.notice});
        EXPECT_TRUE(quillstack.storedTexts().isEmpty());
        EXPECT_TRUE(quillstack.copyIntoHistory("the next copy")) << qPrintable(quillstack.log());
    }
    EXPECT_GE(longest, 0) << "no answer";
    EXPECT_LT(longest, kHungMs) << "the program did not answer for " << longest << " ms";
    std::printf("[ stalls   ] %s: %lld ms\n", copy.name.c_str(), static_cast<long long>(longest));
}

INSTANTIATE_TEST_SUITE_P(
    Copies, LargeCopyEndToEnd,
    ::testing::Values(
        LargeCopy{"fiftyMegabytes", 50 * 1024 * 1024, {}, {}},
        LargeCopy{"largerThanTheHistoryTakes",
                  257 * 1024 * 1024,
                  {},
                  QStringLiteral("A copy of 257 MB was not kept: it is larger than the history takes.")},
        LargeCopy{
            "stoppedMidwayByItsOwner",
            4 * 1024 * 1024,
            {"--stop-after", "1048576"},
            QStringLiteral("A copy of 4 MB was not kept: the program that made it stopped handing it over.")},
        // 128 pieces, each well within the read timeout of the one before: 38 s in all.
        LargeCopy{
            "stillComingAfter30Seconds",
            32 * 1024 * 1024,
            {"--piece-delay", "300"},
            QStringLiteral("A copy of 32 MB was not kept: the program that made it took more than 30 s to "
                           "hand it over.")},
        LargeCopy{"neverHandedOverByItsOwner",
                  1024,
                  {"--silent-after-targets"},
                  QStringLiteral("A copy was not kept: the program that made it did not hand it over.")},
        LargeCopy{"ownerThatNeverAnswers",
                  1024,
                  {"--silent"},
                  QStringLiteral("A copy was not kept: the program that made it did not hand it over.")}),
    [](const ::testing::TestParamInfo<LargeCopy>& info) { return info.param.name; });

TEST_F(BinaryEndToEnd, SIGTERMEndsTheProgramAsQuitDoes) {
    ASSERT_TRUE(RunningQuillstack::copyText("kept safe"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.storedTexts() == QStringList{"kept safe"}; }, 10000))
        << qPrintable(quillstack.log());
    const QString wal = quillstack.homePath(QStringLiteral("data/Quillstack/history.sqlite-wal"));
    ASSERT_TRUE(QFile::exists(wal)) << "the history is open";

    quillstack.process().terminate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quillstack.process().state() == QProcess::NotRunning; }, 10000));
    // Not killed by the signal: the event loop ended and everything was closed in order, down to
    // the history, whose write-ahead log SQLite folds in and removes as the last connection goes.
    EXPECT_EQ(quillstack.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillstack.process().exitCode(), 0);
    EXPECT_FALSE(QFile::exists(wal));
    EXPECT_EQ(quillstack.storedTexts(), QStringList{"kept safe"});
}

// A window that plays an application, in front with the keyboard focus.
std::unique_ptr<TestSession::Child> openWindow(const QString& wmClass) {
    auto window =
        std::make_unique<TestSession::Child>(QStringLiteral(QS_TEST_WINDOW), QStringList{"--class", wmClass});
    const quint32 id = window->waitForLine(QStringLiteral("window ")).value_or(QString()).toUInt();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(TestSession::waitForInputFocus(id));
    return window;
}

TEST(BinaryEndToEndFirstRun, ACopyInKeePassXCIsNotStored) {
    // KeePassXC installed as Debian installs it: its desktop file names the window class it has.
    QTemporaryDir dataDirs;
    ASSERT_TRUE(QDir(dataDirs.path()).mkpath(QStringLiteral("applications")));
    QFile desktopFile(dataDirs.filePath(QStringLiteral("applications/org.keepassxc.KeePassXC.desktop")));
    ASSERT_TRUE(desktopFile.open(QIODevice::WriteOnly));
    desktopFile.write("[Desktop Entry]\nType=Application\nName=KeePassXC\nExec=keepassxc %f\n"
                      "StartupWMClass=keepassxc\n");
    desktopFile.close();

    RunningQuillstack quillstack;
    quillstack.setEnvironment(QStringLiteral("XDG_DATA_DIRS"), dataDirs.path());
    // No settings but the finished onboarding, whose window would otherwise keep the focus: the
    // ignore list is seeded as on a first run.
    ASSERT_TRUE(quillstack.start(R"({"hasCompletedOnboarding": true})")) << qPrintable(quillstack.log());

    auto editor = openWindow(QStringLiteral("qs-e2e,QsOrdinaryEditor"));
    ASSERT_TRUE(RunningQuillstack::copyText("an ordinary copy"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return quillstack.storedTexts() == QStringList{"an ordinary copy"}; }, 10000))
        << qPrintable(quillstack.log());

    auto vault = openWindow(QStringLiteral("keepassxc,KeePassXC"));
    ASSERT_TRUE(RunningQuillstack::copyText("the vault's password"));
    // The application in front is read when the change arrives, a moment after the copy; a user does
    // not close the window within that moment. Nothing is written for an ignored copy, so the test
    // gives it that moment before the window goes.
    QTest::qWait(1000);
    vault.reset();
    // Capture keeps the order of the copies: once the next copy is stored, the one before has been
    // decided on.
    auto another = openWindow(QStringLiteral("qs-e2e,QsOtherEditor"));
    ASSERT_TRUE(RunningQuillstack::copyText("after the vault"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return quillstack.storedTexts().value(0) == "after the vault"; }, 10000))
        << qPrintable(quillstack.log());
    EXPECT_EQ(quillstack.storedTexts(), (QStringList{"after the vault", "an ordinary copy"}));
}

TEST_F(BinaryEndToEnd, ADamagedPictureIsNotPastedAndTheUserIsTold) {
    NotificationService notifications;
    ASSERT_TRUE(notifications.serve(quillstack));

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString pngPath = quillstack.homePath(QStringLiteral("picture.png"));
    QFile pngFile(pngPath);
    ASSERT_TRUE(pngFile.open(QIODevice::WriteOnly));
    pngFile.write(png);
    pngFile.close();
    TestSession::Child owner(QStringLiteral(QS_TEST_SELECTION_OWNER), {"image/png=" + pngPath});
    ASSERT_TRUE(owner.waitForLine(QStringLiteral("owner")).has_value());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !quillstack.storedValues(QStringLiteral("imageFilename")).value(0).isEmpty(); }, 10000))
        << qPrintable(quillstack.log());

    // The stored file loses its second half.
    QFile stored(quillstack.homePath(QStringLiteral("data/Quillstack/Images/")) +
                 quillstack.storedValues(QStringLiteral("imageFilename")).value(0));
    ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
    ASSERT_TRUE(stored.resize(stored.size() / 2));
    stored.close();

    auto window = openWindow(QStringLiteral("qs-e2e,QsPictureTarget"));
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"key", "--clearmodifiers", "alt+shift+super+v"});
    ASSERT_TRUE(xdotool.waitForFinished(5000));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifications.bodies.isEmpty(); }, 5000))
        << qPrintable(quillstack.log());
    EXPECT_TRUE(notifications.bodies.value(0).contains(QStringLiteral("missing or damaged")))
        << qPrintable(notifications.bodies.join(u'|'));
    // The clipboard still holds the picture as it was copied, also a while after the failure.
    QTest::qWait(300);
    EXPECT_EQ(clipboardContent(QStringLiteral("image/png")), png);
}

} // namespace

#include "BinaryEndToEndTest.moc"
