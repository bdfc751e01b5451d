#!/usr/bin/env bash
# Sets everything up, builds the toolkit and runs its main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" plain >/dev/null
echo "Programs built in $root/build/bin:"
for f in "$root"/build/bin/*; do
  case "$(basename "$f")" in *_tests|*_bench) continue ;; esac
  [ -x "$f" ] && echo "  $(basename "$f")"
done
