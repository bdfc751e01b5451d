#!/usr/bin/env bash
# Runs the whole test suite twice: a plain build, then one with AddressSanitizer
# and UndefinedBehaviorSanitizer. Any failure or sanitizer report fails it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
jobs=$(nproc)
for kind in plain asan; do
  echo "=== $kind build"
  "$root/scripts/build.sh" "$kind"
  dir="$root/build"; [ "$kind" = asan ] && dir="$root/build-asan"
  echo "=== $kind tests"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
done
echo "=== all tests passed"
