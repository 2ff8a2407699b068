/*
 * Carries out the test helpers for the headless sway or KWin session. sway is reached by running
 * swaymsg on the IPC socket found beside WAYLAND_DISPLAY; KWin is reached by rewriting its kxkbrc
 * and signalling on the session bus. crashXWayland finds XWayland through /proc, kills it, and
 * polls until a new one answers X requests. UsersKeyboard binds KWin's fake-input global through a
 * seat connection and does a round trip after each batch of keys.
 */
#include "WaylandCompositor.h"

#include <Platform/WaylandKeys/SeatConnection.h>

#include "kwin-fake-input-client.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <functional>

#include <csignal>
#include <unistd.h>

namespace WaylandCompositor {
namespace {

// Applies to each helper process, so a hung swaymsg, runuser or xprop ends the wait after 20 s.
constexpr int kCommandDeadlineMs = 20000;

} // namespace

QString swaySocket() {
    const QFileInfo display(qEnvironmentVariable("WAYLAND_DISPLAY"));
    // QDir::System is needed because sockets are not regular files; the first match is taken.
    const QStringList sockets = display.dir().entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    return sockets.isEmpty() ? QString() : display.dir().filePath(sockets.constFirst());
}

QJsonDocument swaymsg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), swaySocket()} + arguments);
    // Empty or unparseable output gives a null document, whose array() is empty, so
    // setKeyboardLayout then reports false.
    process.waitForFinished(kCommandDeadlineMs);
    return QJsonDocument::fromJson(process.readAllStandardOutput());
}

bool setKeyboardLayout(const QString& layouts, const QString& variants) {
    if (!isKWin()) {
        // Three commands separated by ';' in one string; sway answers with one result object for
        // each.
        const QJsonDocument answer = swaymsg(
            {QStringLiteral("input type:keyboard xkb_variant \"\"; input type:keyboard xkb_layout \"%1\"; "
                            "input type:keyboard xkb_variant \"%2\"")
                 .arg(layouts, variants)});
        const QJsonArray results = answer.array();
        // An empty answer counts as failure; otherwise every command's result must report success.
        return !results.isEmpty() &&
               std::all_of(results.begin(), results.end(), [](const QJsonValue& result) {
                   return result.toObject().value(QStringLiteral("success")).toBool();
               });
    }
    QFile config(
        QDir(qEnvironmentVariable("QS_WAYLAND_COMPOSITOR_CONFIG")).filePath(QStringLiteral("kxkbrc")));
    // Truncate drops any layout list written by an earlier call.
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(QStringLiteral("[Layout]\nUse=true\nLayoutList=%1\nVariantList=%2\n")
                     .arg(layouts, variants)
                     .toUtf8());
    config.close();
    // KWin runs as another user: it must be able to read the file.
    config.setPermissions(config.permissions() | QFileDevice::ReadOther);
    // send() only says whether the signal could be queued on the bus, not whether KWin reloaded.
    return QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/Layouts"), QStringLiteral("org.kde.keyboard"), QStringLiteral("reloadConfig")));
}

Terminal catInto(const QString& output, const QString& scratch) {
    if (!isKWin()) {
        // The output path is passed as $0 of sh -c, so it needs no quoting inside the command.
        return {QStringLiteral("foot"),
                {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec cat > \"$0\""), output},
                QStringLiteral("foot")};
    }
    // Weston's terminal runs a shell of our choosing, with no arguments.
    const QString script =
        QDir(scratch).filePath(QStringLiteral("cat-into-%1.sh").arg(QFileInfo(output).fileName()));
    QFile file(script);
    if (file.open(QIODevice::WriteOnly)) {
        // The script is named after the output file: /tmp/a/out.txt gives cat-into-out.txt.sh in
        // `scratch`.
        file.write(QStringLiteral("#!/bin/sh\nexec cat > '%1'\n").arg(output).toUtf8());
        file.close();
        // Executable for the owner, so weston-terminal can start it as its shell.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    return {QStringLiteral("weston-terminal"),
            {QStringLiteral("--shell=") + script},
            QStringLiteral("org.freedesktop.weston.wayland-terminal")};
}

