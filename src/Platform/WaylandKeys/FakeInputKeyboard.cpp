#include "Platform/WaylandKeys/FakeInputKeyboard.h"

#include "Platform/WaylandKeys/PasteKeystrokes.h"

#include "kwin-fake-input-client.h"

#include <wayland-client.h>

#include <QCoreApplication>

namespace Platform::WaylandKeys {
namespace {

// The version whose keyboard_key we use; later ones add requests we do not send.
constexpr std::uint32_t kVersion = 4;

} // namespace

bool FakeInputKeyboard::isOffered(const SeatConnection& seat) {
    const auto global = seat.global(org_kde_kwin_fake_input_interface.name);
    return global && global->version >= kVersion;
}

std::unique_ptr<FakeInputKeyboard> FakeInputKeyboard::create(std::unique_ptr<SeatConnection> seat) {
    if (!isOffered(*seat))
        return nullptr;
    const auto global = seat->global(org_kde_kwin_fake_input_interface.name);
    std::unique_ptr<FakeInputKeyboard> keyboard(new FakeInputKeyboard(std::move(seat)));
    keyboard->m_input = static_cast<org_kde_kwin_fake_input*>(
        keyboard->seat().bind(*global, &org_kde_kwin_fake_input_interface, kVersion));
    // KWin 5.27 takes the events of every client it offers the interface to; a KWin that asks the
    // user first would show the reason.
    org_kde_kwin_fake_input_authenticate(
        keyboard->m_input, "Quillstack",
        qPrintable(
            QCoreApplication::translate("Platform::WaylandKeys::FakeInputKeyboard",
                                        "Pastes the item you pick into the window you were working in")));
    if (!keyboard->seat().roundTrip())
        return nullptr;
    return keyboard;
}

FakeInputKeyboard::FakeInputKeyboard(std::unique_ptr<SeatConnection> seat)
    : WaylandKeyboard(std::move(seat)) {}

FakeInputKeyboard::~FakeInputKeyboard() {
    // Version 4 has no destructor request: KWin keeps the device until the connection ends.
    if (m_input)
        org_kde_kwin_fake_input_destroy(m_input);
}

bool FakeInputKeyboard::postPaste(PasteKey key) {
    if (!seat().readPending())
        return false;
    QByteArray keymap = seat().currentKeymap();
    if (keymap.isEmpty())
        keymap = defaultKeymap();
    const auto events = m_keystrokes.of(keymap, key);
    if (!events)
        return false;
    for (const KeyboardEvent& event : *events) {
        org_kde_kwin_fake_input_keyboard_key(m_input, event.evdevKey,
                                             event.pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                           : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    return seat().flush();
}

} // namespace Platform::WaylandKeys
