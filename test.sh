#!/usr/bin/env bash
# Installs what is missing, checks the format, then builds and runs every test:
#   0. every source of src, tests, bench and fuzz as .clang-format lays it out;
#   1. the Qt-free libraries, their tests and the fuzzers with AddressSanitizer and
#      UndefinedBehaviorSanitizer (clang), the tests run there;
#   2. each fuzzer for a bounded time;
#   3. the threaded tests with ThreadSanitizer;
#   4. the main build (everything, Qt included), its Debian packages built and checked
#      (lintian, desktop-file-validate), and its ctest run, which ends the output.
# Any failure stops the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
vellum_install_packages test

JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

step() { printf '\n=== %s\n' "$*"; }

step "Format of the sources (.clang-format)"
find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror ||
  { echo "Format the files named above with clang-format -i" >&2; exit 1; }

step "Sanitizer build (address, undefined) with the fuzzers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELLUM_SANITIZE=address,undefined -DVELLUM_FUZZ=ON \
  -DVELLUM_WITH_QT=OFF -DVELLUM_BENCH=OFF >/dev/null
cmake --build build-asan -j "$JOBS"
ctest --test-dir build-asan -j "$JOBS" --timeout 600

step "Fuzzers, ${FUZZ_SECONDS}s each"
for fuzzer in build-asan/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus="build-asan/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  log="build-asan/fuzz-corpus/$name.log"
  if ! "$fuzzer" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-asan/fuzz-corpus/$name-" \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    cat "$log"
    echo "$name found a failure; the input is saved under build-asan/fuzz-corpus/" >&2
    exit 1
  fi
  echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no failure"
done

step "ThreadSanitizer build of the threaded tests"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELLUM_SANITIZE=thread -DVELLUM_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$JOBS" --target vellum_threaded_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
[ -f tests/tsan.supp ] && TSAN_OPTIONS="$TSAN_OPTIONS suppressions=$PWD/tests/tsan.supp"
TSAN_OPTIONS="$TSAN_OPTIONS" QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-tsan -L threaded --no-tests=ignore -j "$JOBS" --timeout 600

step "Main build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$JOBS"

step "Debian packages"
scripts/check-packages.sh build

step "Tests of the main build"
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j "$JOBS" --timeout 600
