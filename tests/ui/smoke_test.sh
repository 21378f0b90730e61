#!/usr/bin/env bash
# Smoke test of the real editor: starts vellum under a virtual X display on a demo message file
# given as its argument, from a folder that holds no dec-systemmsg-e.dat, as a file manager
# starts it; waits for its window, takes a screenshot and checks that it is not blank, opens
# each menu of the menu bar by its access key and sees its popup show, opens a reference, opens
# the Find and Replace dialog by Ctrl+H and closes it by Escape, then closes the program through
# its Quit button and quit question, driven from outside with xdotool as a user would. The
# program is given the file and nothing else: no variable.
#   smoke_test.sh VELLUM VELLUM_CLI SCREENSHOT
# Exits 77 (skipped) when the X tools are missing.
set -euo pipefail
vellum=$1
cli=$2
screenshot=$3

for tool in xvfb-run Xvfb xauth xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (install xvfb, xauth, xdotool and imagemagick)"
    exit 77
  fi
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/mods" "$folder/home"
file="$folder/mods/dec-systemmsg-ru.dat"
"$cli" demo --records 2000 "$file" >/dev/null
# Another edition to compare with: other invented texts for the same IDs.
reference="$folder/mods/dec-systemmsg-ru-old.dat"
"$cli" demo --records 2000 --seed 7 "$reference" >/dev/null

# Everything below runs on the virtual display.
cat >"$folder/drive.sh" <<'EOF'
set -euo pipefail
vellum=$1
file=$2
screenshot=$3
reference=$4
fail() {
  echo "FAILED: $*" >&2
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}

"$vellum" "$file" &
pid=$!
window=$(find_window "^Vellum message file editor") || true
[ -n "$window" ] || fail "the main window did not show on the file given"
sleep 1

import -window root "$screenshot"
colours=$(convert "$screenshot" -format '%k' info:)
spread=$(convert "$screenshot" -format '%[fx:int(1000*standard_deviation)]' info:)
echo "screenshot: $screenshot, $colours colours, spread $spread"
[ "$colours" -gt 16 ] && [ "$spread" -gt 20 ] || fail "the screenshot is blank"

# Each menu by its access key: a popup window of the program shows, and Escape closes it.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
popups() {
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window" | wc -l
}
for key in f e v h; do
  xdotool key --window "$window" "alt+$key"
  shown=0
  for _ in $(seq 50); do
    [ "$(popups)" -gt 0 ] && { shown=1; break; }
    sleep 0.1
  done
  [ "$shown" -eq 1 ] || fail "the menu of Alt+${key^^} did not open"
  xdotool key Escape
  for _ in $(seq 50); do
    [ "$(popups)" -eq 0 ] && break
    sleep 0.1
  done
done
echo "each menu opened"

# File > Compare with (its access key W): the file dialog takes the reference's name, and the
# window reads it without an error box.
# W is pressed only once the menu shows (else it would go to the grid), and the whole is tried
# again when the menu or the dialog did not come.
chooser=
for _ in $(seq 3); do
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+f
  for _ in $(seq 50); do
    [ "$(popups)" -gt 0 ] && break
    sleep 0.1
  done
  [ "$(popups)" -gt 0 ] || continue
  xdotool key w
  chooser=$(timeout 5 xdotool search --sync --onlyvisible --name "^Compare with another edition" \
    2>/dev/null | head -1) || true
  [ -n "$chooser" ] && break
  xdotool key Escape
done
[ -n "$chooser" ] || fail "File > Compare with showed no file dialog"
xdotool windowfocus --sync "$chooser"
xdotool type --delay 5 "$reference"
xdotool key Return
for _ in $(seq 50); do
  [ "$(popups)" -eq 0 ] && break
  sleep 0.1
done
[ "$(popups)" -eq 0 ] || fail "a window stayed open after the reference was chosen"
kill -0 "$pid" 2>/dev/null || fail "the program ended while reading the reference"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
echo "opened a reference"

# Ctrl+H: the Find and Replace dialog shows; Escape closes it and changes nothing.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+h
dialog=$(find_window "^Find and Replace$") || true
[ -n "$dialog" ] || fail "Ctrl+H did not open the Find and Replace dialog"
sleep 1
# Escape closes it; without a window manager the dialog does not always take the keyboard
# (Escape then reaches no widget of it), so its Close button, at the bottom right, is clicked
# when Escape did not do.
replace_shown() {
  xdotool search --onlyvisible --name "^Find and Replace$" >/dev/null 2>&1
}
xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null || true
for attempt in $(seq 6); do
  for _ in $(seq 20); do
    replace_shown || break 2
    sleep 0.1
  done
  dialog=$(xdotool search --onlyvisible --name "^Find and Replace$" 2>/dev/null | tail -1) || break
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH - 20 - 15 * attempt)) $((HEIGHT - 22)) click 1 ||
    true
done
replace_shown && fail "the Find and Replace dialog could not be closed"
echo "Ctrl+H opened the replace dialog"

# The Quit button: at 764, 8 on the panel, the panel along the bottom of the 853-wide client,
# above the status bar of 22 pixels.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((764 + 40)) $((HEIGHT - 22 - 41 + 20)) click 1
question=$(find_window "^Подтвердите$") || true
[ -n "$question" ] || fail "Quit asked no question"
# "Да" is the default button: Enter answers it.
xdotool windowfocus --sync "$question" key Return
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after the quit question"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "closed through Quit and its question"
EOF

# Where the program would look for its default file: there is none.
cd "$folder/home"
# The GUI tests' offscreen platform would show nothing on the display.
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$folder/drive.sh" "$vellum" "$file" \
  "$screenshot" "$reference"
