// Quillstack's part inside GNOME Shell: what only the Shell knows or may do, offered to the
// Quillstack program alone over the session bus. The program reads which window is in front (its
// application, for the source of a copy and the paste key), and has its paste keys typed on a
// keyboard of the Shell's own, which reaches Wayland windows without GNOME's screen-sharing
// indicator.
//
// This file is the extension of GNOME 43 and 44 as it is. For GNOME 45 and later the build makes an
// ES module of it: the lines between the markers below are replaced (cmake/GnomeShellExtension.cmake).
'use strict';

// imports-begin
const {Clutter, Gio, GLib, Meta, Shell} = imports.gi;
// imports-end

// Raised whenever the interface below changes; the program refuses another.
const INTERFACE_VERSION = 1;

const BUS_NAME = 'dev.corvinel.quillstack.Shell';
const OBJECT_PATH = '/dev/corvinel/quillstack/Shell';
const INTERFACE_NAME = 'dev.corvinel.quillstack.Shell';
// The program, the one caller answered.
const PROGRAM_BUS_NAME = 'dev.corvinel.quillstack';

// A paste key: a few keys, none left pressed. More are not a paste.
const MOST_KEY_EVENTS = 8;
const MOST_KEYS_PRESSED = 3;
// How long a paste waits for the user to let go of the modifiers they hold (from the shortcut that
// led to it), in microseconds. A key of another keyboard can neither be released nor pressed again
// on ours (the Shell counts each key's presses over all the seat's keyboards), and held, it would
// join the paste key.
const LONGEST_MODIFIER_WAIT = 3000000;
const MODIFIER_POLL_MS = 10;

const INTERFACE = `<node>
  <interface name="${INTERFACE_NAME}">
    <property name="Version" type="u" access="read"/>
    <method name="FocusedWindow">
      <arg type="a{sv}" name="window" direction="out"/>
    </method>
    <method name="TypeKeys">
      <arg type="a(ub)" name="keys" direction="in"/>
    </method>
    <signal name="FocusChanged">
      <arg type="a{sv}" name="window"/>
    </signal>
  </interface>
</node>`;

// The window with the keyboard focus: its id, its application's desktop-file id (without
// ".desktop"; empty when the Shell ties it to none) and name, its own application id (WM_CLASS for
// an X11 window), its process, and whether it is a Wayland window. Empty when none has the focus.
function describeFocusedWindow() {
    const window = global.display.focus_window;
    if (!window)
        return {};
    const app = Shell.WindowTracker.get_default().get_window_app(window);
    const appId = app?.get_id() ?? '';
    const hasDesktopFile = appId.endsWith('.desktop');
    return {
        id: new GLib.Variant('t', window.get_id()),
        desktopId: new GLib.Variant('s', hasDesktopFile ? appId.slice(0, -'.desktop'.length) : ''),
        name: new GLib.Variant('s', hasDesktopFile ? app.get_name() ?? '' : ''),
        windowClass: new GLib.Variant('s', window.get_wm_class() ?? ''),
        pid: new GLib.Variant('x', window.get_pid()),
        wayland: new GLib.Variant('b', window.get_client_type() === Meta.WindowClientType.WAYLAND),
    };
}

// The modifiers a key held down gives (Shift, Ctrl, Alt, Super, AltGr...), not the locks (Caps Lock,
// Num Lock).
const HELD_MODIFIERS = Clutter.ModifierType.SHIFT_MASK | Clutter.ModifierType.CONTROL_MASK |
    Clutter.ModifierType.MOD1_MASK | Clutter.ModifierType.MOD3_MASK | Clutter.ModifierType.MOD4_MASK |
    Clutter.ModifierType.MOD5_MASK | Clutter.ModifierType.SUPER_MASK | Clutter.ModifierType.HYPER_MASK |
    Clutter.ModifierType.META_MASK;

function modifiersHeld() {
    const [, , modifiers] = global.get_pointer();
    return (modifiers & HELD_MODIFIERS) !== 0;
}

