#include "WaylandCompositor.h"

#include <Platform/WaylandKeys/SeatConnection.h>

#include "kwin-fake-input-client.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>

namespace WaylandCompositor {
namespace {

constexpr int kCommandDeadlineMs = 20000;

} // namespace

QString swaySocket() {
    const QFileInfo display(qEnvironmentVariable("WAYLAND_DISPLAY"));
    const QStringList sockets = display.dir().entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    return sockets.isEmpty() ? QString() : display.dir().filePath(sockets.constFirst());
}

QJsonDocument swaymsg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), swaySocket()} + arguments);
    process.waitForFinished(kCommandDeadlineMs);
    return QJsonDocument::fromJson(process.readAllStandardOutput());
}

bool setKeyboardLayout(const QString& layouts, const QString& variants) {
    if (!isKWin()) {
        const QJsonDocument answer = swaymsg(
            {QStringLiteral("input type:keyboard xkb_variant \"\"; input type:keyboard xkb_layout \"%1\"; "
                            "input type:keyboard xkb_variant \"%2\"")
                 .arg(layouts, variants)});
        const QJsonArray results = answer.array();
        return !results.isEmpty() &&
               std::all_of(results.begin(), results.end(), [](const QJsonValue& result) {
                   return result.toObject().value(QStringLiteral("success")).toBool();
               });
    }
    QFile config(
        QDir(qEnvironmentVariable("QS_WAYLAND_COMPOSITOR_CONFIG")).filePath(QStringLiteral("kxkbrc")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    config.write(QStringLiteral("[Layout]\nUse=true\nLayoutList=%1\nVariantList=%2\n")
                     .arg(layouts, variants)
                     .toUtf8());
    config.close();
    // KWin runs as another user: it must be able to read the file.
    config.setPermissions(config.permissions() | QFileDevice::ReadOther);
    return QDBusConnection::sessionBus().send(QDBusMessage::createSignal(
        QStringLiteral("/Layouts"), QStringLiteral("org.kde.keyboard"), QStringLiteral("reloadConfig")));
}

Terminal catInto(const QString& output, const QString& scratch) {
    if (!isKWin()) {
        return {QStringLiteral("foot"),
                {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exec cat > \"$0\""), output},
                QStringLiteral("foot")};
    }
    // Weston's terminal runs a shell of our choosing, with no arguments.
    const QString script =
        QDir(scratch).filePath(QStringLiteral("cat-into-%1.sh").arg(QFileInfo(output).fileName()));
    QFile file(script);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral("#!/bin/sh\nexec cat > '%1'\n").arg(output).toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    return {QStringLiteral("weston-terminal"),
            {QStringLiteral("--shell=") + script},
            QStringLiteral("org.freedesktop.weston.wayland-terminal")};
}

UsersKeyboard::UsersKeyboard(wl_display* display)
    : m_seat(Platform::WaylandKeys::SeatConnection::open(display)) {
    const auto global = m_seat ? m_seat->global(org_kde_kwin_fake_input_interface.name) : std::nullopt;
    if (!global)
        return;
    m_input =
        static_cast<org_kde_kwin_fake_input*>(m_seat->bind(*global, &org_kde_kwin_fake_input_interface, 4));
    org_kde_kwin_fake_input_authenticate(m_input, "Quillstack tests", "the user's keyboard");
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
    release({chord.rbegin(), chord.rend()});
}

void UsersKeyboard::send(const std::vector<std::uint32_t>& keys, bool pressed) {
    for (const std::uint32_t key : keys)
        org_kde_kwin_fake_input_keyboard_key(m_input, key, pressed ? 1 : 0);
    m_seat->roundTrip();
}

} // namespace WaylandCompositor
