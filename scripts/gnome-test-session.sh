#!/usr/bin/env bash
# Runs a command inside a headless GNOME Shell session (GNOME's Wayland session, as a user logs in to
# it): scripts/with-wayland-session.sh gnome COMMAND [ARG...] comes here.
#
# The Shell runs in a mount namespace of its own: /run/systemd is hidden under a tmpfs (the Shell would
# otherwise ask logind over a system bus this machine may lack, and end), and a private system bus runs
# on a tmpfs over /run/dbus. Run by root (as in CI) the namespace is root's; run by anyone else it is a
# user namespace in which that user runs everything as themselves.
#
# The command runs on the session's own bus beside the Shell, with the session's runtime, config and
# data folders (so gsettings and dconf read what the Shell reads), WAYLAND_DISPLAY (an absolute socket
# path), DISPLAY and XAUTHORITY (the XWayland the Shell started), XDG_SESSION_TYPE=wayland,
# XDG_CURRENT_DESKTOP=GNOME and QS_WAYLAND_COMPOSITOR=gnome. The settings daemon's media-keys part
# (gsd-media-keys), which carries out GNOME's shortcuts, runs beside the Shell. The Shell has left
# the overview it starts in before the command runs.
#
# The test session's own Shell extension (tests/support/gnome/extension) lets tests list the windows
# and bring one to the front, as a user does with a click: GNOME gives a window that opens without the
# user's asking no focus, and lists its windows to no other program. The desktop entries of the tests'
# own windows (tests/support/gnome/share) are on XDG_DATA_DIRS. QS_GNOME_EXTENSIONS (colon-separated
# folders, each holding a metadata.json) names more Shell extensions installed for the session's user
# and enabled before the Shell starts, as they would be at a login after their installation.
# The Shell's log is QS_WAYLAND_COMPOSITOR_LOG.
# Everything started here is ended when the command returns; the command's exit status is returned.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

# First the namespace: root's own, or a user namespace whose root is the caller, which maps the caller
# back to their own user once the folders are mounted.
case "${QS_GNOME_NAMESPACE_STAGE:-}" in
  "")
    export QS_GNOME_NAMESPACE_STAGE=mount
    if [ "$(id -u)" -eq 0 ]; then
      exec unshare --mount --propagation private "$0" "$@"
    fi
    export QS_GNOME_CALLER_UID="$(id -u)" QS_GNOME_CALLER_GID="$(id -g)"
    exec unshare --user --map-root-user --mount --propagation private "$0" "$@"
    ;;
  mount)
    mount -t tmpfs -o mode=755 tmpfs /run/systemd
    mount -t tmpfs -o mode=755 tmpfs /run/dbus
    export QS_GNOME_NAMESPACE_STAGE=session
    if [ -n "${QS_GNOME_CALLER_UID:-}" ]; then
      exec unshare --user --map-user="$QS_GNOME_CALLER_UID" --map-group="$QS_GNOME_CALLER_GID" "$0" "$@"
    fi
    ;;
  session) ;;
  *)
    echo "gnome-test-session: unknown stage $QS_GNOME_NAMESPACE_STAGE" >&2
    exit 2
    ;;
esac
unset QS_GNOME_NAMESPACE_STAGE QS_GNOME_CALLER_UID QS_GNOME_CALLER_GID
here="$(cd "$(dirname "$0")" && pwd)"

runtime="$(mktemp -d "${TMPDIR:-/tmp}/quillstack-gnome.XXXXXX")"
chmod 700 "$runtime"
pids=()
cleanup() {
  # Each runs in a session of its own (setsid): its whole group is ended, the Shell last but one, the
  # buses last.
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid="${pids[i]}"
    kill -TERM -- "-$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$runtime"
}
trap cleanup EXIT

# Starts a program of the session in a session of its own, its output in a log of the runtime folder.
start() {
  local log="$1"
  shift
  setsid "$@" >>"$runtime/$log" 2>&1 &
  pids+=($!)
}

