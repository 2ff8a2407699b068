#include "WaylandCompositor.h"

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

} // namespace WaylandCompositor
