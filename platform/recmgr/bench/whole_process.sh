#!/usr/bin/env bash
# Whole-process figures of the record manager, each pair side by side in one run:
#
#   whole_process.sh BIN [BIN_BEFORE] [ROUNDS]
#
# BIN (and BIN_BEFORE, an older build to compare with) is a build's bin/ folder,
# holding btrieve, kuvdb, keldan and peludrin. Each round runs every measure once
# for each build, the builds alternating, in a private runtime directory; the
# table shows the median of the rounds (3 unless given).
#
#   peludrin        100,000 capture records into file 30, records per second, against
#                   sqlite3 inserting as many rows of the same size, one transaction
#                   each, with the record manager's settings (WAL, synchronous=NORMAL,
#                   exclusive locking, 2048-byte pages)
#   keldan -e       closing an event when file 21 is empty, then (after one more) when
#                   100,000 closed events added since share its key (the first call
#                   after they were added, and the later ones)
#   server memory   resident size after reading every record of 30 files of 10 MB
#   server exit     after kuvdb stop and after SIGTERM, idle: until the process has
#                   ended (and, apart, until its parent has reaped it)
#   start-up        keldan posting one event, and talvor -login then -logout run by
#                   sh, each against sh -c '/bin/true; /bin/true' of the same round
#                   (the whole process each; the median of 15 runs a round)
#
# Needs python3 (to make the test data) and sqlite3 (apt-get install sqlite3).
set -euo pipefail

after=$(cd "${1:?usage: whole_process.sh BIN [BIN_BEFORE] [ROUNDS]}" && pwd)
before=${2:+$(cd "$2" && pwd)}
rounds=${3:-3}
for tool in python3 sqlite3; do
  command -v "$tool" >/dev/null || { echo "whole_process.sh: $tool is needed" >&2; exit 2; }
done
builds=(after)
[ -n "$before" ] && builds=(before after)
bin_of() { if [ "$1" = before ]; then echo "$before"; else echo "$after"; fi; }

