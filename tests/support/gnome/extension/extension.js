// The test session's view of the Shell's windows (scripts/gnome-test-session.sh loads it): the tests
// list the windows and bring one to the front, as a user does with a click or Alt+Tab. GNOME gives a
// window that opens without the user's request no focus, and offers no window list to other programs.
/* exported init */
const {Clutter, Gio, GLib, Meta, Shell} = imports.gi;
const Main = imports.ui.main;

const BUS_NAME = 'dev.corvinel.QuillstackTestSession';
const OBJECT_PATH = '/dev/corvinel/QuillstackTestSession';
const INTERFACE = `<node>
  <interface name="dev.corvinel.QuillstackTestSession">
    <method name="Windows">
      <arg type="aa{sv}" name="windows" direction="out"/>
    </method>
    <method name="Activate">
      <arg type="t" name="id" direction="in"/>
      <arg type="b" name="done" direction="out"/>
    </method>
    <method name="KeyFocus">
      <arg type="s" name="actor" direction="out"/>
    </method>
    <method name="ModifiersHeld">
      <arg type="b" name="held" direction="out"/>
    </method>
  </interface>
</node>`;

function windows() {
    return global.display.list_all_windows().filter(w => !w.is_override_redirect());
}

function describe(w) {
    const app = Shell.WindowTracker.get_default().get_window_app(w);
    return {
        id: new GLib.Variant('t', w.get_id()),
        title: new GLib.Variant('s', w.get_title() ?? ''),
        app: new GLib.Variant('s', app ? app.get_id() ?? '' : ''),
        wmClass: new GLib.Variant('s', w.get_wm_class() ?? ''),
        pid: new GLib.Variant('x', w.get_pid()),
        wayland: new GLib.Variant('b', w.get_client_type() === Meta.WindowClientType.WAYLAND),
        focused: new GLib.Variant('b', w.has_focus()),
    };
}

class TestSession {
    Windows() {
        return windows().map(describe);
    }

    Activate(id) {
        const w = windows().find(candidate => candidate.get_id() === id);
        if (!w)
            return false;
        Main.activateWindow(w);
        return true;
    }

    // What holds the keys in the Shell itself (a menu, the overview's search), for a test that
    // finds its keys going nowhere.
    KeyFocus() {
        const focus = global.stage.get_key_focus();
        return focus ? `${focus}` : '';
    }

    // Whether the Shell has the seat's keyboards hold a modifier (Shift, Ctrl, Alt, Super) now: a
    // key the test pressed on the user's keyboard counts from when the Shell has taken it in, not
    // from when the call that pressed it returned.
    ModifiersHeld() {
        const [, , mask] = global.get_pointer();
        const M = Clutter.ModifierType;
        return (mask & (M.SHIFT_MASK | M.CONTROL_MASK | M.MOD1_MASK | M.MOD4_MASK | M.SUPER_MASK)) !== 0;
    }
}

class Extension {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, new TestSession());
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._name);
        this._object.unexport();
        this._object = null;
    }
}

function init() {
    return new Extension();
}
