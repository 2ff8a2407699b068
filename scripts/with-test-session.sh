#!/usr/bin/env bash
# Runs a command inside a private desktop session for tests: an Xvfb server, a small window manager
# and a session D-Bus. Everything started here is ended when the command returns.
#   --screen WIDTHxHEIGHT  the screen's size in pixels (1920x1080 when not given)
#   --framed TITLE[,...]   the window manager draws title bars and keeps the windows of these titles
#                          at their own size (it otherwise fills the screen with every normal window)
# Run inside another such session, it starts a server of its own on the same bus: a test can run a
# program on a screen of another size.
set -euo pipefail

arguments=("$@")
screen=1920x1080
framed=""
while [ $# -ge 2 ]; do
  case "$1" in
    --screen) screen="$2" ;;
    --framed) framed="$2" ;;
    *) break ;;
  esac
  shift 2
done
if [ $# -eq 0 ]; then
  echo "usage: $0 [--screen WIDTHxHEIGHT] [--framed TITLE[,TITLE...]] COMMAND [ARG...]" >&2
  exit 2
fi

if [ -z "${QS_IN_DBUS_SESSION:-}" ]; then
  export QS_IN_DBUS_SESSION=1 QS_NEW_DBUS_SESSION=1
  exec dbus-run-session -- "$0" "${arguments[@]}"
fi

runtime="$(mktemp -d "${TMPDIR:-/tmp}/quillstack-test-session.XXXXXX")"
chmod 700 "$runtime"
cleanup() {
  if [ -n "${wm_pid:-}" ]; then
    touch "$runtime/ending"
    pkill -P "$wm_pid" 2>/dev/null || true
    kill "$wm_pid" 2>/dev/null || true
  fi
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT

# The server and the window manager run in sessions of their own: a signal a test sends to its
# process group (kill(0, ...)) reaches the tests, not them.
setsid Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
# Polled with a deadline a loaded machine still meets: 30 s.
for _ in $(seq 1 300); do
  [ -s "$runtime/display" ] && display="$(tr -dc '0-9' <"$runtime/display")"
  [ -n "$display" ] && break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "with-test-session: Xvfb did not start" >&2
  cat "$runtime/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
export XDG_RUNTIME_DIR="$runtime"
export XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
# Services the bus starts (the accessibility bus among them) keep their sockets in this session's
# runtime folder too, not in one under HOME that another session running at the same time shares.
# A session inside another leaves the outer one's bus as it is.
if [ -n "${QS_NEW_DBUS_SESSION:-}" ]; then
  dbus-update-activation-environment XDG_RUNTIME_DIR
  unset QS_NEW_DBUS_SESSION
fi

if [ -n "$framed" ]; then
  wm_options=(-use_titlebar yes -use_dialog_mode free -force_dialogs "$framed")
else
  wm_options=(-use_titlebar no)
fi
# Every test after a window manager that ended would find no window focused: one that ends is
# started again, and the session says so with the end of its log.
(
  while true; do
    wm_status=0
    setsid matchbox-window-manager "${wm_options[@]}" >>"$runtime/wm.log" 2>&1 || wm_status=$?
    [ -e "$runtime/ending" ] && exit 0
    echo "with-test-session: the window manager ended (status $wm_status) at $(date +%T); it is started again." >&2
    tail -n 20 "$runtime/wm.log" >&2
    sleep 0.2
  done
) &
wm_pid=$!
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

"$@"
