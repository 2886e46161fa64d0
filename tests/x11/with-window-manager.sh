#!/usr/bin/env bash
# with-window-manager.sh PROGRAM [ARGS...] [--ecran=WIDTHxHEIGHT]
# Runs PROGRAM on an X server of its own (Xvfb, 1280x800 unless --ecran says
# otherwise; that argument is not passed on) under a real window manager
# (openbox), as on a technician's desktop, then stops both. The display is
# chosen by the server (-displayfd), so runs never collide.
set -u
screen=1280x800
args=()
for a in "$@"; do
  case $a in
    --ecran=*) screen=${a#--ecran=} ;;
    *) args+=("$a") ;;
  esac
done
set -- "${args[@]}"
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with-window-manager: $tool missing (scripts/setup installs it)" >&2; exit 2; }
done
work=$(mktemp -d --tmpdir kalder-x11-XXXXXX)
xvfb=""
wm=""
finish() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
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

HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
# The window manager is in charge once it names itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm" 2>/dev/null || { cat "$work/openbox.log" >&2; exit 2; }
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { echo "with-window-manager: openbox did not start" >&2; exit 2; }

QT_QPA_PLATFORM=xcb "$@"
