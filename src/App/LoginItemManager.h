#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace App {

// Starting Quillstack at login, through the XDG autostart file
// $XDG_CONFIG_HOME/autostart/quillstack.desktop. The registration is the file itself, so what
// isEnabled() says is what the session will do.
class LoginItemManager {
public:
    // `autostartFile` and `program` default to the user's autostart file and the quillstack command.
    explicit LoginItemManager(QString autostartFile = {}, QString program = {});

    static QString defaultAutostartFile();

    // Writes or removes the autostart file. On failure writes "LoginItemManager: " and the reason to
    // standard error and returns false.
    bool set(bool enabled);
    // Whether the session will start the program at login: the file is there and not hidden.
    bool isEnabled() const;
    // An entry that is on but starts another copy of the program (one in the build tree, or in a
    // prefix installed into before) is rewritten to start this one, so that the copy the user runs
    // is the one that starts at login. False, as set() is, when it could not be rewritten.
    bool startThisProgram();

    const QString& autostartFile() const { return m_file; }

private:
    static bool isOn(const QList<QByteArray>& lines);
    // The file's lines, trimmed; none when it cannot be read.
    std::optional<QList<QByteArray>> entryLines() const;
    // The program, as the Exec key names it.
    QString execValue() const;

    QString m_file;
    QString m_program;
};

} // namespace App
