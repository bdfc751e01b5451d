#!/usr/bin/env bash
# Sets everything up, builds what is missing and runs the main job: a
# demonstration on a NetWare workstation of a simulated LAN that makes a fresh
# dataset in the user's data directory, starts the record manager through the
# launcher kipstarx and its loader, posts events with keldan, meters a program
# run with talvor, captures a session's file activity with vpelutsr and carries
# it in with peludrin, scans a volume with the disk agent trevalin (a Windows
# program on the headless desktop), shows a message sent from another workstation, prints
# what was recorded, and stops the record manager it started. On the way,
# talvor hands a start
# that asks for a project code over to the full-screen agent in a tmux pane,
# which the demonstration types into.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" plain >/dev/null
bin="$root/build/bin"
for p in kipstarx kipstard btrieve kuvdb keldan talvor talvorfs talvorfsn vpelutsr peludrin kuvnet trevalin; do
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

# The demonstration LAN: file server FS1 (NetWare 3.11) with its volume SYS,
# users and groups in its bindery; its state (who is logged in where, the
# messages waiting) goes to lan/state beside it.
mkdir -p "$run/lan/sys/PUBLIC" "$run/lan/sys/APPS/EDITOR"
head -c 5000 /dev/zero >"$run/lan/sys/PUBLIC/LOGIN.EXE"
head -c 120000 /dev/zero >"$run/lan/sys/APPS/EDITOR/EDITOR.EXE"
head -c 4097 /dev/zero >"$run/lan/sys/APPS/EDITOR/EDITOR.INI"
cat >"$run/lan/lan.json" <<JSON
{
  "servers": [
    {
      "name": "FS1", "version": "3.11", "maxConnections": 100,
      "network": "0000BEEF", "node": "000000000001",
      "volumes": [ { "number": 0, "name": "SYS", "directory": "sys", "sectorsPerBlock": 8 } ],
      "owners": { "$(id -un)": "JOE" },
      "objects": [
        { "id": "01000001", "name": "SUPERVISOR", "type": "user",
          "password": "\$6\$kuvdemo3\$CbhtL8NOh68CdU57AjMIvprdVLa84HqrGHCJcEPumD8dQ02X5o670floUuC/3dF838iyCu6AApCkhR5ZBtoPP0" },
        { "id": "01000002", "name": "JOE", "type": "user", "groups": ["EVERYONE", "STAFF", "ADMIN"],
          "password": "\$6\$kuvdemo1\$T67Jffcanojxd/GOEePMzmM8zA58QTschom/e/YLyvVfjPWOzUIVcbrLQwtLhLWP1UvvkFgw1n32mL.iZimSy0" },
        { "id": "01000003", "name": "ANN", "type": "user", "groups": ["EVERYONE", "STAFF"],
          "password": "\$6\$kuvdemo2\$8BUMeInkwx2pfJzztMhZfN/EC5cDv6EEUSH0J1ore4Urt0w51mxb0QCb0IzIz9ZCr1h7FS0CkIy.GMVfNhorS0" },
        { "id": "02000001", "name": "EVERYONE", "type": "group" },
        { "id": "02000002", "name": "STAFF", "type": "group" },
        { "id": "02000003", "name": "ADMIN", "type": "group" },
        { "id": "04000001", "name": "FS1", "type": "server" }
      ],
      "trustees": [ { "path": "SYS:PUBLIC", "object": "EVERYONE", "rights": "RF" } ]
    }
  ]
}
JSON

# Two PCs on it, one profile each: JOE's, where the demonstration runs, and
# ANN's, which sends a message. Drive C: is the user's data directory.
workstation() {  # profile node user
  printf '[network]\nipx=1\nlan=lan/lan.json\n[netware]\nshell=1\nnode=%s\nserver=FS1\nuser=%s\n' "$2" "$3" >"$1"
}
workstation "$run/joe.ini" 00001B000001 JOE
workstation "$run/ann.ini" 00001B000002 ANN
export KUV_HOST="$run/joe.ini" KUV_DEMO_OTHER="$run/ann.ini"
unset V_NETWORK V_USER V_SERVER V_STATION V_GROUPS
data="${XDG_DATA_HOME:-$HOME/.local/share}/kuv"
mkdir -p "$data/DEMO"
rm -f "$data"/DEMO/DEMO__*.B "$data/DEMO/FILE.DAT"
# The dataset's descriptor, which the disk agent opens: its signature and one text entry.
printf '\003VL\001\000\000\012\000\000\000\001\000\005\000Demo\000' >"$data/DEMO/DEMO.DSD"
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
echo "  the LAN $run/lan/lan.json: file server FS1 with volume SYS; users JOE and ANN"
echo "  this workstation: node 00001B000001, JOE logged in on FS1 (groups EVERYONE, STAFF, ADMIN)"
echo "  another workstation: node 00001B000002, ANN logged in on FS1"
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
