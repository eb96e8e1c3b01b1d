#!/usr/bin/env bash
# What the windows show on the screen, read from the X server's pixels
# while the window's own thread is busy, as a user would see it.
#
#   window_screen_test.sh hang-qt LINUX_BUILD
#   window_screen_test.sh hang-win32 LINUX_BUILD MINGW_BUILD
#     A limit test on a real Samba share whose client is stopped while the
#     first file is being written: 0.1 s into the hang the log view must
#     show, as its newest line at the view's bottom, the line that announced
#     the block whose write hangs. In the Windows window the path field,
#     which had the focus until the button was clicked, must still show the
#     folder. The run then ends normally once the client goes on.
#     During the hang the user clicks "Start test", types Alt+S and asks
#     the window to close (the title bar's close button and, in the Windows
#     window, Alt+F4): the window takes none of it, and none of it may
#     take effect after the run either: the log holds the one run, and the
#     window stays open until it is closed once the run is over.
#   window_screen_test.sh resize-win32 MINGW_BUILD
#     The Windows window made narrower: its wrapped explanation label must
#     look as it does after the whole window is painted afresh.
#
# The Qt window gets an Xvfb of its own; the Windows window runs in the
# Wine session of scripts/test-windows (DISPLAY, WINEPREFIX). Needs root
# for the share, like the share tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
# shellcheck source=../../../tools/share_session.sh
source "$root/tools/share_session.sh"
# shellcheck source=../../../scripts/wine-session.sh
source "$root/scripts/wine-session.sh"

check="$1"
shift
work="$(mktemp -d /tmp/zel-screen.XXXXXX)"
frozen=""
driver_pid=""
cleanup() {
  set +e
  # Whatever happened, the share's client goes on, so that the window's
  # write returns and the mount can be taken down.
  [[ -n "$frozen" ]] && kill -CONT "$frozen"
  if [[ -n "$driver_pid" ]]; then
    exec 5>&-
    for _ in $(seq 300); do
      kill -0 "$driver_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$driver_pid" 2>/dev/null
  fi
  [[ -n "$wine_session_xvfb_pid" ]] && kill "$wine_session_xvfb_pid"
  stop_share
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The driver's output on descriptor 4 and its input on 5, and no other
# copy of its input open here, so that closing 5 ends it.
take_driver() {
  driver_pid="$driver_PID"
  exec 4<&"${driver[0]}" 5>&"${driver[1]}"
  eval "exec ${driver[0]}<&- ${driver[1]}>&-"
}

# The Windows driver under Wine, its lines without the carriage returns
# of Windows' text mode.
wine_driver() {  # mode mingw_build [folder]
  local mode="$1" build="$2"
  shift 2
  wine "$build/tests/win32/window_screen_driver.exe" "$mode" \
    "$build/gui/win32/ZELNetworkTest.exe" "$@" 2>"$work/driver.err" |
    sed -u 's/\r$//'
}

# Reads "NAME X Y W H" from the driver into place_NAME="WxH+X+Y", less
# MARGIN pixels on the right, and middle_NAME="X Y", its middle.
read_place() {  # name [margin]
  local name x y w h
  read -r -t 120 name x y w h <&4 || fail "the driver said nothing"
  [[ "$name" == "$1" ]] || fail "the driver said '$name $x $y $w $h'"
  printf -v "place_$1" '%sx%s+%s+%s' "$((w - ${2:-0}))" "$h" "$x" "$y"
  printf -v "middle_$1" '%s %s' "$((x + w / 2))" "$((y + h / 2))"
}

# Reads "NAME X Y" from the driver into point_NAME="X Y".
read_point() {  # name
  local name x y
  read -r -t 120 name x y <&4 || fail "the driver said nothing"
  [[ "$name" == "$1" ]] || fail "the driver said '$name $x $y'"
  ((x >= 0 && y >= 0)) || fail "the driver found no $1"
  printf -v "point_$1" '%s %s' "$x" "$y"
}

# A click at a point of the display, as the user's mouse gives it.
click_at() {  # x y
  xdotool mousemove "$1" "$2" click 1
}

# Reads the driver's next line that starts with WORD into the array said.
read_said() {  # word timeout
  local line
  while read -r -t "$2" line <&4; do
    read -r -a said <<<"$line"
    [[ "${said[0]}" == "$1" ]] && return
  done
  fail "the driver did not say '$1' (last: ${said[*]:-nothing}; stderr: $(tail -c 3000 "$work/driver.err" 2>/dev/null))"
}

# The screen's rectangle as rows of 0 (light) and 1 (dark) pixels; the
# picture itself is kept in the work folder as NAME.png (and in
# ZEL_SCREEN_PICTURES, when set, for a look at a failure).
grab() {  # name geometry
  timeout 20 import -display "$DISPLAY" -window root -crop "$2" +repage \
    "$work/$1.png"
  [[ -n "${ZEL_SCREEN_PICTURES:-}" ]] &&
    cp "$work/$1.png" "$ZEL_SCREEN_PICTURES/$check-$1.png"
  convert "$work/$1.png" -colorspace Gray -threshold 60% -compress none pbm:- |
    sed '1,/^[0-9]* [0-9]*$/d' | tr -d ' \n' | fold -w "${2%%x*}"
  echo
}

# The text lines of a picture from grab, one per line: "TOP BOTTOM LEFT
# RIGHT", the rows it spans and the columns of its leftmost and rightmost
# dark pixels; then "rows N", the picture's height.
text_lines() {
  awk '{
      left = index($0, "1")
      if (left == 0) { if (in_line) print top, NR - 1, min, max; in_line = 0; next }
      right = left
      for (x = length($0); x > left; --x) if (substr($0, x, 1) == "1") { right = x; break }
      if (!in_line) { top = NR - 1; min = left; max = right; in_line = 1 }
      if (left < min) min = left
      if (right > max) max = right
    }
    END { if (in_line) print top, NR, min, max; print "rows", NR }'
}

