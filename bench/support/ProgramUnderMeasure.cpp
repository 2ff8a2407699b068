/*
 * Resolves which quillstack binary to run and builds a process environment whose XDG config, data
 * and cache folders lie inside a temporary home, starting from a private session bus's
 * environment.
 */
#include "ProgramUnderMeasure.h"

#include <PrivateSessionBus.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ProgramUnderMeasure {

QString quillstackBinary(const QString& builtBeside) {
    const QString chosen = qEnvironmentVariable("QS_BENCH_QUILLSTACK");
    // An empty or unset QS_BENCH_QUILLSTACK falls back to builtBeside.
    return chosen.isEmpty() ? builtBeside : chosen;
}

QProcessEnvironment homeEnvironment(const PrivateSessionBus& bus, const QTemporaryDir& home,
                                    const QByteArray& settingsJson) {
    QDir().mkpath(home.filePath(QStringLiteral("config/quillstack")));
    QFile settings(home.filePath(QStringLiteral("config/quillstack/settings.json")));
    // When the file cannot be opened, nothing is written and the environment is still returned.
    if (settings.open(QIODevice::WriteOnly))
        settings.write(settingsJson);
    settings.close();
    QProcessEnvironment environment = bus.environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // Only the config folder is created here; data and cache are left for the program.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    return environment;
}

} // namespace ProgramUnderMeasure