// Whether `keys` ([evdev code, pressed] pairs) may be typed: a few keys, each pressed one released
// again by the end.
function isPasteSized(keys) {
    if (keys.length > MOST_KEY_EVENTS)
        return false;
    const down = new Set();
    let presses = 0;
    for (const [key, pressed] of keys) {
        if (pressed) {
            presses++;
            down.add(key);
        } else {
            down.delete(key);
        }
    }
    return presses <= MOST_KEYS_PRESSED && down.size === 0;
}

class QuillstackService {
    constructor() {
        this._program = null;
        this._keyboard = null;
        this._waits = new Set();
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._programWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, PROGRAM_BUS_NAME,
            Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => {
                this._program = owner;
                this._tellFocus();
            },
            () => {
                this._program = null;
            });
        this._focusSignals = [
            [global.display, global.display.connect('notify::focus-window', () => this._tellFocus())],
            // The Shell may tie a window to its application only after the window took the focus.
            [Shell.WindowTracker.get_default(),
                Shell.WindowTracker.get_default().connect('notify::focus-app', () => this._tellFocus())],
        ];
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    destroy() {
        for (const wait of this._waits)
            GLib.source_remove(wait);
        this._waits.clear();
        Gio.bus_unown_name(this._name);
        for (const [object, id] of this._focusSignals)
            object.disconnect(id);
        Gio.bus_unwatch_name(this._programWatch);
        this._object.unexport();
        if (this._keyboard)
            this._keyboard.run_dispose();
        this._keyboard = null;
    }

    get Version() {
        return INTERFACE_VERSION;
    }

    FocusedWindowAsync(parameters, invocation) {
        if (!this._fromProgram(invocation))
            return;
        invocation.return_value(new GLib.Variant('(a{sv})', [describeFocusedWindow()]));
    }

    TypeKeysAsync([keys], invocation) {
        if (!this._fromProgram(invocation))
            return;
        if (!isPasteSized(keys)) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs',
                'Only a paste key is typed: a few keys, each released again');
            return;
        }
        this._whenModifiersReleased(() => {
            this._type(keys);
            invocation.return_value(null);
        }, () => {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed',
                'The user held a modifier key all along');
        });
    }

    _whenModifiersReleased(then, otherwise) {
        if (!modifiersHeld()) {
            then();
            return;
        }
        const deadline = GLib.get_monotonic_time() + LONGEST_MODIFIER_WAIT;
        const wait = GLib.timeout_add(GLib.PRIORITY_DEFAULT, MODIFIER_POLL_MS, () => {
            const held = modifiersHeld();
            if (held && GLib.get_monotonic_time() < deadline)
                return GLib.SOURCE_CONTINUE;
            this._waits.delete(wait);
            if (held)
                otherwise();
            else
                then();
            return GLib.SOURCE_REMOVE;
        });
        this._waits.add(wait);
    }

    _type(keys) {
        // One keyboard for every paste.
        if (!this._keyboard) {
            this._keyboard = Clutter.get_default_backend().get_default_seat()
                .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        }
        let time = GLib.get_monotonic_time();
        for (const [key, pressed] of keys) {
            this._keyboard.notify_key(time++, key,
                pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
        }
    }

    // Only the program is told what is in front or may type; any other caller is refused.
    _fromProgram(invocation) {
        if (this._program !== null && invocation.get_sender() === this._program)
            return true;
        invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
            `Only ${PROGRAM_BUS_NAME} may call this`);
        return false;
    }

    // Sent to the program alone.
    _tellFocus() {
        if (this._program === null)
            return;
        Gio.DBus.session.emit_signal(this._program, OBJECT_PATH, INTERFACE_NAME, 'FocusChanged',
            new GLib.Variant('(a{sv})', [describeFocusedWindow()]));
    }
}

class QuillstackExtension {
    enable() {
        this._service = new QuillstackService();
    }

    disable() {
        this._service.destroy();
        this._service = null;
    }
}

// entry-begin
/* exported init */
function init() {
    return new QuillstackExtension();
}
// entry-end
