#pragma once

#include <QObject>

namespace Platform {

// Quillstack's extension for GNOME Shell, in a GNOME session: what it brings (the application in
// front, for a copy's source, and pastes into Wayland applications) and how far the user has come in
// enabling it, for the onboarding and the settings to tell and offer.
class ShellIntegration : public QObject {
    Q_OBJECT
public:
    enum class Status {
        // The extension runs: Wayland copies have their source, and pastes reach Wayland apps.
        running,
        // Enabled, and GNOME will load it at the next login (it loads extensions only then). Also
        // while it is away for a while: the screen locked, the Shell restarting.
        waitsForLogin,
        // Not enabled: never asked for, declined, or turned off in GNOME's Extensions.
        notEnabled,
        // This GNOME cannot run it: a Shell older than 43, or one whose settings have no place for
        // extensions.
        unavailable,
    };

    using QObject::QObject;

    virtual Status status() const = 0;
    // Installs the extension for the user where GNOME finds no copy of this version, and enables
    // it. False when its files could not be written or GNOME's settings not changed.
    virtual bool enable() = 0;

signals:
    void statusChanged();
};

} // namespace Platform
