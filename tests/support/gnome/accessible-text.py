#!/usr/bin/python3
# Prints the text of the first editable text field of the program with the given process id, as the
# accessibility bus shows it; exits 1 when that program shows none.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def editable_text(node, depth=0):
    if depth > 60:
        return None
    try:
        if node.get_state_set().contains(Atspi.StateType.EDITABLE):
            if "Text" in node.get_interfaces():
                return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
        for index in range(node.get_child_count()):
            found = editable_text(node.get_child_at_index(index), depth + 1)
            if found is not None:
                return found
    except GLib.Error:
        pass
    return None


desktop = Atspi.get_desktop(0)
for index in range(desktop.get_child_count()):
    program = desktop.get_child_at_index(index)
    if program is None or program.get_process_id() != int(sys.argv[1]):
        continue
    found = editable_text(program)
    if found is not None:
        sys.stdout.write(found)
        sys.exit(0)
sys.exit(1)
