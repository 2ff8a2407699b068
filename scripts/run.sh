#!/usr/bin/env bash
# Installs everything, builds, installs Quillstack for the user who runs it (into ~/.local: the
# quillstack command in ~/.local/bin, the desktop entries in ~/.local/share/applications, where the
# desktop finds them) and starts the installed copy in the current desktop session. Arguments go to
# the quillstack command.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  echo "Quillstack needs an X11 desktop session (DISPLAY is not set). Run this from a terminal inside your desktop session." >&2
  exit 1
fi
if [ -z "${HOME:-}" ] || [ ! -d "$HOME" ]; then
  echo "run: HOME does not name a folder, so there is no ~/.local to install Quillstack into." >&2
  exit 1
fi
"$root/scripts/setup.sh"
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo

prefix="$HOME/.local"
echo "run: installing Quillstack into $prefix"
install_log="$(mktemp)"
if ! cmake --install "$root/build" --prefix "$prefix" >"$install_log" 2>&1; then
  cat "$install_log" >&2
  rm -f "$install_log"
  exit 1
fi
rm -f "$install_log"
command="$prefix/bin/quillstack"

# The desktop reads the user's desktop entries from XDG_DATA_HOME, ~/.local/share unless set.
data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
if [ "$(realpath -m "$data_home")" != "$(realpath -m "$prefix/share")" ]; then
  echo "run: XDG_DATA_HOME is $data_home, so the desktop does not read the entries installed in" \
    "$prefix/share/applications: the menu entry, quillstack: links and KDE's grants need them there." >&2
fi
case ":${PATH:-}:" in
  *":$prefix/bin:"* | *":$prefix/bin/:"*) ;;
  *)
    echo "run: $prefix/bin is not on PATH, so typing quillstack does not find the command: run" \
      "$command, or add $prefix/bin to PATH (the ~/.profile Debian gives new users adds it at login" \
      "when the folder exists). The desktop's menu, links and autostart find it without PATH."
    ;;
esac

# A Quillstack still running from another file (the build tree, or the copy the install just
# replaced) would take this start's request and keep running as it is: it is ended first.
running_program() {
  local pid
  pid="$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:dev.corvinel.quillstack 2>/dev/null |
    awk '{ print $2 }')" || true
  [ -n "$pid" ] && readlink "/proc/$pid/exe" 2>/dev/null || true
}
running="$(running_program)"
if [ "$running" = "$(readlink -f "$prefix/libexec/quillstack")" ]; then
  echo "run: the installed Quillstack already runs"
elif [ -n "$running" ]; then
  echo "run: ending the Quillstack that runs from $running, to start the installed one"
  "$command" --quit || true
  for _ in $(seq 1 100); do
    [ -z "$(running_program)" ] && break
    sleep 0.1
  done
  if [ -n "$(running_program)" ]; then
    echo "run: the running Quillstack did not end; quit it from its menu and run $command" >&2
    exit 1
  fi
fi
exec "$command" "$@"
