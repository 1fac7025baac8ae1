#!/usr/bin/env bash
# Fuzzes every target of a "fuzz" build, all at once, each in a process of its own.
#
#   [RUNS=N] tests/fuzz/run-fuzzers.sh BUILD_DIR SECONDS [TARGET[:PROCESSES]...]
#
# Each target runs for SECONDS, or until it has made RUNS executions when RUNS is given.
# A target given as TARGET:N runs in libFuzzer's fork mode with N processes (-fork=N),
# so that the slower targets can have more of the machine's cores. Each target starts from its seed corpus (tests/fuzz/corpus/<target>) and keeps
# what it learns in BUILD_DIR/fuzz-work/<target>/corpus; failing inputs land in
# BUILD_DIR/fuzz-work/<target>/ as crash-*, timeout-*, oom-* or leak-*, and the log in
# BUILD_DIR/fuzz-work/<target>.log ends with libFuzzer's final statistics. Every input
# must finish within a second and the process stay under 512 MiB.
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$build"/tests/fuzz/fuzz_*; do targets+=("$(basename "$exe" | sed 's/^fuzz_//')"); done
fi

# The longest input per target: archives and packed streams need little, the round
# trips are given room for several model rebuilds.
max_len() {
    case $1 in
    roundtrip_rle) echo 65536 ;;
    # The encoder's choice and 4 KiB: two blocks of the searching encoder, a window
    # turn; longer inputs cost more than a millisecond an execution.
    roundtrip_lzh) echo 4097 ;;
    extract_tool) echo 32768 ;;  # room for an entry hidden past the first 8 KiB
    *) echo 8192 ;;
    esac
}

pids=()
given=("${targets[@]}")
targets=()
for g in "${given[@]}"; do
    t=${g%%:*}
    fork=()
    [ "$g" != "$t" ] && fork=(-fork="${g#*:}")
    [ -n "${RUNS:-}" ] && fork+=(-runs="$RUNS")
    targets+=("$t")
    work=$build/fuzz-work/$t
    mkdir -p "$work/corpus"
    (
        cd "$work" || exit 1
        exec "$build/tests/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 \
            -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$work/" \
            "$work/corpus" "$here/corpus/$t"
    ) >"$build/fuzz-work/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "${targets[$i]}: FINDING, see $build/fuzz-work/${targets[$i]}.log"
        status=1
    fi
done
for t in "${targets[@]}"; do
    log=$build/fuzz-work/$t.log
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
    # Fork mode prints no final statistics: its last status line counts the executions.
    [ -z "$runs" ] && runs=$(echo "$last" | sed -nE 's/^#([0-9]+).*/\1/p')
    echo "$t: ${runs:-?} executions; last status: $last"
done
exit $status
