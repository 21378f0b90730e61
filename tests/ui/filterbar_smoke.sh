#!/usr/bin/env bash
# Smoke test of the filter bar in the real window: under a virtual X display, presses Ctrl+L in
# the window, types a text and sees the status bar count the rows it keeps ("N of M rows"),
# then Escape clears the bar and the count is the whole table's again; keys sent from outside
# with xdotool as a user would.
#   filterbar_smoke.sh FILTERBAR_DRIVER VELLUM_CLI
# Exits 77 (skipped) when the X tools are missing.
set -euo pipefail
driver=$1
cli=$2

for tool in xvfb-run Xvfb xauth xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing (install xvfb, xauth and xdotool)"
    exit 77
  fi
done

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
file="$folder/dec-systemmsg-e.dat"
"$cli" demo --records 2000 "$file" >/dev/null
# The demo's messages that hold "the", ignoring case, as the bar counts them (the empty
# messages, which LIKE cannot test, hold nothing).
expected=$({ "$cli" filter "$file" "LOWER(Message) LIKE '%the%'" 2>/dev/null || true; } | wc -l)
[ "$expected" -gt 0 ] && [ "$expected" -lt 2000 ] || {
  echo "FAILED: the demo file has $expected messages with \"the\"; the test needs some, not all" >&2
  exit 1
}
expected=$(echo "$expected" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')

cat >"$folder/drive.sh" <<'DRIVE'
set -euo pipefail
driver=$1
file=$2
expected=$3
log=$4
fail() {
  echo "FAILED: $*" >&2
  echo "the window said:" >&2
  cat "$log" >&2
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  exit 1
}
# Waits until the window has said Line.
wait_for() {
  for _ in $(seq 100); do
    grep -qxF "$1" "$log" && return 0
    sleep 0.1
  done
  fail "the window never said \"$1\""
}

"$driver" "$file" >"$log" &
pid=$!
wait_for "ready"
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Vellum message file editor" \
  2>/dev/null | head -1) || true
[ -n "$window" ] || fail "the main window did not show"
wait_for "rows: 2,000 rows"
wait_for "bar: hidden"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+l
wait_for "bar: shown"
xdotool type --window "$window" --delay 50 "THE"
wait_for "rows: $expected of 2,000 rows"
xdotool key --window "$window" Escape
wait_for "bar: hidden"
wait_for "rows: 2,000 rows"
echo "Ctrl+L, typing and Escape: the status bar said $expected of 2,000 rows, then 2,000 rows"
kill "$pid"
DRIVE

cd "$folder"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$folder/drive.sh" "$driver" "$file" \
  "$expected" "$folder/window.log"
