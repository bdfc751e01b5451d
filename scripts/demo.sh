#!/usr/bin/env bash
# The demonstration session that run.sh runs under the launcher kipstarx, with
# the record manager already started: it makes a fresh dataset, posts events,
# meters a program run (and, in a tmux pane, a start that asks for a project
# code in the full-screen agent) and prints what was recorded.
# Expects KUV_DEMO_BIN (the built programs), KUV_DEMO_DATASET (a DOS path),
# KUV_DEMO_LOG (where the agents' own output goes), KUV_DEMO_CAPTURE (the capture
# file), KUV_DEMO_OTHER (the profile of another workstation on the LAN),
# KUV_DEMO_AGENTS (the installed agents) and KUV_DEMO_TMUX (the socket of the
# demonstration's tmux).
set -euo pipefail
bin=${KUV_DEMO_BIN:?}
ds=${KUV_DEMO_DATASET:?}
log=${KUV_DEMO_LOG:?}
cap=${KUV_DEMO_CAPTURE:?}
other=${KUV_DEMO_OTHER:?}
agents=${KUV_DEMO_AGENTS:?}
tsock=${KUV_DEMO_TMUX:?}

# Runs an agent as a batch file would: shows the command line, the exit code
# and what the agent said on its error stream (its banner goes to the log).
step() {
  local what=$1; shift
  local name=$1; shift
  local code=0 err shown=$name
  for a in "$@"; do
    case "$a" in *' '*) shown+=" \"$a\"" ;; *) shown+=" $a" ;; esac
  done
  err=$("$bin/$name" "$@" 2>&1 >>"$log") || code=$?
  printf '  exit %d  %s\n          %s\n' "$code" "$shown" "$what"
  [ -z "$err" ] || printf '          it says: %s\n' "$err"
}

# Lines of tab-separated fields, the first a header, as aligned columns.
columns() {
  awk -F '\t' '
    { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) }
      if (NF > n) n = NF }
    END { for (r = 1; r <= NR; r++) {
            line = "    "
            for (i = 1; i <= n; i++) line = line sprintf(i < n ? "%-" w[i] "s  " : "%s", cell[r, i])
            print line } }'
}

# A file of the dataset as a table: kuvdb dump gives one JSON record a line,
# the jq filter turns each into tab-separated fields.
table() {
  local title=$1 file=$2 header=$3 filter=$4 rows
  rows=$("$bin/kuvdb" dump "$ds" "$file" | jq -r "$filter | map(tostring | gsub(\"[\\t\\n]\"; \" \")) | join(\"\\t\")")
  echo "  $title (file $file)"
  if [ -z "$rows" ]; then
    echo "    (no records)"
  else
    printf '%s\n%s\n' "$header" "$rows" | columns
  fi
}

# The capture library that vpelutsr's resident copy lives in.
lib="$bin/../lib/libvpelutsr.so"

