/*
 * Turns the extension's live state and its setup in GNOME's settings into one status, and re-emits
 * each extension state change as statusChanged. The first change that brings a known Shell of at
 * least 43 also refreshes the user's copy of the extension, once per object.
 */
#include "Platform/Gnome/GnomeShellIntegration.h"

#include "Platform/Gnome/ShellExtension.h"

namespace Platform::Gnome {
namespace {

// The oldest Shell the extension serves.
constexpr int kOldestShell = 43;

} // namespace

GnomeShellIntegration::GnomeShellIntegration(ShellExtension& extension, ShellExtensionSetup setup,
                                             QObject* parent)
    : ShellIntegration(parent), m_extension(extension), m_setup(std::move(setup)) {
    connect(&m_extension, &ShellExtension::stateChanged, this, [this] {
        // A version of 0 means the Shell has not answered yet, and a Shell such as 42 never
        // triggers the refresh.
        if (!m_refreshed && m_extension.shellMajorVersion() >= kOldestShell) {
            m_refreshed = true;
            m_setup.refreshUserCopy(m_extension.shellMajorVersion());
        }
        emit statusChanged();
    });
}

ShellIntegration::Status GnomeShellIntegration::status() const {
    if (m_extension.state() == ShellExtension::State::running)
        return Status::running;
    const int shell = m_extension.shellMajorVersion();
    // A version still unknown (0) does not count as too old; only a known version below 43, or no
    // settings schema, makes it unavailable.
    if ((shell != 0 && shell < kOldestShell) || !ShellExtensionSetup::hasShellSettings())
        return Status::unavailable;
    return ShellExtensionSetup::isEnabled() && !ShellExtensionSetup::installedFolder().isEmpty()
               ? Status::waitsForLogin
               : Status::notEnabled;
}

bool GnomeShellIntegration::enable() {
    // Before the Shell has answered, the form of the Shell most installed today.
    const int shell = m_extension.shellMajorVersion() != 0 ? m_extension.shellMajorVersion() : kOldestShell;
    const bool enabled = m_setup.enable(shell);
    emit statusChanged();
    return enabled;
}

} // namespace Platform::Gnome
