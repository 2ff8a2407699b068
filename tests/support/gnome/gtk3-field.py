#!/usr/bin/python3
# A GTK 3 window for tests of a GNOME session: one text field. Its application id names the desktop
# entry the test session installs (share/applications). Prints "text CONTENT" after every change of
# the field.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402

# A Wayland window's application id is the program's name.
GLib.set_prgname("dev.corvinel.QuillstackTestField")


def activate(application):
    window = Gtk.ApplicationWindow(application=application, title="Quillstack GTK 3 field")
    window.set_default_size(400, 120)
    field = Gtk.Entry()
    field.connect("changed", lambda entry: print("text " + entry.get_text(), flush=True))
    window.add(field)
    window.show_all()


application = Gtk.Application(application_id="dev.corvinel.QuillstackTestField",
                               flags=Gio.ApplicationFlags.NON_UNIQUE)
application.connect("activate", activate)
sys.exit(application.run([sys.argv[0]]))
