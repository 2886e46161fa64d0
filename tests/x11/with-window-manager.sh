#!/usr/bin/env bash
# with-window-manager.sh PROGRAM [ARGS...] [--ecran=WIDTHxHEIGHT] [--gestionnaire=NAME] [--echelle=FACTOR]
# Runs PROGRAM on an X server of its own (Xvfb, 1280x800 unless --ecran says
# otherwise; Qt at the scale --echelle gives, as on a high-density screen,
# QT_SCALE_FACTOR) under a real window manager (openbox unless --gestionnaire names
# metacity, xfwm4, fluxbox, icewm, or tardif: one that tells its frames only
# when a test asks, see gestionnaire/), as on a technician's desktop, then
# stops both. No option of its own is passed on. The display is chosen by the
# server (-displayfd), so runs never collide.
set -u
screen=1280x800
manager=openbox
scale=""
args=()
for a in "$@"; do
  case $a in
    --ecran=*) screen=${a#--ecran=} ;;
    --gestionnaire=*) manager=${a#--gestionnaire=} ;;
    --echelle=*) scale=${a#--echelle=} ;;
    *) args+=("$a") ;;
  esac
done
set -- "${args[@]}"
case $manager in
  openbox) start=(openbox --sm-disable) ;;
  metacity) start=(metacity --sm-disable --no-composite) ;;
  # xfwm4 reads its settings from xfconfd, reached on a session bus.
  xfwm4) start=(dbus-run-session -- xfwm4 --compositor=off) ;;
  fluxbox) start=(fluxbox) ;;
  icewm) start=(icewm) ;;
  # Built beside the test program (tests/x11/gestionnaire).
  tardif) start=("$(dirname "$1")/gestionnaire_tardif") ;;
  *) echo "with-window-manager: unknown window manager $manager" >&2; exit 2 ;;
esac
for tool in Xvfb "${start[0]}" xprop; do
  command -v "$tool" >/dev/null || { echo "with-window-manager: $tool missing (scripts/setup installs it)" >&2; exit 2; }
done
work=$(mktemp -d --tmpdir kalder-x11-XXXXXX)
xvfb=""
wm=""
# Asked to stop, then made to: some window managers (fluxbox) may not exit
# on TERM, and the test must not wait for them. The window manager runs in a
# process group of its own, which goes with it (the session bus of xfwm4).
stop() {
  local target=$1
  [ "$1" = "$wm" ] && target=-$1
  kill -- "$target" 2>/dev/null || return
  for _ in $(seq 40); do
    kill -0 -- "$target" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL -- "$target" 2>/dev/null
  wait "$1" 2>/dev/null
}
finish() {
  [ -n "$wm" ] && stop "$wm"
  [ -n "$xvfb" ] && stop "$xvfb"
  rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
  sleep 0.05
done
[ -s "$work/display" ] || { echo "with-window-manager: Xvfb gave no display" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$work/display")"

# A home of its own: the window manager starts from its defaults and writes
# its own files there.
HOME=$work XDG_CONFIG_HOME=$work/.config setsid "${start[@]}" >"$work/$manager.log" 2>&1 &
wm=$!
# The window manager is in charge once it names itself on the root window
# and says which part of the screen is left to the windows.
ready() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" &&
    xprop -root _NET_WORKAREA 2>/dev/null | grep -q "="
}
for _ in $(seq 200); do
  ready && break
  kill -0 "$wm" 2>/dev/null || { cat "$work/$manager.log" >&2; exit 2; }
  sleep 0.05
done
ready || { echo "with-window-manager: $manager did not start" >&2; cat "$work/$manager.log" >&2; exit 2; }

[ -n "$scale" ] && export QT_SCALE_FACTOR=$scale
QT_QPA_PLATFORM=xcb "$@"
