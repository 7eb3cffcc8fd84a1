#!/usr/bin/env bash
# The memory the opened world adds, measured as users' desktops measure it, with measure.sh
# (the PSS of the program and of every process it starts, on an Xvfb of its own at
# 1440 × 900 with a fresh profile; read its header). measure.sh finds those processes by a
# mark in their environment, which the web engine's processes (QtWebEngineProcess) write over
# when they rename themselves; a hook at the sampling moment adds every process below the
# program that measure.sh did not count. The engine's processes make themselves unreadable to
# other users, so as root everything runs as root (MEASURE_AS_ROOT=1). RUNS runs of each,
# interleaved: the program with its panel open and the world never opened, then the same with
# the world opened by a click on the forest tile once the panel shows (world_open.sh). Both are sampled 14 s after
# the panel's window maps. Prints the medians in MiB, the difference, and the processes of the
# last run with the world.
# Usage: bench/world_footprint.sh [RUNS]   (default 5; the built program in build/; MEASURE_SH
#        names measure.sh when it is not on the PATH)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
measure=${MEASURE_SH:-$(command -v measure.sh || true)}
[ -n "$measure" ] && [ -x "$measure" ] || { echo "measure.sh not found: set MEASURE_SH" >&2; exit 2; }
program=$(pwd)/build/moxiwell
opener=$(pwd)/bench/world_open.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 777 "$scratch" # measure.sh may run the program as another user
[ "$(id -u)" = 0 ] && export MEASURE_AS_ROOT=1

# The hook: the PSS and RSS of every process below the program that measure.sh left out, one
# line each (pid ppid name pss rss), into the file named by its argument.
cat > "$scratch/below.sh" <<'HOOK'
out=$1
counted=" $MEASURE_PIDS "
below() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do
    if [[ "$counted" != *" $p "* ]]; then
      awk -v p="$p" -v pp="$1" -v n="$(cat /proc/$p/comm 2>/dev/null)" \
        '/^Pss:/ { s = $2 } /^Rss:/ { r = $2 } END { if (NR) print p, pp, n, s + 0, r + 0 }' \
        "/proc/$p/smaps_rollup" 2>/dev/null >> "$out"
    fi
    below "$p"
  done
}
below "$MEASURE_APP_PID"
HOOK
chmod 755 "$scratch/below.sh"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

closed=()
opened=()
for i in $(seq "$runs"); do
  closed+=("$(MEASURE_IDLE_S=14 "$measure" "$program" | awk '{ print $2 }')")
  : > "$scratch/detail"
  : > "$scratch/below"
  chmod 666 "$scratch/detail" "$scratch/below"
  app=$(MEASURE_IDLE_S=14 MEASURE_DETAIL="$scratch/detail" \
    MEASURE_HOOK="bash $scratch/below.sh $scratch/below" "$measure" "$opener" "$program" \
    | awk '{ print $2 }')
  opened+=("$((app + $(awk '{ s += $4 } END { print s + 0 }' "$scratch/below")))")
  echo "run $i: world never opened $(mib "${closed[-1]}") MiB, world open $(mib "${opened[-1]}") MiB"
done
c=$(median "${closed[@]}")
o=$(median "${opened[@]}")
echo "median PSS, panel open, world never opened: $(mib "$c") MiB"
echo "median PSS, world open:                     $(mib "$o") MiB"
echo "the opened world adds:                      $(mib $((${o%.*} - ${c%.*}))) MiB"
echo "processes of the last run with the world (pid ppid name PSS-KiB RSS-KiB):"
grep -hv '^#' "$scratch/detail" "$scratch/below" | sed 's/^/  /'
