#!/usr/bin/env bash
# Whole-run benchmark: converts generated projects with porteval-cli (filter None, every
# category) with one job (--jobs 1) and with two (--jobs 2), and compares, in the same run on
# the same pictures, with two references:
#   - ImageMagick 6: mogrify -scale 200% -format png writing paletted PNG (PNG8), which only
#     doubles the pictures (no cutting, no transparency);
#   - the floor: zlib compress2 at level 5 of every picture's doubled index rows (bench-floor),
#     what writing those PNG files cannot avoid, on one thread.
# The ratios to the floor: one job's cpu time to the floor's cpu time, and two jobs' wall time
# to the floor's wall time (two jobs need two free cores: see `uptime`).
# Then the Super2xSaI run's cost per chip set (17 tool passes each), with one job and two.
#
#   bench/bench_whole_run.sh [PICTURES...]      (default: 200 1000)
#
# Environment: PORTEVAL_BUILD_DIR (default build), BENCH_WORK_DIR (default
# <build>/bench-whole-run), BENCH_REPEAT (default 3: each time is the fastest of that many,
# wall and cpu each on its own). Times are seconds; "cpu" is user + system time. Peak memory
# is the maximum resident set size that /usr/bin/time reports.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${PORTEVAL_BUILD_DIR:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
work=${BENCH_WORK_DIR:-$build/bench-whole-run}
repeat=${BENCH_REPEAT:-3}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(200 1000)

scripts/setup --with-bench-tools

jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs" --target porteval-cli 2xsai make-sample-project
have_floor=1
if ! cmake --build "$build" -j "$jobs" --target bench-floor >/dev/null 2>&1; then
    have_floor=0
    echo "note: no target bench-floor (bench/CMakeLists.txt adds it with add_subdirectory(floor));" >&2
    echo "      the floor column stays empty." >&2
fi

mkdir -p "$work"
timing=$work/time.txt
run_dir=$work/run # the converter's start-up folder: its exchange files go here
mkdir -p "$run_dir"

# prepare: what every timed run starts from (a removed output folder); set per stage below.
prepare() { :; }

# best_of CMD...: runs CMD $repeat times (its output discarded), each after `prepare`; sets wall
# and cpu to the fastest wall and cpu times seen (each on its own), and peak_mb to the largest
# peak.
best_of() {
    wall="" cpu="" peak_mb=0
    local i w u s m c mb
    for ((i = 0; i < repeat; i++)); do
        prepare
        /usr/bin/time -f '%e %U %S %M' -o "$timing" "$@" >/dev/null 2>"$work/stderr.txt" || {
            echo "failed: $*" >&2
            cat "$work/stderr.txt" >&2
            exit 1
        }
        read -r w u s m < <(tail -n 1 "$timing")
        c=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')
        mb=$(awk -v m="$m" 'BEGIN { printf "%.0f", m / 1024 }')
        if [ -z "$wall" ] || awk -v a="$w" -v b="$wall" 'BEGIN { exit !(a < b) }'; then wall=$w; fi
        if [ -z "$cpu" ] || awk -v a="$c" -v b="$cpu" 'BEGIN { exit !(a < b) }'; then cpu=$c; fi
        if [ "$mb" -gt "$peak_mb" ]; then peak_mb=$mb; fi
    done
}

rate() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", (t > 0 ? n / t : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
row_format='%9s | %6s %6s %4s | %6s %6s %4s | %6s %6s %4s | %6s %6s | %11s %12s\n'

