#!/usr/bin/env bash
# with-window-manager.sh PROGRAM [ARGS...] [--ecran=WIDTHxHEIGHT] [--moniteurs=WxH,WxH...] [--gestionnaire=NAME]
#                        [--plateforme=NAME] [--echelle=FACTOR] [--sombre]
# Runs PROGRAM on an X server of its own (Xvfb, 1280x800 unless --ecran says
# otherwise; with --moniteurs, monitors of those sizes side by side from the
# left, each a RandR monitor of the one screen, as a desk with two monitors
# has them; Qt at the scale --echelle gives, as on a high-density screen,
# QT_SCALE_FACTOR) under a real window manager (openbox unless --gestionnaire
# names metacity, xfwm4, fluxbox, icewm, or tardif: one that tells its frames
# only when a test asks, see gestionnaire/), as on a technician's desktop, then
# stops both. Qt's platform is xcb there. The display is chosen by the
# server (-displayfd), so runs never collide.
# --gestionnaire=mutter: a Wayland session of its own instead, as GNOME
# starts one: mutter on a virtual monitor of that size, with its Xwayland,
# on a session bus and in an XDG_RUNTIME_DIR of their own; PROGRAM gets
# WAYLAND_DISPLAY, DISPLAY (the Xwayland), XAUTHORITY and
# XDG_SESSION_TYPE=wayland, and Qt's platform is left to its choice
# (QT_QPA_PLATFORM set empty: a user who chose none). Where mutter cannot
# run here, PROGRAM runs without it, KALDER_SANS_WAYLAND saying why.
# --plateforme: the platform the user chose for Qt (QT_QPA_PLATFORM).
# --sombre: a dark desktop as GNOME's, Qt's GTK platform theme with
# Adwaita's dark variant (QT_QPA_PLATFORMTHEME=gtk3, GTK_THEME): GTK runs
# under the program.
# No option is passed on.
set -u
screen=1280x800
manager=openbox
platform=""
scale=""
monitors=""
dark=""
args=()
for a in "$@"; do
  case $a in
    --ecran=*) screen=${a#--ecran=} ;;
    --gestionnaire=*) manager=${a#--gestionnaire=} ;;
    --plateforme=*) platform=${a#--plateforme=} ;;
    --echelle=*) scale=${a#--echelle=} ;;
    --moniteurs=*) monitors=${a#--moniteurs=} ;;
    --sombre) dark=1 ;;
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
  mutter) start=(dbus-run-session -- mutter --headless --wayland --virtual-monitor "$screen"
                 --wayland-display=wayland-kalder) ;;
  *) echo "with-window-manager: unknown window manager $manager" >&2; exit 2 ;;
esac
# Without a Wayland session: PROGRAM runs all the same, and says why its
# tests of one are skipped.
without_session() {
  local reason=$1
  shift
  echo "with-window-manager: $reason" >&2
  KALDER_SANS_WAYLAND=$reason QT_QPA_PLATFORM=offscreen exec "$@"
}
tools=(Xvfb "${start[0]}" xprop)
[ -n "$monitors" ] && tools+=(xrandr)
[ "$manager" = mutter ] && tools=(dbus-run-session mutter Xwayland xprop)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null && continue
  [ "$manager" = mutter ] && without_session "$tool missing (scripts/setup installs it)" "$@"
  echo "with-window-manager: $tool missing (scripts/setup installs it)" >&2; exit 2
done
work=$(mktemp -d --tmpdir kalder-x11-XXXXXX)
xvfb=""
wm=""
# Asked to stop, then made to: some window managers (fluxbox) may not exit
# on TERM, and the test must not wait for them. The window manager runs in a
# process group of its own, which goes with it (the session bus of xfwm4).
stop() {
  local target=$1 first=""
  [ "$1" = "$wm" ] && target=-$1
  # Mutter removes its X displays' lock files only when it quits before its
  # Xwayland: asked alone, it takes its session with it.
  [ "$1" = "$wm" ] && [ "$manager" = mutter ] &&
    first=$(ps --ppid "$wm" -o pid=,comm= | awk '$2 == "mutter" { print $1 }')
  kill -- "${first:-$target}" 2>/dev/null || return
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

# The screen that holds the monitors side by side.
if [ -n "$monitors" ]; then
  width=0 height=0
  for m in ${monitors//,/ }; do
    width=$((width + ${m%x*}))
    height=$((height > ${m#*x} ? height : ${m#*x}))
  done
  screen=${width}x$height
fi
if [ "$manager" != mutter ]; then
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "with-window-manager: Xvfb gave no display" >&2; exit 2; }
  export DISPLAY=":$(head -n1 "$work/display")"
  # One RandR monitor each, the first holding the server's only output (else
  # that output would count as one more, the whole screen); Qt and the
  # window manager (through Xinerama) see them as monitors. The server keeps
  # them: it never resets (-noreset).
  x=0 output=screen
  for m in ${monitors//,/ }; do
    w=${m%x*} h=${m#*x}
    # At 96 dots per inch.
    xrandr --setmonitor "kalder$x" "$w/$((w * 254 / 960))x$h/$((h * 254 / 960))+$x+0" $output >/dev/null ||
      { echo "with-window-manager: no RandR monitor $m at $x,0" >&2; exit 2; }
    x=$((x + w)) output=none
  done
else
  # Mutter's Xwayland puts its sockets in /tmp/.X11-unix only when that
  # folder is as the system makes it at boot (everyone's, sticky); a fresh
  # machine may have none yet, and mutter would make it otherwise.
  [ "$(id -u)" -eq 0 ] && mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
  export XDG_RUNTIME_DIR=$work/run
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

# A home of its own: the window manager starts from its defaults and writes
# its own files there.
HOME=$work XDG_CONFIG_HOME=$work/.config setsid "${start[@]}" >"$work/$manager.log" 2>&1 &
wm=$!
if [ "$manager" = mutter ]; then
  # Its log names the Xwayland's display once it has one; that server's
  # key is in the runtime folder.
  xwayland() {
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$work/mutter.log")
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n1)
    [ -n "$DISPLAY" ] && [ -n "$XAUTHORITY" ]
  }
  for _ in $(seq 200); do
    xwayland && break
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  if ! xwayland; then
    # As root (CI) it must run; elsewhere it may not be allowed to.
    [ "$(id -u)" -eq 0 ] && { echo "with-window-manager: mutter gave no Xwayland" >&2; cat "$work/mutter.log" >&2; exit 2; }
    reason="mutter cannot run here without root: $(grep -m1 -iE "error|fail" "$work/mutter.log" || tail -n1 "$work/mutter.log")"
    finish
    trap - EXIT
    without_session "$reason" "$@"
  fi
  # The Wayland socket by its path: a program may have a runtime folder of
  # its own (the tests' main gives each test one).
  export DISPLAY XAUTHORITY WAYLAND_DISPLAY=$XDG_RUNTIME_DIR/wayland-kalder XDG_SESSION_TYPE=wayland
fi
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
[ -n "$dark" ] && export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
# A Wayland session leaves the choice to the program unless one is given.
[ "$manager" = mutter ] || platform=${platform:-xcb}
QT_QPA_PLATFORM=$platform "$@"