namespace {

// The compositor's XWayland process: the one serving DISPLAY.
qint64 xwaylandServing(const QString& display) {
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : processes) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // cmdline holds argv separated by NUL bytes; the second argument must equal DISPLAY (say
        // ":1") for a match.
        const QList<QByteArray> arguments = file.readAll().split('\0');
        if (arguments.size() > 1 && arguments[0].endsWith("Xwayland") && arguments[1] == display.toUtf8())
            return pid.toLongLong();
    }
    // 0 when no XWayland serves this display.
    return 0;
}

bool succeeds(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // True only for a normal exit with code 0 within the deadline.
    return process.waitForFinished(kCommandDeadlineMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool crashXWayland() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const qint64 crashed = xwaylandServing(display);
    // Fails at once when no XWayland was found or the signal could not be sent.
    if (crashed == 0 || ::kill(pid_t(crashed), SIGSEGV) != 0)
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    // All the waits share one 60 s budget, since the timer started once; the condition is polled
    // every 100 ms.
    const auto waitFor = [&](const std::function<bool()>& condition) {
        while (!condition()) {
            if (elapsed.hasExpired(60000))
                return false;
            QThread::msleep(100);
        }
        return true;
    };
    // Waits for a different process id serving the same display, which shows the crashed server
    // was replaced.
    if (!waitFor([&] {
            const qint64 now = xwaylandServing(display);
            return now != 0 && now != crashed;
        }))
        return false;
    // Run by root, the compositor runs as the harness's user, whose new XWayland admits root's programs
    // only once told again, as the harness told the first.
    if (::geteuid() == 0 && !waitFor([&] {
            return succeeds(QStringLiteral("runuser"),
                            {QStringLiteral("-u"), QStringLiteral("quillstack-compositor"),
                             QStringLiteral("--"), QStringLiteral("env"),
                             QStringLiteral("DISPLAY=") + display, QStringLiteral("xhost"),
                             QStringLiteral("+si:localuser:root")});
        }))
        return false;
    // xprop on the root window succeeding shows the new server takes this program's connections.
    return waitFor([] { return succeeds(QStringLiteral("xprop"), {QStringLiteral("-root")}); });
}

UsersKeyboard::UsersKeyboard(wl_display* display)
    : m_seat(Platform::WaylandKeys::SeatConnection::open(display)) {
    // Without a seat or a fake-input global, m_input stays null and isValid() is false.
    const auto global = m_seat ? m_seat->global(org_kde_kwin_fake_input_interface.name) : std::nullopt;
    if (!global)
        return;
    m_input =
        static_cast<org_kde_kwin_fake_input*>(m_seat->bind(*global, &org_kde_kwin_fake_input_interface, 4));
    org_kde_kwin_fake_input_authenticate(m_input, "Quillstack tests", "the user's keyboard");
    // The round trip lets KWin handle the authentication before the first key is sent.
    m_seat->roundTrip();
}

UsersKeyboard::~UsersKeyboard() {
    if (m_input)
        org_kde_kwin_fake_input_destroy(m_input);
}

void UsersKeyboard::press(const std::vector<std::uint32_t>& keys) {
    send(keys, true);
}

void UsersKeyboard::release(const std::vector<std::uint32_t>& keys) {
    send(keys, false);
}

void UsersKeyboard::type(const std::vector<std::uint32_t>& chord) {
    press(chord);
    // A reversed copy, so for Ctrl, Shift, K the release order is K, Shift, Ctrl.
    release({chord.rbegin(), chord.rend()});
}

void UsersKeyboard::send(const std::vector<std::uint32_t>& keys, bool pressed) {
    for (const std::uint32_t key : keys)
        org_kde_kwin_fake_input_keyboard_key(m_input, key, pressed ? 1 : 0);
    // Blocks until KWin has handled every key in this batch.
    m_seat->roundTrip();
}

} // namespace WaylandCompositor