work=$(mktemp -d /tmp/kuvwp.XXXXXX)
cleanup() {
  for b in "${builds[@]}"; do
    XDG_RUNTIME_DIR=$work/run-$b "$(bin_of "$b")/kuvdb" stop >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# The workstation: a plain PC whose identity comes from its master environment.
printf 'V_USER=alice\nV_SERVER=FS1\nV_STATION=WS01\nV_GROUPS=STAFF\n' >"$work/env"
printf '[dos]\nversion=6.22\nenvironment=%s\n' "$work/env" >"$work/host.ini"
export KUV_HOST=$work/host.ini XDG_DATA_HOME=$work/data
mkdir -p "$work/data"

now_ns() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Results: one line "measure build value" each, in $work/results.
note() { echo "$1 $2 $3" >>"$work/results"; }

use() {  # use BUILD: its runtime directory and programs
  export XDG_RUNTIME_DIR=$work/run-$1
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  B=$(bin_of "$1")
}
server_pid() { cat "$XDG_RUNTIME_DIR/kuv/btrieve.pid" 2>/dev/null || true; }
ended() { [ ! -r "/proc/$1/stat" ] || awk '{ exit !($3 == "Z") }' "/proc/$1/stat"; }
start_server() { "$B/btrieve" /m:48 /p:4096 /u:4 /e; }
stop_server() {
  local pid; pid=$(server_pid)
  "$B/kuvdb" stop >/dev/null 2>&1 || true
  if [ -n "$pid" ]; then while ! ended "$pid"; do sleep 0.005; done; fi
}

echo "making the test data in $work ..." >&2
python3 - "$work" <<'EOF'
import json, struct, sys
work = sys.argv[1]
# A capture file: its header, then 100,000 type 2 records (open, read, closed).
t = (10, 30, 0, 6, 15)  # hour, minute, second, month, day
with open(work + "/capture.dat", "wb") as f:
    f.write(struct.pack("<BH15sHBBBBBB3s", 0, 26, b"Velmo PeluTSR \0", 2024, 15, 6, 6, 10, 30, 0, b"\x1a\x03\x90"))
    for i in range(100000):
        strings = [b"FILE%06d.TXT" % i, b"BOB", b"FS1", b"SYS:DATA\\PROJECTS"]
        body = b"".join(bytes([len(s)]) + s for s in strings)
        fixed = struct.pack("<B6sBBBBII5BH5BHHH", 2, b"\0" * 6, 1, 0x20, 0, 0, 100, 200,
                            *t, 2024, *t, 2024, 0x15, 0)
        rest = fixed + body
        f.write(struct.pack("<H", len(rest)) + rest)
# The same number of rows of the file-activity record's size, for sqlite3.
with open(work + "/inserts.sql", "w") as f:
    f.write("PRAGMA locking_mode=EXCLUSIVE;\nPRAGMA synchronous=NORMAL;\n")
    for i in range(100000):
        f.write("INSERT INTO r(data) VALUES(randomblob(526));\n")
# 100,000 closed events of one key, as keldan -T:BACKUP posts them for this workstation.
with open(work + "/closed.jsonl", "w") as f:
    for i in range(100000):
        f.write(json.dumps({"tag": "BACKUP", "level": 1, "server": "FS1", "userId": "alice", "station": "WS01",
                            "groups": "STAFF", "startTime": 1000 + i, "endTime": 2000 + i}) + "\n")
# 20,000 file-activity records: a file of about 10 MB.
with open(work + "/activity.jsonl", "w") as f:
    for i in range(20000):
        f.write(json.dumps({"path": "F:\\DATA\\FILE%06d.TXT" % i + "x" * 150, "operation": 2, "server": "FS1",
                            "userId": "alice", "station": "WS01", "groups": "STAFF", "startTime": i,
                            "endTime": i}) + "\n")
EOF

# ---- peludrin against sqlite3 -------------------------------------------------------------
peludrin_round() {
  use "$1"
  local ds=$work/pel-$1; rm -rf "$ds"; mkdir -p "$ds"
  start_server
  "$B/kuvdb" create "$ds/P.DSD" 30 >/dev/null
  local t0 t1; t0=$(now_ns)
  "$B/peludrin" -D:"$ds/P.DSD" -F:"$work/capture.dat" >/dev/null
  t1=$(now_ns)
  local n; n=$("$B/kuvdb" dump "$ds/P.DSD" 30 | wc -l)
  stop_server
  [ "$n" = 100000 ] || { echo "peludrin ($1) inserted $n records" >&2; exit 1; }
  local rate; rate=$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.0f", 100000 / (ns / 1e9) }')
  note peludrin "$1" "$rate"
  # Against the sqlite3 run just before it.
  note peludrin-ratio "$1" "$(awk -v a="$rate" -v s="$last_bare" 'BEGIN { printf "%.2f", a / s }')"
}
sqlite_round() {
  local db=$work/bare.db; rm -f "$db" "$db-wal" "$db-shm"
  sqlite3 "$db" "PRAGMA page_size=2048; PRAGMA journal_mode=WAL; CREATE TABLE r(id INTEGER PRIMARY KEY, data BLOB NOT NULL);" >/dev/null
  local t0 t1; t0=$(now_ns)
  sqlite3 "$db" <"$work/inserts.sql" >/dev/null
  t1=$(now_ns)
  last_bare=$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.0f", 100000 / (ns / 1e9) }')
  note sqlite3 bare "$last_bare"
}

# ---- keldan -e ----------------------------------------------------------------------------
keldan_ms() {  # one keldan -e on the dataset, in ms
  local t0 t1; t0=$(now_ns)
  "$B/keldan" -T:BACKUP -D:"$1" -E >/dev/null 2>&1
  t1=$(now_ns)
  awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e6 }'
}
keldan_round() {
  use "$1"
  local ds=$work/kel-$1; rm -rf "$ds"; mkdir -p "$ds"
  start_server
  "$B/kuvdb" create "$ds/E.DSD" 21 >/dev/null
  note keldan-none "$1" "$(keldan_ms "$ds/E.DSD")"
  # A second one finds the first record of the key closed and searches on: the
  # search's index is made here, while the file is small, as a file of events
  # starts. The file then grows, and the server has an idle moment to copy its
  # log back.
  keldan_ms "$ds/E.DSD" >/dev/null
  "$B/kuvdb" insert "$ds/E.DSD" 21 <"$work/closed.jsonl" >/dev/null
  sleep 2
  note keldan-first "$1" "$(keldan_ms "$ds/E.DSD")"
  local later=()
  for _ in 1 2 3; do later+=("$(keldan_ms "$ds/E.DSD")"); done
  note keldan-later "$1" "$(printf '%s\n' "${later[@]}" | median)"
  # keldan posted closed events: none was open, and every one of the same key.
  local open; open=$("$B/kuvdb" dump "$ds/E.DSD" 21 | grep -c '"endTime":0[,}]' || true)
  stop_server
  [ "$open" = 0 ] || { echo "keldan ($1) left $open open events" >&2; exit 1; }
}

