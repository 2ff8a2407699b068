/*
 * Both paths are resolved from the running executable's own folder, so they follow whichever build
 * tree or installed prefix it was started from.
 */
#include "ResourceDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace App {

QString resourceDirectory() {
    return QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/quillstack")));
}

QString commandPath() {
    const QFileInfo launcher(QDir(QCoreApplication::applicationDirPath())
                                 .absoluteFilePath(QStringLiteral(QS_COMMAND_FROM_PROGRAM)));
    // Only an executable regular file counts as the launcher; anything else falls back to this
    // program's own path.
    if (launcher.isFile() && launcher.isExecutable())
        return QDir::cleanPath(launcher.absoluteFilePath());
    return QCoreApplication::applicationFilePath();
}

} // namespace App
