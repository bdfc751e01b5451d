#!/usr/bin/env bash
# install.sh DIR: builds the toolkit and lays out the agents in DIR/agents under
# the names their launchers derive (programs not built are left out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ne 1 ]; then
  echo "usage: install.sh DIR" >&2
  exit 2
fi
"$root/scripts/setup.sh"
"$root/scripts/build.sh" plain >/dev/null
cmake --install "$root/build" --prefix "$1" --component agents >/dev/null
echo "Agents laid out in $1/agents:"
ls -1 "$1/agents" | sed 's/^/  /'
