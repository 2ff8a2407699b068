#!/usr/bin/env bash
# Runs a command inside a headless Wayland session of a real compositor with XWayland:
#   with-wayland-session.sh sway|kwin|gnome COMMAND [ARG...]
# The command gets WAYLAND_DISPLAY (an absolute socket path) and DISPLAY (the compositor's XWayland),
# plus QS_WAYLAND_COMPOSITOR (sway or kwin), and under sway SWAYSOCK, as sway gives its programs. Under sway it keeps its own session D-Bus when it has
# one, and gets one otherwise, while sway has a bus of its own. Under KWin it is on KWin's session
# bus, as a program of a Plasma session is: KWin serves the desktop's shortcut service
# (org.kde.kglobalaccel) there. That bus admits the command's user and the compositor's; it has no
# activatable services.
#
# Both compositors refuse to run as root. Run by root (as in CI), the compositor runs as the system
# user the setup script creates (quillstack-compositor), and XWayland is told to admit root's
# programs. Run by anyone else, the compositor runs as that user.
#
# KWin offers its restricted interfaces (Plasma window management, fake input) only to a program whose
# installed desktop entry lists them and names its executable: the desktop entry that carries our
# program's grant is installed for COMMAND's executable (the program under test), and once more for
# each path in QS_KWIN_GRANTED_PROGRAMS (colon-separated: the real program a test starts, say). KWin
# identifies a client by its /proc/PID/exe, which a compositor run as another user than root may read
# only with CAP_SYS_PTRACE: run by root, KWin gets that capability. KWin reads its configuration
# (kxkbrc, say) from QS_WAYLAND_COMPOSITOR_CONFIG, which the command gets too, and the compositor's
# home is QS_WAYLAND_SESSION_HOME: KWin also reads the desktop entries of its .local/share, where a
# user's install into ~/.local puts them (readable to the compositor's user, who is not root).
#
# GNOME Shell (mutter) runs headless in a namespace of its own, with its settings daemon's shortcuts
# and its own session bus: scripts/gnome-test-session.sh says how.
# Everything started here is ended when the command returns; the command's exit status is returned.
set -euo pipefail