# The tmux pane of the hand-over: tmux with the demonstration's own server.
pane() { tmux -S "$tsock" -f /dev/null "$@"; }
# Waits (up to 20 seconds) until the pane shows the text.
pane_shows() {
  local i
  for i in $(seq 200); do
    pane capture-pane -p -t kuv | grep -F "$1" >/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# Lines FIRST to LAST of the pane's screen (1 to 25), framed and indented.
show_pane() {
  local rule="          +--------------------------------------------------------------------------------+"
  echo "$rule"
  pane capture-pane -p -t kuv | sed -n "$1,$2p" | sed -e 's/^/          |/' -e 's/$/|/'
  echo "$rule"
}

# Times as the local clock shows them; an end time of 0 is an open event.
t='localtime | strftime("%H:%M:%S")'

echo "The administrator prepares the dataset with kuvdb:"
"$bin/kuvdb" create "$ds" 9 12 13 14 16 17 19 21 22 23 24 30 >>"$log" 2>&1
echo "  kuvdb create $ds 9 12 13 14 16 17 19 21 22 23 24 30"
printf '%s\n' '{"applicationId":1,"tag":"EDITOR","freeCopies":3}' \
  '{"applicationId":2,"tag":"PROJECT","freeCopies":2,"projectCodeFlags":6}' | "$bin/kuvdb" insert "$ds" 13 >>"$log" 2>&1
echo "  kuvdb insert $ds 13      (program 1, tag EDITOR, 3 copies;"
echo "                                        program 2, tag PROJECT, 2 copies, a listed project code to enter)"
echo '{"applicationId":2,"projectTemplate":"PRJ-[99]-[a]"}' | "$bin/kuvdb" insert "$ds" 16 >>"$log" 2>&1
echo "  kuvdb insert $ds 16      (PROJECT's code has the picture PRJ-[99]-[a])"
echo '{"code":"PRJ-12-Q"}' | "$bin/kuvdb" insert "$ds" 9 >>"$log" 2>&1
echo "  kuvdb insert $ds 9       (the valid project code PRJ-12-Q)"
echo
echo "A batch file runs the agents:"
step "posts an open BACKUP event" keldan -t:BACKUP -l:2 "-n:Nightly backup" -u1:C: -u2:full "-d:$ds"
sleep 2
step "stamps the end time of the open BACKUP event" keldan -t:BACKUP -l:2 -e "-d:$ds"
step "posts an open DISKLOW event" keldan -t:DISKLOW -l:5 "-n:Drive C: below 10% free" "-d:$ds"
step "refuses the level: nothing is written, the batch file goes on" keldan -t:BACKUP -l:12 "-d:$ds"
step "counts a copy of EDITOR and records it in use" talvor -login -t:EDITOR "-d:$ds"
echo "          ... EDITOR runs; meanwhile the dataset shows:"
table "Copies in use" 14 $'user\tprogram\tstation\tsince' \
  '[.userNumber, .applicationId, .station, (.startTime | '"$t"')]' | sed 's/^/        /'
table "Metered programs" 13 $'id\ttag\tfree copies\tin use' '[.applicationId, .tag, .freeCopies, .inUse]' |
  sed 's/^/        /'
sleep 2
step "gives the copy back and writes the audit record (1: logout done)" talvor -logout -t:EDITOR "-d:$ds"
echo
echo "A start that asks for a project code, in a terminal (a tmux pane that this demonstration types into):"
if ! command -v tmux >/dev/null; then
  echo "  tmux is not installed: the hand-over to the full-screen agent is not shown"
else
  shown="talvor -login -t:PROJECT -d:$ds"
  pane new-session -d -x 80 -y 25 -s kuv \
    "LANG=C.UTF-8 '$agents/talvor' -login -t:PROJECT '-d:$ds'; echo \$? > '$tsock.code'; exec sleep 600"
  if pane_shows "Enter Project Code"; then
    echo "  the metering launcher talvor (kipstard) runs talvord, which exits with 2 (\"Loading...\");"
    echo "  IPX answers, so the launcher then runs the NetWare build talvorui of the full-screen agent"
    echo "  with the same arguments, which asks"
    echo "  (the top of its screen):"
    show_pane 1 12
    pane send-keys -t kuv 1 2 Q
    pane_shows "PRJ-12-Q" || true
    echo "  the demonstration types 1 2 Q (the picture line puts in the literals), then Enter:"
    show_pane 4 7
    pane send-keys -t kuv Enter
    for i in $(seq 200); do [ -s "$tsock.code" ] && break; sleep 0.1; done
    printf '  exit %s  %s\n          %s\n' "$(cat "$tsock.code" 2>/dev/null || echo '?')" "$shown" \
      "the code is listed in file 9: the copy is counted and the in-use record carries the code"
    echo "  the pane afterwards, the terminal given back with what talvord printed:"
    show_pane 1 5
  else
    echo "  the full-screen agent did not show its dialog; the pane shows:"
    show_pane 1 25
  fi
  pane kill-server 2>/dev/null || true
fi
echo
echo "The capture program watches the file calls of a session:"
step "goes resident with capture on" vpelutsr -R -ON "-F:$cap"
work=$(mktemp -d)
session='echo draft > REPORT.TXT && cat REPORT.TXT > /dev/null && mv REPORT.TXT FINAL.TXT && rm FINAL.TXT'
(cd "$work" && LD_PRELOAD="$lib" sh -c "$session")
rm -rf "$work"
echo "          a shell with LD_PRELOAD=libvpelutsr.so runs: $session"
step "switches capture off" vpelutsr -OFF
step "carries the captured records into file 30" peludrin "-d:$ds" "-f:$cap"
step "removes the resident copy (6: removed)" vpelutsr -U
echo
echo "The disk agent, a Windows program (here on the headless desktop), scans a volume of FS1:"
KUV_DESKTOP=headless step "scans FS1's volume SYS into the volume, directory and owner files" trevalin -batch "-d:$ds" -v:FS1/SYS:
echo
echo "A message from another workstation on the LAN:"
code=0
KUV_HOST="$other" "$bin/kuvnet" send JOE "The backup of FS1 is done" >>"$log" 2>&1 || code=$?
printf '  exit %d  kuvnet send JOE "The backup of FS1 is done"\n          at ANN'"'"'s workstation\n' "$code"
code=0
shown=$("$bin/kuvnet" messages 2>>"$log") || code=$?
printf '  exit %d  kuvnet messages\n          at this workstation, shows:\n' "$code"
printf '%s\n' "$shown" | sed 's/^/            /'
echo
echo "What the dataset holds now:"
echo
table "Events" 21 $'tag\tlevel\tuser\tstation\tserver\tstarted\tended\tnote\tuser 1\tuser 2' \
  '[.tag, .level, .userId, .station, .server, (.startTime | '"$t"'),
    (if .endTime == 0 then "open" else (.endTime | '"$t"') end), .note, .user1, .user2]'
echo
table "Metered programs" 13 $'id\ttag\tfree copies\tin use' '[.applicationId, .tag, .freeCopies, .inUse]'
echo
table "Users" 12 $'number\tuser\tserver\tgroups' '[.userNumber, .userId, .server, .groups]'
echo
table "Copies in use" 14 $'user\tprogram\tstation\tproject code\tsince' \
  '[.userNumber, .applicationId, .station, .projectCode, (.startTime | '"$t"')]'
echo
table "Audit trail" 19 $'user\tprogram\tstation\tstarted\tended\ttype' \
  '[.userNumber, .applicationId, .station, (.startTime | '"$t"'), (.endTime | '"$t"'),
    (if .type == 11 then "11 (logout)" else (.type | tostring) end)]'
echo
table "Volumes scanned" 22 $'server\tvolume\tblocks\tused\tbytes a block' \
  '[.server, .volumeName, .totalBlocks, .usedBlocks, .bytesPerBlock]'
echo
table "Directories" 23 $'path\tentries\tbytes' '[.path, .entries, .bytes]'
echo
table "Owners" 24 $'owner\tfiles\tbytes' '[.owner, .files, .bytes]'
echo
table "File activity" 30 $'operation\tpath\tuser\tstation\tstarted\tended' \
  '[(.operation as $o | if $o == 1 then "program start" elif $o == 3 then "delete"
     elif $o == 4 then "rename" elif $o == 0 then "duplicate handle"
     else "open" + (if ($o / 16 | floor) % 2 == 1 then ", read" else "" end)
                 + (if ($o / 32 | floor) % 2 == 1 then ", written" else "" end) end),
    .path, .userId, .station, (.startTime | '"$t"'), (.endTime | '"$t"')]'