# ---- server memory ------------------------------------------------------------------------
make_large_files() {
  use "${builds[-1]}"
  mkdir -p "$work/mem"
  start_server
  "$B/kuvdb" create "$work/mem/M0.DSD" 30 >/dev/null
  "$B/kuvdb" insert "$work/mem/M0.DSD" 30 <"$work/activity.jsonl" >/dev/null
  for i in $(seq 1 29); do "$B/kuvdb" create "$work/mem/M$i.DSD" 30 >/dev/null; done
  stop_server
  local big; big=$(ls "$work/mem"/M0_*.B)
  for i in $(seq 1 29); do cp "$big" "$(ls "$work/mem"/M${i}_*.B)"; done
}
memory_round() {
  use "$1"
  start_server
  local pid; pid=$(server_pid)
  for i in $(seq 0 29); do "$B/kuvdb" dump "$work/mem/M$i.DSD" 30 >/dev/null; done
  note memory-rss "$1" "$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
  note memory-peak "$1" "$(awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")"
  stop_server
}

# ---- server exit --------------------------------------------------------------------------
exit_round() {
  use "$1"
  for how in stop term; do
    start_server
    local pid; pid=$(server_pid)
    sleep 0.2  # idle
    local t0 t1 t2; t0=$(now_ns)
    if [ "$how" = stop ]; then "$B/kuvdb" stop >/dev/null; else kill -TERM "$pid"; fi
    while ! ended "$pid"; do :; done
    t1=$(now_ns)
    while kill -0 "$pid" 2>/dev/null; do sleep 0.001; done
    t2=$(now_ns)
    note "exit-$how" "$1" "$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.1f", ns / 1e6 }')"
    note "reaped-$how" "$1" "$(awk -v ns=$((t2 - t0)) 'BEGIN { printf "%.1f", ns / 1e6 }')"
  done
}

