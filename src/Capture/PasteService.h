#pragma once

#include <Platform/PasteKeys.h>
#include <Storage/ClipboardItem.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class ImageStore;
namespace Platform {
class Pasteboard;
class Scheduler;
class SyntheticKeyboard;
class UserDefaults;
class Workspace;
} // namespace Platform

// Puts history items back on the clipboard in the form that suits their kind, and makes the
// application in front paste them with a synthetic keystroke when automatic pasting is on: its own
// paste key (Ctrl+V; Ctrl+Shift+V in terminal emulators; Shift+Insert in the xterm family, which
// pastes PRIMARY, so the text goes on PRIMARY too for them). It never activates applications:
// callers bring the target to the front first.
//
// What it writes reads back as the same dedupe key, so the monitor's capture of our own write only
// moves the item to the top: files go back as their paths, images as the stored PNG bytes exactly,
// text kinds as their text (with the rich text beside it, as RTF or HTML as it came, unless plain
// text is asked for).
class PasteService {
public:
    static constexpr std::chrono::milliseconds kAutoPasteDelay{150};

    PasteService(Platform::Pasteboard& pasteboard, Platform::SyntheticKeyboard& keyboard,
                 Platform::Workspace& workspace, Platform::Scheduler& scheduler,
                 Platform::UserDefaults& defaults, ImageStore& images);

    // Replaces the clipboard's content with the item, and puts its text (a file item's paths) on
    // PRIMARY too when the application in front pastes PRIMARY. An image whose file is missing or
    // damaged is not written, and a write the system refuses fails: the clipboard keeps what it
    // held, the reason goes to the failure reporter, and the answer is false (nothing is to be
    // pasted then).
    bool copyToPasteboard(const ClipboardItem& item, bool plainTextOnly);
    // Replaces the clipboard's content with one plain string (and PRIMARY's, as above). False when
    // the clipboard was not taken (the failure reporter has told the user why).
    bool copyText(const QString& text);
    // When "autoPaste" is on, posts the paste key of the application in front 0.15 s from now
    // (after releasing the modifiers still held from the hot key), when the target has settled.
    // Call it right after writing the clipboard. Returns whether a paste was scheduled; a paste key
    // the keyboard could not type is told to the failure reporter.
    bool autoPasteIfEnabled();
    // Tells the failure reporter that a paste key was not typed, for a keyboard that finds out only
    // after it took the key.
    void tellPasteKeyNotTyped();
    // The paste key of the application in front; Ctrl+V when none is known.
    Platform::PasteKey pasteKeyInFront();

    // Where the user is told why an item could not be put on the clipboard.
    void setFailureReporter(std::function<void(const QString& message)> report) {
        m_report = std::move(report);
    }

    // Whether `bytes` are a whole PNG: its signature, every chunk complete with its checksum, and
    // the end chunk last. Checks without decoding the picture.
    static bool isIntactPng(const QByteArray& bytes);

private:
    // Passes `taken` through, telling the user when the clipboard refused a write.
    bool written(bool taken);
    // Puts the text of the last write on PRIMARY when the application in front pastes PRIMARY.
    void offerToPrimary();
    void postPasteKey();
    void keepPastedTextForThePaste(std::optional<QString> text);
    void letGoOfPastedText();

    Platform::Pasteboard& m_pasteboard;
    Platform::SyntheticKeyboard& m_keyboard;
    Platform::Workspace& m_workspace;
    Platform::Scheduler& m_scheduler;
    Platform::UserDefaults& m_defaults;
    ImageStore& m_images;
    std::function<void(const QString&)> m_report;
    // The text of what was last written to the clipboard, until the automatic paste that follows the
    // write; none for a picture (or an empty file list), which a terminal cannot paste.
    std::optional<QString> m_pastedText;
    // Automatic pastes scheduled and not yet posted.
    int m_pendingPastes = 0;
    // Delayed keystrokes are dropped once the service is gone.
    QObject m_lifetime;
};