if [ $# -lt 2 ] || { [ "$1" != sway ] && [ "$1" != kwin ] && [ "$1" != gnome ]; }; then
  echo "usage: $0 sway|kwin|gnome COMMAND [ARG...]" >&2
  exit 2
fi
compositor="$1"
shift
if [ "$compositor" = gnome ]; then
  exec "$(dirname "$0")/gnome-test-session.sh" "$@"
fi

if [ "$compositor" = sway ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${QS_IN_WAYLAND_DBUS:-}" ]; then
  export QS_IN_WAYLAND_DBUS=1
  exec dbus-run-session -- "$0" "$compositor" "$@"
fi

compositor_user="$(id -un)"
as_user=()
bus_as_user=()
if [ "$(id -u)" -eq 0 ]; then
  compositor_user=quillstack-compositor
  if ! id "$compositor_user" >/dev/null 2>&1; then
    echo "with-wayland-session: user $compositor_user is missing: run scripts/setup.sh" >&2
    exit 1
  fi
  as_user=(runuser -u "$compositor_user" --)
  bus_as_user=(runuser -u "$compositor_user" --)
  if [ "$compositor" = kwin ]; then
    as_user=(setpriv --reuid="$compositor_user" --regid="$compositor_user" --init-groups
      --inh-caps=+sys_ptrace --ambient-caps=+sys_ptrace --)
  fi
  # XWayland's sockets live here; KWin insists on the sticky bit.
  mkdir -p /tmp/.X11-unix
  chmod 1777 /tmp/.X11-unix
fi

runtime="$(mktemp -d "${TMPDIR:-/tmp}/quillstack-wayland.XXXXXX")"
chmod 700 "$runtime"
if [ "$(id -u)" -eq 0 ]; then
  chown "$compositor_user" "$runtime"
fi

cleanup() {
  if [ -n "${compositor_pid:-}" ]; then
    # The compositor runs in a process group of its own (setsid): end the whole group.
    kill -TERM -- "-$compositor_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$compositor_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$compositor_pid" 2>/dev/null || true
    wait "$compositor_pid" 2>/dev/null || true
  fi
  if [ -n "${bus_pid:-}" ]; then
    kill -TERM -- "-$bus_pid" 2>/dev/null || true
    wait "$bus_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT

# Run inside the session once it is up: lets root's programs into XWayland and tells us the displays.
cat >"$runtime/ready.sh" <<'EOF'
#!/bin/sh
# XWayland may still be starting: retry until it answers.
i=0
until xhost +si:localuser:root >/dev/null 2>&1; do
  i=$((i + 1))
  [ "$i" -ge 900 ] && break
  sleep 0.1
done
echo "${SWAYSOCK:-}" >"$XDG_RUNTIME_DIR/sway-socket"
echo "$WAYLAND_DISPLAY" >"$XDG_RUNTIME_DIR/wayland-name.tmp"
echo "$DISPLAY" >"$XDG_RUNTIME_DIR/x-display.tmp"
mv "$XDG_RUNTIME_DIR/wayland-name.tmp" "$XDG_RUNTIME_DIR/wayland-name"
mv "$XDG_RUNTIME_DIR/x-display.tmp" "$XDG_RUNTIME_DIR/x-display"
EOF
chmod 755 "$runtime/ready.sh"

session_env=(env -i "PATH=/usr/local/bin:/usr/bin:/bin" "HOME=$runtime" "XDG_RUNTIME_DIR=$runtime" "XDG_CONFIG_HOME=$runtime/config"
  "XDG_CACHE_HOME=$runtime/cache" "LANG=C.UTF-8")
case "$compositor" in
  sway)
    cat >"$runtime/sway.config" <<EOF
xwayland force
output HEADLESS-1 resolution 1280x800
exec $runtime/ready.sh
EOF
    command=("${session_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
      dbus-run-session -- sway -c "$runtime/sway.config")
    ;;
  kwin)
    # The entries that carry our program's grant, each Exec naming a program under test.
    mkdir -p "$runtime/share/applications"
    granted=0
    IFS=: read -r -a programs <<<"$(command -v "$1" || true):${QS_KWIN_GRANTED_PROGRAMS:-}"
    for program in "${programs[@]}"; do
      [ -n "$program" ] || continue
      granted=$((granted + 1))
      sed "s|@QS_PROGRAM_EXECUTABLE@|$(readlink -f "$program")|" \
        "$(dirname "$0")/../resources/quillstack-program.desktop.in" \
        >"$runtime/share/applications/quillstack-program-$granted.desktop"
    done
    chmod -R a+rX "$runtime/share"
    session_env+=("XDG_DATA_DIRS=$runtime/share:/usr/local/share:/usr/share")
    # The session bus KWin and the command share.
    cat >"$runtime/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$runtime/session-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="$(id -un)"/>
    <allow user="$compositor_user"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
    setsid "${bus_as_user[@]}" dbus-daemon --nofork --config-file="$runtime/session-bus.conf" \
      >"$runtime/session-bus.log" 2>&1 &
    bus_pid=$!
    bus_address="unix:path=$runtime/session-bus"
    for _ in $(seq 1 100); do
      [ -S "$runtime/session-bus" ] && break
      sleep 0.05
    done
    if [ ! -S "$runtime/session-bus" ]; then
      echo "with-wayland-session: the session bus did not start" >&2
      cat "$runtime/session-bus.log" >&2
      exit 1
    fi
    # The packaged binary carries a file capability that a sandbox cannot grant: run a plain copy.
    cp /usr/bin/kwin_wayland "$runtime/kwin_wayland"
    chmod 755 "$runtime/kwin_wayland"
    command=("${session_env[@]}" KWIN_COMPOSE=Q "DBUS_SESSION_BUS_ADDRESS=$bus_address" "$runtime/kwin_wayland" --virtual
      --xwayland --socket wayland-quillstack --width 1280 --height 800 --no-lockscreen "$runtime/ready.sh")
    ;;
esac

setsid "${as_user[@]}" "${command[@]}" >"$runtime/compositor.log" 2>&1 &
compositor_pid=$!

for _ in $(seq 1 900); do
  [ -s "$runtime/x-display" ] && break
  if ! kill -0 "$compositor_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ ! -s "$runtime/x-display" ]; then
  echo "with-wayland-session: $compositor did not start" >&2
  cat "$runtime/compositor.log" >&2
  exit 1
fi

export WAYLAND_DISPLAY="$runtime/$(cat "$runtime/wayland-name")"
export DISPLAY="$(cat "$runtime/x-display")"
export XDG_SESSION_TYPE=wayland
# Qt would run the command's Qt programs on Wayland in a Wayland session; they are X11 programs, as
# Quillstack is, unless a test asks for a Wayland window (QT_QPA_PLATFORM=wayland for that program).
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
export QS_WAYLAND_COMPOSITOR="$compositor"
sway_socket="$(cat "$runtime/sway-socket")"
if [ -n "$sway_socket" ]; then
  export SWAYSOCK="$sway_socket"
fi
export QS_WAYLAND_COMPOSITOR_LOG="$runtime/compositor.log"
# Where the compositor reads its configuration (KWin's kxkbrc, for one).
export QS_WAYLAND_COMPOSITOR_CONFIG="$runtime/config"
export QS_WAYLAND_SESSION_HOME="$runtime"
if [ -n "${bus_address:-}" ]; then
  export DBUS_SESSION_BUS_ADDRESS="$bus_address"
fi

# XWayland takes a moment after the compositor announced it; wait until it answers.
for _ in $(seq 1 900); do
  xprop -root >/dev/null 2>&1 && break
  sleep 0.1
done

status=0
"$@" || status=$?
exit "$status"
