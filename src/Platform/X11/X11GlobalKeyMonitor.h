#pragma once

#include "Platform/GlobalKeyMonitor.h"
#include "Platform/X11/Xcb.h"

#include <QObject>

#include <map>
#include <memory>
#include <set>

class QSocketNotifier;

namespace Platform::X11 {

class KeyboardLayout;

// Key releases from XInput2 raw events on the root window: every key of the session is seen and
// nothing is grabbed. Ctrl and Shift are tracked from the raw events themselves, and a release
// reports those that were held when its key went down: a quick tap, or a tool's key press, often
// lets go of the modifier before the key.
class X11GlobalKeyMonitor : public QObject, public GlobalKeyMonitor {
    Q_OBJECT
public:
    explicit X11GlobalKeyMonitor(QObject* parent = nullptr);
    ~X11GlobalKeyMonitor() override;

    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return m_x != nullptr; }

private:
    // The keys bound to one modifier, and which of them are held.
    struct Modifier {
        std::set<xcb_keycode_t> keys;
        std::set<xcb_keycode_t> down;
        bool held() const { return !down.empty(); }
    };

    void takeEvents();
    void keyDown(xcb_keycode_t keycode);
    void keyUp(xcb_keycode_t keycode);

    // The modifiers held while a key went down.
    struct HeldModifiers {
        bool control = false;
        bool shift = false;
    };

    std::unique_ptr<XcbConnection> m_x;
    std::unique_ptr<KeyboardLayout> m_layout;
    QSocketNotifier* m_notifier = nullptr;
    Handler m_handler;
    uint8_t m_xinputOpcode = 0;
    xcb_keycode_t m_vKeycode = 0;
    xcb_keycode_t m_insertKeycode = 0;
    Modifier m_control;
    Modifier m_shift;
    // The keys down now, other than modifiers, each with what was held when it went down (or at any
    // of its repeated presses).
    std::map<xcb_keycode_t, HeldModifiers> m_down;
};

} // namespace Platform::X11
