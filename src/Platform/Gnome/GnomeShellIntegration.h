#pragma once

#include "Platform/Gnome/ShellExtensionSetup.h"
#include "Platform/ShellIntegration.h"

namespace Platform::Gnome {

class ShellExtension;

// The extension as GNOME runs it (ShellExtension) and as the user has set it up
// (ShellExtensionSetup), told as one status.
class GnomeShellIntegration final : public ShellIntegration {
    Q_OBJECT
public:
    GnomeShellIntegration(ShellExtension& extension, ShellExtensionSetup setup, QObject* parent = nullptr);

    Status status() const override;
    bool enable() override;

private:
    ShellExtension& m_extension;
    ShellExtensionSetup m_setup;
    // Once the Shell's version is known, a copy of ours in the user's folder is brought up to date.
    bool m_refreshed = false;
};

} // namespace Platform::Gnome