# Waits up to 90 s (a loaded machine) for a condition, while the program it waits for still runs.
wait_for() {
  local what="$1" log="$2"
  shift 2
  local pid="${pids[-1]}"
  for _ in $(seq 1 900); do
    "$@" && return 0
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "gnome-test-session: $what" >&2
  cat "$runtime/$log" >&2
  exit 1
}

mkdir -p "$runtime/home" "$runtime/config" "$runtime/data" "$runtime/cache"
export HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config"
export XDG_DATA_HOME="$runtime/data" XDG_CACHE_HOME="$runtime/cache"
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome
export LANG="${LANG:-C.UTF-8}"
# The desktop entries of the tests' own windows beside the system's.
export XDG_DATA_DIRS="$here/../tests/support/gnome/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS

# The private system bus: anyone may talk to anyone, no user to switch to.
cat >"$runtime/system-bus.conf" <<'EOF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
EOF
start system-bus.log dbus-daemon --nofork --config-file="$runtime/system-bus.conf"
wait_for "the system bus did not start" system-bus.log test -S /run/dbus/system_bus_socket

# The session bus, with the desktop's activatable services (dconf, the accessibility bus...).
bus_address="unix:path=$runtime/bus"
start session-bus.log dbus-daemon --session --nofork --address="$bus_address"
wait_for "the session bus did not start" session-bus.log test -S "$runtime/bus"
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

# What a user's first login would show instead of the desktop: the welcome tour.
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
# Extensions installed for the user and enabled, as at a login after their installation; the test
# session's own among them, through which tests list the windows and bring one to the front.
mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
uuids=()
IFS=: read -r -a extensions <<<"$here/../tests/support/gnome/extension:${QS_GNOME_EXTENSIONS:-}"
for extension in "${extensions[@]}"; do
  [ -n "$extension" ] || continue
  uuid="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["uuid"])' "$extension/metadata.json")"
  ln -s "$(readlink -f "$extension")" "$XDG_DATA_HOME/gnome-shell/extensions/$uuid"
  uuids+=("'$uuid'")
done
gsettings set org.gnome.shell enabled-extensions "[$(IFS=,; echo "${uuids[*]}")]"

start shell.log gnome-shell --headless --wayland --virtual-monitor 1280x800 \
  --wayland-display=wayland-quillstack
shell_started() {
  grep -q "GNOME Shell started" "$runtime/shell.log" && grep -q "Using public X11 display" "$runtime/shell.log"
}
wait_for "GNOME Shell did not start" shell.log shell_started

export WAYLAND_DISPLAY="$runtime/wayland-quillstack"
export DISPLAY="$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$runtime/shell.log" | head -n 1)"
XAUTHORITY="$(ls "$runtime"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)"
export XAUTHORITY
# XWayland starts when the Shell asks for it; wait until it answers.
xwayland_answers() {
  xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
}
wait_for "XWayland did not answer on $DISPLAY" shell.log xwayland_answers
dbus-update-activation-environment DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP

# The Shell starts in the overview, whose search field takes the keys: leave it.
gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
  --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
overview_left() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null |
    grep -q false
}
wait_for "the Shell did not leave the overview" shell.log overview_left

# GNOME's shortcuts, the custom ones among them, are carried out by the settings daemon.
start media-keys.log /usr/libexec/gsd-media-keys
media_keys_up() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.gnome.SettingsDaemon.MediaKeys 2>/dev/null | grep -q true
}
wait_for "gsd-media-keys did not start" media-keys.log media_keys_up

export QS_WAYLAND_COMPOSITOR=gnome
export QS_WAYLAND_COMPOSITOR_LOG="$runtime/shell.log"
# Qt programs of the command are X11 programs, as Quillstack is, unless a test asks for a Wayland
# window (QT_QPA_PLATFORM=wayland for that program).
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"

status=0
"$@" || status=$?
exit "$status"
