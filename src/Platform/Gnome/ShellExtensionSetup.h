#pragma once

#include <QString>
#include <QStringList>

namespace Platform::Gnome {

// Installing Quillstack's GNOME Shell extension for the user and enabling it in GNOME's settings
// (org.gnome.shell), as GNOME's own Extensions tool does. GNOME loads an extension at login: one
// enabled now runs from the next login, unless the Shell already knew it (installed before this login).
class ShellExtensionSetup {
public:
    static constexpr const char* kUuid = "quillstack@corvinel.dev";

    // `ownCopies` holds the program's copies of the extension, one folder per form ("imports" for
    // GNOME 43 and 44, "module" for 45 and later), each holding a folder named after the uuid.
    explicit ShellExtensionSetup(QString ownCopies) : m_ownCopies(std::move(ownCopies)) {}

    // Whether GNOME's settings have a place for extensions (the org.gnome.shell schema is installed).
    static bool hasShellSettings();
    // The folder GNOME loads the extension from: the user's extensions folder first, then the
    // system's ($XDG_DATA_HOME, then $XDG_DATA_DIRS, each under gnome-shell/extensions); empty when
    // there is none.
    static QString installedFolder();
    // Listed in enabled-extensions, and user extensions not switched off altogether.
    static bool isEnabled();

    // The form of the extension a Shell of this major version loads.
    static QString formFor(int shellMajor) {
        return shellMajor >= 45 ? QStringLiteral("module") : QStringLiteral("imports");
    }

    // Puts the program's copy in the user's extensions folder when GNOME would load no copy or an
    // older copy of ours from there (a copy the system installed is left to its package), then
    // enables it. False when a file could not be written or the settings not changed.
    bool enable(int shellMajor) const;
    // Brings a copy of ours in the user's folder up to this program's (after an update), so GNOME
    // loads the right one at the next login; nothing else is touched. False when that failed.
    bool refreshUserCopy(int shellMajor) const;

private:
    // The program's copy of the form for this Shell.
    QString ownCopy(int shellMajor) const;
    // Whether the copy at `folder` holds the same files as ours.
    bool isCurrent(const QString& folder, int shellMajor) const;
    bool installForUser(int shellMajor) const;

    QString m_ownCopies;
};

} // namespace Platform::Gnome