echo "load: $(uptime)"
results=()
# Times by number of jobs: p_* of the filter None runs, s_* of the Super2xSaI ones.
declare -A p_wall p_cpu p_mb s_wall s_cpu s_fast s_fast_cpu
for n in "${sizes[@]}"; do
    project=$work/project-$n
    rm -rf "$project"
    "$build/bin/make-sample-project" --pictures "$n" "$project" >/dev/null
    pictures=$(find "$project" -type f | wc -l)
    echo "== $pictures pictures"

    target=$work/output-$n
    prepare() { rm -rf -- "$target"; }
    for jobs in 1 2; do
        best_of env -C "$run_dir" "$build/bin/porteval-cli" --project "$project" \
            --target "$target" --filter none --categories all --jobs $jobs
        p_wall[$jobs]=$wall p_cpu[$jobs]=$cpu p_mb[$jobs]=$peak_mb
        echo "porteval-cli --jobs $jobs: $wall s (cpu $cpu s), $(rate "$pictures" "$wall") pictures/s, peak $peak_mb MB"
    done
    # mogrify writes its outputs into one folder: the copies are named after their category too.
    flat=$work/mogrify-in-$n
    rm -rf "$flat"
    mkdir -p "$flat"
    for dir in "$project"/*/; do
        category=$(basename "$dir")
        for f in "$dir"*; do cp "$f" "$flat/${category}_$(basename "$f")"; done
    done
    mout=$work/mogrify-out-$n
    prepare() { rm -rf -- "$mout" && mkdir -p -- "$mout"; }
    flat_files=("$flat"/*)
    best_of mogrify -path "$mout" -scale 200% -format png -define png:format=png8 "${flat_files[@]}"
    m_wall=$wall m_cpu=$cpu m_mb=$peak_mb
    echo "mogrify:      $m_wall s (cpu $m_cpu s), $(rate "$pictures" "$m_wall") pictures/s, peak $m_mb MB"
    prepare() { :; }

    f_wall="" f_cpu=""
    if [ $have_floor -eq 1 ]; then
        for ((i = 0; i < repeat; i++)); do
            line=$("$build/bin/bench-floor" "$project")
            w=$(echo "$line" | sed -n 's/^floor: [0-9]* pictures, \([0-9.]*\) s wall, \([0-9.]*\) s cpu.*/\1/p')
            c=$(echo "$line" | sed -n 's/^floor: [0-9]* pictures, \([0-9.]*\) s wall, \([0-9.]*\) s cpu.*/\2/p')
            if [ -z "$f_wall" ] || awk -v a="$w" -v b="$f_wall" 'BEGIN { exit !(a < b) }'; then
                f_wall=$w
            fi
            if [ -z "$f_cpu" ] || awk -v a="$c" -v b="$f_cpu" 'BEGIN { exit !(a < b) }'; then
                f_cpu=$c
            fi
        done
        echo "floor:        $f_wall s (cpu $f_cpu s), compression only"
    fi
    # shellcheck disable=SC2059
    results+=("$(printf "$row_format" "$pictures" \
        "${p_wall[1]}" "${p_cpu[1]}" "${p_mb[1]}" "${p_wall[2]}" "${p_cpu[2]}" "${p_mb[2]}" \
        "$m_wall" "$m_cpu" "$m_mb" "${f_wall:--}" "${f_cpu:--}" \
        "$([ -n "$f_cpu" ] && ratio "${p_cpu[1]}" "$f_cpu" || echo -)" \
        "$([ -n "$f_wall" ] && ratio "${p_wall[2]}" "$f_wall" || echo -)")")
done

# Super2xSaI: the chip sets of the first project, with and without the transparency correction.
project=$work/project-${sizes[0]}
chipsets=$(find "$project/ChipSet" -type f | wc -l)
if [ "$chipsets" -gt 0 ]; then
    echo "== Super2xSaI on $chipsets chip sets"
    target=$work/output-super2xsai
    prepare() { rm -rf -- "$target"; }
    for jobs in 1 2; do
        best_of env -C "$run_dir" "$build/bin/porteval-cli" --project "$project" \
            --target "$target" --filter super2xsai --categories ChipSet --jobs $jobs
        s_wall[$jobs]=$wall s_cpu[$jobs]=$cpu
        best_of env -C "$run_dir" "$build/bin/porteval-cli" --project "$project" \
            --target "$target" --filter super2xsai --categories ChipSet \
            --no-correct-transparency --jobs $jobs
        s_fast[$jobs]=$wall s_fast_cpu[$jobs]=$cpu
    done
    best_of env -C "$run_dir" "$build/bin/porteval-cli" --project "$project" \
        --target "$target" --filter none --categories ChipSet --jobs 1
    s_none=$wall s_none_cpu=$cpu
    prepare() { :; }
fi

echo
echo "Whole run, filter None, every category (fastest of $repeat; seconds; cpu = user + system):"
printf '%9s | %-18s | %-18s | %-18s | %-13s | %-24s\n' "" "--jobs 1" "--jobs 2" "mogrify" \
    "floor" "ratio to the floor"
# shellcheck disable=SC2059
printf "$row_format" pictures wall cpu MB wall cpu MB wall cpu MB wall cpu "jobs 1 cpu" "jobs 2 wall"
for line in "${results[@]}"; do printf '%s\n' "$line"; done
if [ "$chipsets" -gt 0 ]; then
    per() { awk -v t="$1" -v c="$2" -v n="$chipsets" 'BEGIN { printf "%.3f s (cpu %.3f s)", t / n, c / n }'; }
    echo
    echo "Chip sets: $chipsets; per chip set (Super2xSaI: 16 autotile passes + 1 tileset pass of the tool):"
    echo "  filter None, --jobs 1:                                    $(per "$s_none" "$s_none_cpu")"
    echo "  filter Super2xSaI, --jobs 1:                              $(per "${s_wall[1]}" "${s_cpu[1]}")"
    echo "  filter Super2xSaI, --jobs 2:                              $(per "${s_wall[2]}" "${s_cpu[2]}")"
    echo "  filter Super2xSaI, no transparency correction, --jobs 1:  $(per "${s_fast[1]}" "${s_fast_cpu[1]}")"
    echo "  filter Super2xSaI, no transparency correction, --jobs 2:  $(per "${s_fast[2]}" "${s_fast_cpu[2]}")"
fi
