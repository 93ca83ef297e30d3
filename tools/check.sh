#!/usr/bin/env bash
# Installs what is missing, checks the formatting, then builds and runs every test three times:
# with warnings as errors (then builds the game alone as a part of another project); with
# AddressSanitizer and UndefinedBehaviorSanitizer; with ThreadSanitizer. Then fuzzes: the real
# game's threads under random keys (in the sanitizer build), and the chain-state file under
# libFuzzer (a clang build). Then cross-builds for Windows and runs the tests under wine. Last,
# builds for the browser and runs its tests under node and in headless Chromium. Each stage
# prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc)
root=$PWD
fuzz_seconds=${FUZZ_SECONDS:-60}
started=$SECONDS
stage() { echo "== $1 ($((SECONDS - started)) s so far)"; }

# Every source file is formatted as .clang-format says, and no files include each other in a
# circle.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
tools/include_circles.py

stage "plain build and tests"
tools/build.sh build -DES_TESTS=ON
(cd build && ctest --output-on-failure --no-tests=error --timeout 300 -j"$jobs")

# The game as a part of another project (tools/embed/ includes it as add_subdirectory or
# FetchContent would): there it is not the top-level project, its tests and packaging are off,
# and only its target is built.
stage "the game in another project's build"
cmake -S tools/embed -B build-embed -DES_WERROR=ON >/dev/null
for option in ES_TESTS ES_INSTALL; do
  grep -qx "$option:BOOL=OFF" build-embed/CMakeCache.txt || { echo "$option is on"; exit 1; }
done
cmake --build build-embed --target empty-streets -j"$jobs"

# No leak check: variable storage and descriptor blocks are abandoned by design, never freed, and
# the program itself ends with _exit, before any check could run.
stage "AddressSanitizer and UBSan build and tests"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
tools/build.sh build-sanitize -DES_TESTS=ON -DES_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-sanitize && ctest --output-on-failure --no-tests=error --timeout 600 -j"$jobs")

stage "key fuzzer, ${fuzz_seconds} s"
build-sanitize/fuzz/key_fuzz --seconds="$fuzz_seconds"

# ThreadSanitizer: every process writes its reports to a file of its own in tsan-reports/, the
# test programs' children and the real game in the window tests included (they end with _exit,
# which leaves no exit code for a report to change). Any report fails the check; there is no
# suppression list.
stage "ThreadSanitizer build and tests"
tools/build.sh build-tsan -DES_TESTS=ON -DES_SANITIZE_THREAD=ON
reports=$root/build-tsan/tsan-reports
rm -rf "$reports" && mkdir -p "$reports"
(
  # atexit_sleep_ms=0: no second of waiting at every end of a process, which ends with _exit.
  export TSAN_OPTIONS="log_path=$reports/report:halt_on_error=0:atexit_sleep_ms=0"
  unset ASAN_OPTIONS UBSAN_OPTIONS
  cd build-tsan && ctest --output-on-failure --no-tests=error --timeout 900 -j"$jobs"
)
if compgen -G "$reports/report*" >/dev/null; then
  cat "$reports"/report*
  echo "ThreadSanitizer reported $(cat "$reports"/report* | grep -c '^WARNING: ThreadSanitizer') times"
  exit 1
fi
echo "ThreadSanitizer: no report"

stage "chain-state fuzzer (libFuzzer), ${fuzz_seconds} s"
CC=clang CXX=clang++ tools/build.sh build-fuzz -DES_FUZZ=ON -DES_TESTS=OFF
corpus=$root/build-fuzz/chain-corpus
rm -rf "$corpus" && mkdir -p "$corpus"
build-fuzz/fuzz/chain_seeds "$corpus"
log=$root/build-fuzz/chain-fuzz.log
if ! build-fuzz/fuzz/chain_fuzz -max_total_time="$fuzz_seconds" -timeout=10 -max_len=8192 \
  -dict="$root/fuzz/chain.dict" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
  tail -60 "$log"
  exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log"
echo "chain corpus: $(ls "$corpus" | wc -l) files"

stage "Windows build (mingw-w64) and tests under wine"
tools/windows.sh build-windows -DES_WINE_WINDOW_TESTS="$root/build/tests/windows_programs_tests"
(cd build-windows && ctest --output-on-failure --no-tests=error --timeout 300 -j"$jobs")

# The browser build: the runtime's and the screen's tests under node, and the browser tests (the
# plain build's browser_tests) in Debian's headless Chromium through chromedriver.
stage "web build, unit tests under node, browser tests"
tools/install-deps.sh chromium chromium-driver
tools/web.sh build-web -DES_BROWSER_TESTS="$root/build/tests/browser_tests"
(cd build-web && ctest --output-on-failure --no-tests=error --timeout 900 -j"$jobs")
stage "done"
