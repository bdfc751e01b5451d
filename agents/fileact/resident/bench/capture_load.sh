#!/usr/bin/env bash
# Times file-heavy workloads with and without the capture library:
#   plain        the library not loaded
#   loaded       loaded, no resident copy installed
#   off          loaded, a copy installed with capture off
#   on           loaded, capture on
# The workloads:
#   cycle        capture_workload: CYCLES turns of create, write, close, delete
#   archive      tar -cf of a tree of 2,000 small files (or of TREE), TIMES times
#   copy         cp -r of the same tree, TIMES times
#   builtins     /bin/sh loop of builtin writes and reads (echo > f, read < f), LOOPS turns
# Usage: capture_load.sh BUILD_DIR [CYCLES] [TREE] [ROUNDS] [LOOPS] [TIMES]
# Each round runs every workload once in each kind, the kinds alternating and
# the first of them moving on by one every round, so that a change in the
# machine's load, or whatever the run before leaves behind, falls on all of
# them alike. Each time is the median over the rounds, in CPU seconds (user
# and system) of the commands and their children, for one run of the workload
# (the whole of the TIMES runs for archive and copy); each ratio to plain is
# the median of the rounds' own ratios. The capture file is cut back to its
# header before each run with capture on, so it never reaches the size limit;
# the bytes one run appends are shown.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
cycles=${2:-10000}
tree=${3:-}
rounds=${4:-9}
loops=${5:-2000}
times=${6:-10}
lib=$build/lib/libvpelutsr.so
work=$(mktemp -d /tmp/kuvloadXXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/data" "$work/files"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
unset KUV_HOST
capture=$work/data/kuv/file.dat

if [ -z "$tree" ]; then
    # 2,000 files of 200 to 4,000 bytes in 20 directories.
    tree=$work/tree
    for d in $(seq -w 1 20); do
        mkdir -p "$tree/d$d"
        for f in $(seq -w 1 100); do
            head -c $(( (10#$d * 100 + 10#$f) * 37 % 3800 + 200 )) /dev/zero | tr '\0' x >"$tree/d$d/f$f.txt"
        done
    done
fi

cycle=("$build/bin/capture_workload" "$work/files" "$cycles")
archive=(tar -cf "$work/tree.tar" -C "$(dirname "$tree")" "$(basename "$tree")")
copy=(cp -r "$tree" "$work/copy/@N@")
builtins=(/bin/sh -c "cd '$work/files' && i=0; while [ \$i -lt $loops ]; do echo line > f; read x < f; i=\$((i+1)); done")
workloads=(cycle archive copy builtins)
kinds=(plain loaded off on)

# CPU seconds of N runs of a command and its children, to the millisecond,
# with the library PRELOAD in its environment when not empty (set by the shell
# itself, so that no program more is run for it); @N@ in an argument stands for
# the number of the run (0 to N-1).
cpu() {
    local n=$1 preload=$2 TIMEFORMAT='%3U %3S' out
    shift 2
    rm -rf "$work/copy" "$work/tree.tar"
    mkdir "$work/copy"
    # What the runs before left to write out is not waiting on this one.
    sync
    if [ -n "$preload" ]; then
        out=$( { time for ((i = 0; i < n; i++)); do LD_PRELOAD=$preload "${@//@N@/$i}" >/dev/null 2>&1; done; } 2>&1 )
    else
        out=$( { time for ((i = 0; i < n; i++)); do "${@//@N@/$i}" >/dev/null 2>&1; done; } 2>&1 )
    fi
    awk '{ printf "%.3f\n", $1 + $2 }' <<<"$out"
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Sets the resident copy up for a kind: none, installed with capture off, or on.
state=none
kind() {
    case "$1" in
        plain | loaded)
            [ "$state" = none ] || "$build/bin/vpelutsr" -U >/dev/null || true
            state=none ;;
        off | on)
            [ "$state" = none ] && "$build/bin/vpelutsr" -R -S:65000 >/dev/null
            if [ "$1" = on ] && [ "$state" != on ]; then "$build/bin/vpelutsr" -ON >/dev/null; fi
            if [ "$1" = off ] && [ "$state" = on ]; then "$build/bin/vpelutsr" -OFF >/dev/null; fi
            state=$1 ;;
    esac
}

declare -A t bytes
for ((r = 0; r < rounds; r++)); do
    for w in "${workloads[@]}"; do
        n=1
        [ "$w" = archive ] || [ "$w" = copy ] && n=$times
        for ((j = 0; j < ${#kinds[@]}; j++)); do
            k=${kinds[(r + j) % ${#kinds[@]}]}
            kind "$k"
            [ "$k" = on ] && truncate -s 29 "$capture"
            cmd="$w[@]"
            if [ "$k" = plain ]; then
                t[$w.$k]+=" $(cpu "$n" "" "${!cmd}")"
            else
                t[$w.$k]+=" $(cpu "$n" "$lib" "${!cmd}")"
            fi
            [ "$k" = on ] && bytes[$w]=$(( ($(stat -c %s "$capture") - 29) / n ))
        done
    done
done
kind plain

# The ratios are the medians of each round's own ratio: the kinds of a round
# ran side by side, under the same load.
ratios() {  # ratios KIND WORKLOAD: KIND's time over plain's, round by round
    paste -d' ' <(tr ' ' '\n' <<<"${t[$2.$1]}" | sed '/^$/d') <(tr ' ' '\n' <<<"${t[$2.plain]}" | sed '/^$/d') |
        awk '{ printf "%s ", ($2 > 0 ? $1 / $2 : 0) }'
}
printf '%-9s %8s %8s %8s %8s   %8s %8s %12s\n' workload plain loaded off on on/plain off/plain "bytes/run"
for w in "${workloads[@]}"; do
    declare -A m=()
    for k in "${kinds[@]}"; do
        # shellcheck disable=SC2086
        m[$k]=$(median ${t[$w.$k]})
    done
    # shellcheck disable=SC2046
    printf '%-9s %8.3f %8.3f %8.3f %8.3f   %8.2f %8.2f %12s\n' "$w" "${m[plain]}" "${m[loaded]}" "${m[off]}" "${m[on]}" \
        "$(median $(ratios on "$w"))" "$(median $(ratios off "$w"))" "${bytes[$w]}"
done
