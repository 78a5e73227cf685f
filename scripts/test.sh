#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite three
# times: a normal build, a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a build under ThreadSanitizer. Warnings are
# errors in the first two. Fails when any test fails or any sanitizer
# reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
jobs=$(nproc)

echo "== normal build"
cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_BUILD_TESTS=ON -DTARVEL_WERROR=ON
cmake --build "$root/build-test" -j "$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

echo "== sanitizer build"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTARVEL_BUILD_TESTS=ON -DTARVEL_SANITIZE=ON \
  -DTARVEL_WERROR=ON
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

# Optimised, so that the threaded tests overlap as they do in a release
# build; without link-time optimisation, which ThreadSanitizer does not need.
# Every process of a test (the tool it starts included) stops at its first
# report; the reports also go to files, so that one from a process whose
# status a test does not look at still fails the run.
echo "== thread sanitizer build"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_BUILD_TESTS=ON \
  -DTARVEL_SANITIZE_THREAD=ON -DTARVEL_LTO=OFF -DTARVEL_WERROR=ON
cmake --build "$root/build-tsan" -j "$jobs"
reports="$root/build-tsan/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
status=0
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:log_path=$reports/report" \
  ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs" || status=$?
if compgen -G "$reports/report*" > /dev/null; then
  cat "$reports"/report*
  echo "ThreadSanitizer reported; the reports are in $reports" >&2
  exit 1
fi
exit "$status"
