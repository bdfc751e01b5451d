#!/usr/bin/env bash
# Sets everything up, builds what is missing and runs the main job: a
# demonstration that makes a fresh dataset in the user's data directory, starts
# the record manager through the launcher kipstarx and its loader, posts events
# with keldan, meters a program run with talvor, captures a session's file
# activity with vpelutsr and carries it in with peludrin, prints what was recorded, and
# stops the record manager it started. On the way, talvor hands a start that
# asks for a project code over to the full-screen agent in a tmux pane, which
# the demonstration types into.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" plain >/dev/null
bin="$root/build/bin"
for p in kipstarx kipstard btrieve kuvdb keldan talvor talvorfs talvorfsn vpelutsr peludrin; do
  [ -x "$bin/$p" ] || { echo "run.sh: $bin/$p was not built" >&2; exit 1; }
done

# A private runtime directory: the record manager started here is this run's own.
run=$(mktemp -d /tmp/kuv-demo-XXXXXX)
cleanup() {
  local pid
  pid=$(cat "$run/kuv/btrieve.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  if [ -S "$run/tmux.sock" ]; then tmux -S "$run/tmux.sock" kill-server 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$run"

# A plain PC on no network, whose drive C: is the user's data directory; the
# workstation's identity comes from the V_ variables.
unset KUV_HOST V_NETWORK
export V_USER=${USER:-alice} V_SERVER=FS1 V_STATION=WS01 V_GROUPS=STAFF,ADMIN
data="${XDG_DATA_HOME:-$HOME/.local/share}/kuv"
mkdir -p "$data/DEMO"
rm -f "$data"/DEMO/DEMO__*.B "$data/DEMO/FILE.DAT"
export KUV_DEMO_BIN="$bin" KUV_DEMO_DATASET='C:\DEMO\DEMO.DSD' KUV_DEMO_LOG="$run/agents.log"
export KUV_DEMO_CAPTURE='C:\DEMO\FILE.DAT'
unset V_FILE V_FILEDIR V_FMONID V_MAXLOG

# The agents as they are installed: talvor is the metering launcher, which runs
# talvord and hands over to talvorui or talvorun.
cmake --install "$root/build" --prefix "$run/install" --component agents >/dev/null
export KUV_DEMO_AGENTS="$run/install/agents" KUV_DEMO_TMUX="$run/tmux.sock"

# The launcher runs NAMEx beside itself and looks for btrieve there too.
mkdir "$run/bin"
ln -s "$bin/kipstarx" "$run/bin/DEMO"
ln -s "$root/scripts/demo.sh" "$run/bin/DEMOx"
ln -s "$bin/btrieve" "$run/bin/btrieve"

echo "kuv demonstration"
echo "  dataset C:\\DEMO\\DEMO.DSD, drive C: = $data"
echo "  workstation: user $V_USER on server $V_SERVER, station $V_STATION, groups $V_GROUPS"
echo "  the launcher starts the record manager (btrieve) for the session"
echo
code=0
"$run/bin/DEMO" || code=$?
echo
if [ -e "$run/kuv/btrieve.sock" ]; then
  echo "the record manager is still running" >&2
  code=1
else
  echo "The launcher has stopped the record manager it started."
fi
if [ "$code" -ne 0 ]; then
  echo "run.sh: the demonstration failed (exit $code); the agents said:" >&2
  cat "$KUV_DEMO_LOG" >&2 2>/dev/null || true
fi
exit "$code"
