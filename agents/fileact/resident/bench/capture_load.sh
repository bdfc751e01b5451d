#!/usr/bin/env bash
# Times file-heavy workloads with and without the capture library:
#   plain        the library not loaded
#   loaded       loaded, no resident copy installed
#   off          loaded, a copy installed with capture off
#   on           loaded, capture on
# Usage: capture_load.sh BUILD_DIR [CYCLES] [TREE]
# Each figure is the median of seven runs in CPU seconds; the ratios are to plain.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
cycles=${2:-10000}
tree=${3:-/usr/include}
lib=$build/lib/libvpelutsr.so
work=$(mktemp -d /tmp/kuvloadXXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/data" "$work/files"
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
unset KUV_HOST

# Median of seven runs of a command, in CPU seconds (user and system) of the
# command and its children: steadier than wall time on a busy machine.
best() {
    local runs=()
    for _ in 1 2 3 4 5 6 7; do
        runs+=("$( { /usr/bin/time -f '%U %S' "$@" >/dev/null; } 2>&1 | tail -1 | awk '{ print $1 + $2 }')")
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n 4p
}
cycle=("$build/bin/capture_workload" "$work/files" "$cycles")
archive=(tar -cf "$work/tree.tar" -C "$(dirname "$tree")" "$(basename "$tree")")

declare -A t
run() {  # run KIND WORKLOAD: the workload's command, with the library for every kind but plain
    local -n cmd=$2
    if [ "$1" = plain ]; then best "${cmd[@]}"; else best env LD_PRELOAD="$lib" "${cmd[@]}"; fi
}
for w in cycle archive; do
    t[$w.plain]=$(run plain $w)
    t[$w.loaded]=$(run loaded $w)
done
"$build/bin/vpelutsr" -R -S:65000 >/dev/null
for w in cycle archive; do t[$w.off]=$(run off $w); done
"$build/bin/vpelutsr" -ON >/dev/null
for w in cycle archive; do t[$w.on]=$(run on $w); done
records=$(stat -c %s "$work/data/kuv/file.dat")
"$build/bin/vpelutsr" -U >/dev/null || true

printf '%-8s %9s %9s %9s %9s   %s\n' workload plain loaded off on "on/plain off/plain"
for w in cycle archive; do
    printf '%-8s %9.4f %9.4f %9.4f %9.4f   %.2f %.2f\n' $w ${t[$w.plain]} ${t[$w.loaded]} ${t[$w.off]} ${t[$w.on]} \
        "$(echo "${t[$w.on]} / ${t[$w.plain]}" | bc -l)" "$(echo "${t[$w.off]} / ${t[$w.plain]}" | bc -l)"
done
echo "capture file after the runs: $records bytes"
