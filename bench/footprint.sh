#!/usr/bin/env bash
# The program's footprint as users' desktops measure it, with measure.sh (the PSS of the
# program and of every process it starts, on an Xvfb of its own at 1440 × 900 with a fresh
# profile and session bus; read its header). RUNS runs of each case, interleaved:
#   open     first start, the panel open, sampled 5 s after its window maps;
#   closed   first start, the panel closed with the hot key 2 s after it maps, then idle;
#            sampled 62 s after the map (60 s closed), and the frames drawn over the next
#            10 s are counted (Qt Quick's render-loop log: none may be drawn while closed);
#   floor    build/bench/quick_floor: the least Qt Quick window (the panel's size, one card and
#            one line of text, the same render loop), sampled like "open": what any Qt Quick
#            program pays here before its own views (the OpenGL driver, Qt, the QML engine);
#   peer     gnome-todo when it is installed (or the program PEER names, e.g. an earlier build
#            of this one), sampled like "open";
#   world    (only when CASES names it) the panel open and its world opened with a click on the
#            forest tile (after_panel.sh), sampled 14 s after the map, the web engine's
#            processes counted.
# At each sample a hook reads /proc/PID/smaps of the counted processes (and of any process
# below the program that measure.sh missed, such as a web engine's, which the PSS column then
# includes too) and splits the PSS by
# mapping: anonymous memory, the OpenGL stack (Mesa, LLVM, libdrm), Qt (libraries, plugins,
# QML modules), fonts, ICU data, X shared-memory images, the program itself and the rest.
# Prints one line per run and the medians (start in ms, memory in MiB).
# Usage: bench/footprint.sh [RUNS]   (default 7; the built program in build/; MEASURE_SH names
#        measure.sh when it is not on the PATH; PROGRAM overrides build/moxiwell; CASES picks
#        cases, e.g. CASES="open closed" or CASES="open world")
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
measure=${MEASURE_SH:-$(command -v measure.sh || true)}
[ -n "$measure" ] && [ -x "$measure" ] || { echo "measure.sh not found: set MEASURE_SH" >&2; exit 2; }
program=${PROGRAM:-$(pwd)/build/moxiwell}
[ -x "$program" ] || { echo "no program at $program: build first" >&2; exit 2; }
cases=${CASES:-open closed floor peer}
floor=$(dirname "$program")/bench/quick_floor
[ -x "$floor" ] || cases=${cases//floor/}
peer=${PEER:-$(command -v gnome-todo || true)}
[ -n "$peer" ] || cases=${cases//peer/}
after_panel=$(pwd)/bench/after_panel.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 777 "$scratch" # measure.sh may run the program as another user
[ "$(id -u)" = 0 ] && export MEASURE_AS_ROOT=1

# The hook: the PSS of every mapping of the counted processes, and of the processes below the
# program that were not counted, summed by kind, one "kind KiB" line each into $1; with
# FRAMES set, then the frames the program logs over 10 s ("frames N").
cat > "$scratch/hook.sh" <<'HOOK'
out=$1
pids=" $MEASURE_PIDS "
added=0
below() {
  local p
  for p in $(ps -o pid= --ppid "$1"); do
    if [[ "$pids" != *" $p "* ]]; then
      pids+="$p "
      added=$((added + $(awk '/^Pss:/ { s = $2 } END { print s + 0 }' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
    fi
    below "$p"
  done
}
[ -n "${MEASURE_APP_PID:-}" ] && below "$MEASURE_APP_PID"
for p in $pids; do cat "/proc/$p/smaps" 2>/dev/null; done | awk '
  /^[0-9a-f]+-[0-9a-f]+ / {
    path = ""
    for (i = 6; i <= NF; i++) path = path (i > 6 ? " " : "") $i
    if (path == "" || path ~ /^\[/) kind = "anonymous"
    else if (path ~ /SYSV|memfd:|^\/dev\/shm/) kind = "x_shm"
    else if (path ~ /\/dri\/|libGL|libEGL|libgbm|libglapi|libgallium|libLLVM|libdrm|libvulkan|libxshmfence|\/dev\/dri/) kind = "gl_stack"
    else if (path ~ /libQt6|\/qt6\//) kind = "qt"
    else if (path ~ /\.(ttf|otf|ttc|pcf|pfb)|fontconfig|\/fonts\//) kind = "fonts"
    else if (path ~ /libicudata/) kind = "icu_data"
    else if (path ~ /moxiwell/) kind = "program"
    else kind = "other"
    next
  }
  /^Pss:/ { sum[kind] += $2 }
  END { for (k in sum) print k, sum[k] }' > "$out"
echo "added $added" >> "$out"
if [ -n "${FRAMES:-}" ]; then
  log=$MEASURE_RUN/stderr.log
  before=$(grep -ci "frame rendered" "$log" || true)
  sleep 10
  after=$(grep -ci "frame rendered" "$log" || true)
  echo "frames $((after - before))" >> "$out"
fi
HOOK

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
kinds="anonymous gl_stack qt fonts icu_data x_shm program other"

# one CASE RUN: measures once and appends "start pss kind=KiB... [frames]" to $scratch/CASE
one() {
  local name=$1 idle=5 frames= cmd=("$program")
  case $name in
    closed) idle=62; frames=1; cmd=(bash "$after_panel" "key ctrl+alt+t" "$program") ;;
    world) idle=14; cmd=(bash "$after_panel" "mousemove 1202 488 click 1" "$program") ;;
    peer) cmd=("$peer") ;;
    floor) cmd=("$floor") ;;
  esac
  : > "$scratch/split"
  chmod 666 "$scratch/split"
  local line
  line=$(FRAMES=$frames MEASURE_IDLE_S=$idle MEASURE_HOOK="bash $scratch/hook.sh $scratch/split" \
    QT_LOGGING_RULES=${frames:+qt.scenegraph.time.renderloop.debug=true} \
    "$measure" "${cmd[@]}" || true)
  local ms pss
  read -r ms pss _ <<<"$line"
  # A run without a window (or a failed measure.sh) is reported and left out of the medians.
  if [ -z "$ms" ] || [ "$ms" -lt 0 ]; then
    printf '%-7s run %d: failed (no window)\n' "$name" "$2"
    return
  fi
  # with the processes below the program that measure.sh did not count
  pss=$(( ${pss:-0} + $(awk '$1 == "added" { print $2 }' "$scratch/split" | tail -1 || echo 0) + 0 ))
  local extra="" k v
  for k in $kinds; do
    v=$(awk -v k="$k" '$1 == k { print $2 }' "$scratch/split")
    extra+=" ${v:-0}"
  done
  v=$(awk '$1 == "frames" { print $2 }' "$scratch/split")
  echo "$ms ${pss:-0}$extra ${v:--}" >> "$scratch/$name"
  printf '%-7s run %d: start %s ms, PSS %s MiB' "$name" "$2" "$ms" "$(mib "${pss:-0}")"
  [ -n "$frames" ] && printf ', frames in 10 s: %s' "${v:--}"
  echo
}

for i in $(seq "$runs"); do
  for c in $cases; do one "$c" "$i"; done
done

echo
printf '%-7s %8s %8s' case start_ms PSS_MiB
for k in $kinds; do printf ' %9s' "$k"; done
printf ' %s\n' frames_10s
for c in $cases; do
  [ -s "$scratch/$c" ] || { printf '%-7s every run failed\n' "$c"; continue; }
  printf '%-7s %8s %8s' "$c" "$(median $(awk '{ print $1 }' "$scratch/$c"))" \
    "$(mib "$(median $(awk '{ print $2 }' "$scratch/$c"))")"
  col=3
  for k in $kinds; do
    printf ' %9s' "$(mib "$(median $(awk -v c=$col '{ print $c }' "$scratch/$c"))")"
    col=$((col + 1))
  done
  printf ' %s\n' "$(awk -v c=$col '{ print $c }' "$scratch/$c" | sort -n | tail -1)"
done
echo "(medians of $runs runs; frames_10s is the most of any run, '-' where not counted)"
if [[ " $cases " == *" open "* && " $cases " == *" world "* ]] && [ -s "$scratch/open" ] &&
  [ -s "$scratch/world" ]; then
  added=$(awk -v w="$(median $(awk '{ print $2 }' "$scratch/world"))" \
    -v o="$(median $(awk '{ print $2 }' "$scratch/open"))" 'BEGIN { print w - o }')
  echo "the opened world adds $(mib "$added") MiB (the medians' difference, world minus open)"
fi