# Waits until the server's copy of the first test file has grown past a
# quarter of its final size (each block is written from the file's start,
# one 512-byte unit longer than the one before, up to 1 MiB): the window is
# then in the middle of the first file's blocks.
wait_for_writes() {
  local file="$share_backing/zeltest0.txt"
  for _ in $(seq 1200); do
    [[ -f "$file" ]] && (($(stat -c %s "$file") >= 256 * 1024)) && return
    sleep 0.02
  done
  fail "the window did not write to the share"
}

freeze_client() {
  kill -STOP "$share_client_pid"
  frozen="$share_client_pid"
  for _ in $(seq 200); do
    [[ "$(awk '{ print $3 }' "/proc/$frozen/stat")" == T ]] && return
    sleep 0.01
  done
  fail "the share's client did not stop"
}

# The log's newest line on the screen announces a block, under the line
# that reported the block before written: longer than it by more than a
# few characters, as long as the line that announced the block before, and
# at the bottom of the view. Every line shown is a block's, indented alike:
# the view shows the middle of the run, not its first lines.
check_newest_line() {  # text_lines output
  local lines newest written before rows pitch line
  mapfile -t lines < <(grep -v '^rows' "$1")
  rows="$(awk '/^rows/ { print $2 }' "$1")"
  ((${#lines[@]} >= 5)) || fail "the log view shows ${#lines[@]} lines"
  read -r -a newest <<<"${lines[-1]}"
  read -r -a written <<<"${lines[-2]}"
  read -r -a before <<<"${lines[-3]}"
  echo "log view: ${#lines[@]} lines; the newest ends at column ${newest[3]}," \
    "the one above at ${written[3]}, the one before at ${before[3]};" \
    "rows ${newest[0]} to ${newest[1]} of $rows"
  ((newest[3] > written[3] + 20)) ||
    fail "the newest line on the screen is no 'Writing block' line"
  ((newest[3] - before[3] <= 3 && before[3] - newest[3] <= 3)) ||
    fail "the newest line on the screen is not the block's announcement"
  # (The topmost may be cut by the view's edge.)
  for line in "${lines[@]:1}"; do
    read -r -a line <<<"$line"
    ((line[2] - newest[2] <= 2 && newest[2] - line[2] <= 2)) ||
      fail "the view shows lines from before the blocks (rows ${line[0]} to ${line[1]})"
  done
  pitch=$((newest[0] - written[0]))
  ((rows - newest[1] < 3 * pitch)) ||
    fail "the view does not show the log's end"
}

hang() {  # kind linux_build [mingw_build]
  local kind="$1" linux_build="$2"
  if [[ ! -x "$linux_build/tests/shares/serve_share" ]]; then
    (cd "$root" && cmake --preset linux >/dev/null &&
      cmake --build "$linux_build" --target serve_share >/dev/null)
  fi
  start_share "$linux_build" "$work"
  if [[ "$kind" == qt ]]; then
    wine_session_start_display "$work"
    coproc driver {
      QT_QPA_PLATFORM=xcb exec "$linux_build/tests/gui/qt/window_screen_driver" limit \
        "$share_unc" 2>"$work/driver.err"
    }
  else
    local mingw_build="$3"
    # The share as a drive path: its mount point's name holds a colon.
    ln -s "$share_folder" "$work/drive-path"
    coproc driver {
      wine_driver run "$mingw_build" "Z:${work//\//\\}\\drive-path"
    }
  fi
  take_driver
  # Without the scroll bar, which a view that was empty lacked when its
  # place was measured.
  read_place log 24
  read_place path
  read_place start
  if [[ "$kind" == qt ]]; then
    read_said window-id 120
    window_id="${said[1]}"
  else
    read_point close
  fi
  wait_for_writes
  freeze_client
  sleep 0.1
  grab log "$place_log" | text_lines >"$work/log-lines"
  grab path "$place_path" >"$work/path-pixels"
  give_input_during_run "$kind"
  kill -CONT "$frozen"
  frozen=""
  check_newest_line "$work/log-lines"
  if [[ "$kind" == win32 ]]; then
    # The inside of the field without its edges: the folder's text.
    local dark
    dark="$(sed '1,3d;$d' "$work/path-pixels" | cut -c4- | tr -cd 1 | wc -c)"
    echo "path field: $dark dark pixels during the run"
    ((dark > 20)) || fail "the path field is blank during the run"
  fi
  if [[ "$kind" == qt ]]; then
    check_qt_after_run
  else
    check_win32_after_run
  fi
  exec 5>&-
  wait "$driver_pid" || fail "the driver failed: $(cat "$work/driver.err")"
  driver_pid=""
}

# While the window's thread waits for the stopped client: a click on
# "Start test", Alt+S, and a close asked for as the title bar's close
# button asks it (and, in the Windows window, Alt+F4).
give_input_during_run() {  # kind
  # shellcheck disable=SC2086 # "X Y"
  click_at $middle_start
  xdotool key alt+s
  if [[ "$1" == qt ]]; then
    ask_qt_window_to_close
  else
    xdotool key alt+F4
    # shellcheck disable=SC2086
    click_at $point_close
  fi
  # The input reaches the window's queue while the run still waits.
  sleep 0.5
}

# As the window manager asks when the title bar's close button is clicked
# (there is none on this display).
ask_qt_window_to_close() {
  "$linux_build/tests/gui/qt/window_screen_driver" ask-to-close "$window_id" ||
    fail "cannot ask the window to close"
}

# The Qt driver's log line count when the run ended and 2 s later, with
# the window still open; the window then closes when asked to.
check_qt_after_run() {
  local said
  read_said done 600
  local lines="${said[1]}"
  read_said after 60
  echo "driver: $lines log lines at the run's end, ${said[1]} 2 s later;" \
    "window open: ${said[2]}"
  ((said[1] == lines)) || fail "input given during the run started a run"
  ((said[2] == 1)) || fail "a close asked for during the run closed the window"
  ask_qt_window_to_close
  read_said closed 60
}

# The Windows driver's count of the runs in the log once the run has
# ended, with the window still open; the title bar's close button then
# closes it.
check_win32_after_run() {
  local said
  echo >&5
  read_said after 900
  echo "driver: ${said[1]} runs in the log after the run; window open: ${said[2]}"
  ((said[2] == 1)) || fail "a close asked for during the run closed the window"
  ((said[1] == 1)) || fail "input given during the run started a run"
  # shellcheck disable=SC2086
  click_at $point_close
  read_said done 60
  echo "driver: ${said[*]}"
  ((said[1] == 0)) || fail "the window ended with exit code ${said[1]}"
}

resize() {  # mingw_build
  local mingw_build="$1"
  coproc driver { wine_driver resize "$mingw_build"; }
  take_driver
  read_place label
  grab after-resize "$place_label" >"$work/after-resize"
  echo >&5
  local said
  read -r -t 60 said <&4 || fail "the driver said nothing"
  [[ "$said" == repainted ]] || fail "the driver said '$said'"
  grab repainted "$place_label" >"$work/repainted"
  echo >&5
  exec 5>&-
  wait "$driver_pid" || fail "the driver failed: $(cat "$work/driver.err")"
  driver_pid=""
  local dark
  dark="$(tr -cd 1 <"$work/repainted" | wc -c)"
  ((dark > 100)) || fail "the label shows no text ($dark dark pixels)"
  cmp -s "$work/after-resize" "$work/repainted" ||
    fail "after the resize the label differs from its fresh paint:" \
      "$(diff <(text_lines <"$work/after-resize") \
        <(text_lines <"$work/repainted") | tr '\n' ' ')"
  echo "label: the same after the resize as painted afresh ($dark dark pixels)"
}

case "$check" in
  hang-qt) hang qt "$1" ;;
  hang-win32) hang win32 "$1" "$2" ;;
  resize-win32) resize "$1" ;;
  *) fail "unknown check '$check'" ;;
esac
echo "PASS: $check"
