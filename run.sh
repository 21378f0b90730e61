#!/usr/bin/env bash
# Installs what is missing, builds Vellum (Release) and starts the editor in FOLDER (default:
# the current directory) on its "dec-systemmsg-e.dat". When FOLDER has none, a demo file is
# generated in a folder under the build directory and the editor starts there.
#   ./run.sh [FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$(cd "${1:-.}" && pwd)
source "$here/scripts/packages.sh"
vellum_install_packages

build="$here/build-release"
mkdir -p "$build"
log="$build/run-build.log"
# Quiet when it works; the compiler's complaints when it does not (Ninja prints them on stdout).
if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUM_TESTS=OFF \
    -DVELLUM_BENCH=OFF && cmake --build "$build" -j "$(nproc)"; } >"$log" 2>&1; then
  echo "The build failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi

if [ ! -f "$folder/dec-systemmsg-e.dat" ]; then
  folder="$build/demo"
  mkdir -p "$folder"
  if [ ! -f "$folder/dec-systemmsg-e.dat" ]; then
    "$build/src/cli/vellum-cli" demo --records 20000 "$folder/dec-systemmsg-e.dat"
  fi
  echo "No dec-systemmsg-e.dat in the folder given: using the demo file $folder/dec-systemmsg-e.dat"
fi

editor="$build/src/ui/vellum"
if [ ! -x "$editor" ]; then
  echo "The editor window is not built yet; checking the message file instead:"
  exec "$build/src/cli/vellum-cli" check "$folder/dec-systemmsg-e.dat"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to show the editor on. Run it under a virtual one:" >&2
  echo "  xvfb-run -a $0 ${1:-}" >&2
  exit 1
fi
cd "$folder"
exec "$editor"
