/*
 * Keeps the XDG autostart entry that starts the program at login. set writes the whole entry
 * through a QSaveFile and Platform::commitWhole, or removes the file. isEnabled and
 * startThisProgram read the file back as trimmed lines and match whole lines exactly, so only
 * key=value lines without spaces around the sign are recognised. execValue gives the quoted
 * program, which serves both for writing the Exec line and for matching it.
 */
#include "LoginItemManager.h"

#include "ResourceDirectory.h"

#include <Platform/SaveFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace App {

namespace {

void logFailure(const QString& reason) {
    std::fprintf(stderr, "LoginItemManager: %s\n", qUtf8Printable(reason));
}

// The program as one argument of an Exec line: quoted, with the characters the desktop entry format
// reserves escaped inside the quotes, and "%" doubled so it is no field code.
QString execArgument(const QString& program) {
    // For example, /opt/a$b becomes /opt/a\$b in the loop, then /opt/a\\$b once backslashes are
    // doubled, and is returned as "/opt/a\\$b"; 50% becomes 50%%.
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    // The file format escapes backslashes once more in string values.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

} // namespace

// An empty program stays empty here and is resolved through commandPath() each time execValue
// runs.
LoginItemManager::LoginItemManager(QString autostartFile, QString program)
    : m_file(autostartFile.isEmpty() ? defaultAutostartFile() : std::move(autostartFile)),
      m_program(std::move(program)) {}

QString LoginItemManager::defaultAutostartFile() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/quillstack.desktop"));
}

bool LoginItemManager::set(bool enabled) {
    if (!enabled) {
        // Removing a file that is not there counts as success.
        if (QFileInfo::exists(m_file) && !QFile::remove(m_file)) {
            logFailure(QStringLiteral("cannot remove %1").arg(m_file));
            return false;
        }
        return true;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_file).absolutePath())) {
        logFailure(QStringLiteral("cannot create the folder of %1").arg(m_file));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry in place.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly)) {
        logFailure(file.errorString());
        return false;
    }
    // Every key is written anew, so a Hidden=true or X-GNOME-Autostart-enabled=false the desktop
    // had set is dropped, and the entry is on again.
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Quillstack\n"
                                            "Icon=quillstack\n"
                                            "Exec=%1\n"
                                            "NoDisplay=true\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(execValue())
                                 .toUtf8();
    if (const std::optional<QString> failure = Platform::commitWhole(file, entry)) {
        logFailure(*failure);
        return false;
    }
    return true;
}

bool LoginItemManager::isEnabled() const {
    const std::optional<QList<QByteArray>> lines = entryLines();
    return lines && isOn(*lines);
}

bool LoginItemManager::startThisProgram() {
    const std::optional<QList<QByteArray>> lines = entryLines();
    // Nothing is done, and the answer is true, when there is no readable file, the entry is off,
    // or its Exec line already names this program.
    if (!lines || !isOn(*lines) || lines->contains("Exec=" + execValue().toUtf8()))
        return true;
    return set(true);
}

bool LoginItemManager::isOn(const QList<QByteArray>& lines) {
    // A file the user switched off in the desktop's own settings stays in place, marked hidden.
    return !lines.contains("Hidden=true") && !lines.contains("X-GNOME-Autostart-enabled=false");
}

std::optional<QList<QByteArray>> LoginItemManager::entryLines() const {
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

QString LoginItemManager::execValue() const {
    return execArgument(m_program.isEmpty() ? commandPath() : m_program);
}

} // namespace App