# ---- start-up ----------------------------------------------------------------------------
wall_ms() {  # the whole command, in ms (bash's clock: no process of its own)
  local t0=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", (b - a) * 1000 }'
}
startup_round() {
  use "$1"
  local ds=$work/su-$1; rm -rf "$ds"; mkdir -p "$ds"
  start_server
  "$B/kuvdb" create "$ds/E.DSD" 21 >/dev/null
  "$B/kuvdb" create "$ds/M.DSD" 12 13 14 16 17 19 >/dev/null
  echo '{"applicationId":1,"tag":"WP","freeCopies":30000}' | "$B/kuvdb" insert "$ds/M.DSD" 13 >/dev/null
  local anchor=() keldan=() talvor=() i
  for i in $(seq 1 15); do
    anchor+=("$(wall_ms sh -c '/bin/true; /bin/true')")
    keldan+=("$(wall_ms "$B/keldan" -T:BOOT -L:1 -D:"$ds/E.DSD")")
    talvor+=("$(wall_ms sh -c "'$B/talvor' -login -t:WP -d:'$ds/M.DSD'; '$B/talvor' -logout -t:WP -d:'$ds/M.DSD'")")
  done
  local posted; posted=$("$B/kuvdb" dump "$ds/E.DSD" 21 | wc -l)
  stop_server
  [ "$posted" = 15 ] || { echo "keldan ($1) posted $posted events" >&2; exit 1; }
  local a k t
  a=$(printf '%s\n' "${anchor[@]}" | median)
  k=$(printf '%s\n' "${keldan[@]}" | median)
  t=$(printf '%s\n' "${talvor[@]}" | median)
  note startup-anchor "$1" "$a"
  note startup-keldan "$1" "$k"
  note startup-talvor "$1" "$t"
  note startup-keldan-ratio "$1" "$(awk -v k="$k" -v a="$a" 'BEGIN { printf "%.2f", k / a }')"
  note startup-talvor-ratio "$1" "$(awk -v t="$t" -v a="$a" 'BEGIN { printf "%.2f", t / a }')"
}

make_large_files
for r in $(seq 1 "$rounds"); do
  echo "round $r of $rounds ..." >&2
  for b in "${builds[@]}"; do sqlite_round; peludrin_round "$b"; done
  for b in "${builds[@]}"; do keldan_round "$b"; done
  for b in "${builds[@]}"; do memory_round "$b"; done
  for b in "${builds[@]}"; do exit_round "$b"; done
  for b in "${builds[@]}"; do startup_round "$b"; done
done

value() { awk -v m="$1" -v b="$2" '$1 == m && $2 == b { print $3 }' "$work/results" | median; }
row() {  # row MEASURE LABEL UNIT GOAL
  local line; line=$(printf '%-42s' "$2")
  for b in "${builds[@]}"; do line+=$(printf ' %14s' "$(value "$1" "$b") $3"); done
  echo "$line   $4"
}
echo
echo "medians of $rounds rounds"
header=$(printf '%-42s' "measure"); for b in "${builds[@]}"; do header+=$(printf ' %14s' "$b"); done
echo "$header   goal"
bare=$(value sqlite3 bare)
echo "$(printf '%-42s %14s' "sqlite3, one transaction a row" "$bare rec/s")"
row peludrin "peludrin, 100,000 records into file 30" "rec/s" ">= 0.8 x sqlite3"
row peludrin-ratio "  peludrin / sqlite3 of the same round" "x" ">= 0.80"
row keldan-none "keldan -e, file 21 empty" ms ""
row keldan-first "keldan -e, 100,000 closed: first call" ms "< 50 ms"
row keldan-later "keldan -e, 100,000 closed: later calls" ms "< 50 ms"
row memory-rss "server resident size, 30 files read" MB "<= 64 MB"
row memory-peak "server peak resident size" MB "<= 64 MB"
row exit-stop "server ended after kuvdb stop" ms "< 100 ms"
row exit-term "server ended after SIGTERM" ms "< 100 ms"
row startup-anchor "sh -c '/bin/true; /bin/true'" ms ""
row startup-keldan "keldan posting one event" ms ""
row startup-keldan-ratio "  keldan / sh of the same round" "x" "<= 1.3"
row startup-talvor "talvor -login, -logout in sh" ms ""
row startup-talvor-ratio "  talvor / sh of the same round" "x" "<= 2"
row reaped-stop "... and reaped by its parent (stop)" ms ""
row reaped-term "... and reaped by its parent (SIGTERM)" ms ""
echo
echo "each round: measure build value"
cat "$work/results"
