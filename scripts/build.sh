#!/usr/bin/env bash
# build.sh [plain|asan]: configures and builds into build/ or build-asan/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-plain}
case "$kind" in
  plain) dir="$root/build"; extra=() ;;
  asan)  dir="$root/build-asan"; extra=(-DKUV_SANITIZE=ON -DKUV_BENCHMARKS=OFF) ;;
  *) echo "usage: build.sh [plain|asan]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
