#!/usr/bin/env bash
# Fuzzes every target of a "fuzz" build, all at once, each in processes of its own.
#
#   [RUNS=N] tests/fuzz/run-fuzzers.sh BUILD_DIR SECONDS [TARGET[:PROCESSES]...]
#
# Each target runs for SECONDS, or until it has made RUNS executions when RUNS is given.
# A target given as TARGET:P runs in P processes at once (libFuzzer's -jobs=P -workers=P)
# over one shared corpus, each making RUNS / P executions (rounded up), so that the slower targets can
# have more of the machine's cores. Each target starts from its seed corpus
# (tests/fuzz/corpus/<target>, or corpus/archive for the targets that share it) and keeps what it learns in
# BUILD_DIR/fuzz-work/<target>/corpus; failing inputs land in BUILD_DIR/fuzz-work/<target>/
# as crash-*, timeout-*, oom-* or leak-*. The log BUILD_DIR/fuzz-work/<target>.log (and,
# for P processes, BUILD_DIR/fuzz-work/<target>/fuzz-<J>.log, one per process) ends with
# libFuzzer's final statistics. Every input must finish within a second and each process
# stay under 512 MiB.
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
# trips are given room for a model rebuild (run-length) or two blocks of the searching
# encoder and a window turn (LZH). Each is as long as an input may be for the target to
# run about a millisecond an execution or less.
max_len() {
    case $1 in
    roundtrip_rle) echo 65536 ;;
    roundtrip_lzh) echo 4097 ;;  # the encoder's choice and 4 KiB
    # The count and 1 KiB of packed data, which may yield 48 KiB: larger inputs cost
    # more than a millisecond.
    lzh_decode | differential) echo 1027 ;;
    extract_tool) echo 12288 ;;  # room for an entry hidden past the first 8 KiB
    pe_reader | pe_writer) echo 24576 ;;  # the probe program whole
    *) echo 8192 ;;
    esac
}

# The seeds a target starts from: the codec's archive targets share theirs.
corpus_of() {
    case $1 in
    scan_archive | expand_walk | setup_extraction) echo archive ;;
    pe_writer) echo pe_reader ;;
    *) echo "$1" ;;
    esac
}

# AddressSanitizer keeps freed memory from reuse for a while to catch late uses; 64 MiB
# of it (not 256) leaves the processes' size to what the targets and libFuzzer hold.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}

pids=()
given=("${targets[@]}")
targets=()
processes=()
for g in "${given[@]}"; do
    t=${g%%:*}
    p=1
    [ "$g" != "$t" ] && p=${g#*:}
    targets+=("$t")
    processes+=("$p")
    work=$build/fuzz-work/$t
    mkdir -p "$work/corpus"
    options=(-max_total_time="$seconds" -timeout=1 -rss_limit_mb=512 -max_len="$(max_len "$t")"
             -print_final_stats=1 -artifact_prefix="$work/")
    [ -n "${RUNS:-}" ] && options+=(-runs=$(((RUNS + p - 1) / p)))  # at least RUNS in all
    [ "$p" -gt 1 ] && options+=(-jobs="$p" -workers="$p")
    (
        cd "$work" || exit 1
        exec "$build/tests/fuzz/fuzz_$t" "${options[@]}" "$work/corpus" "$here/corpus/$(corpus_of "$t")"
    ) >"$build/fuzz-work/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
    # A process of several that stops at a finding leaves its input behind.
    if ! wait "${pids[$i]}" || compgen -G "$build/fuzz-work/${targets[$i]}/[a-z]*-*[0-9a-f]" >/dev/null; then
        echo "${targets[$i]}: FINDING, see $build/fuzz-work/${targets[$i]}.log"
        status=1
    fi
done
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    logs=("$build/fuzz-work/$t.log")
    [ "${processes[$i]}" -gt 1 ] && logs=("$build/fuzz-work/$t"/fuzz-*.log)
    runs=$(cat "${logs[@]}" | awk '/^stat::number_of_executed_units/ {n += $2} END {print n + 0}')
    rate=$(cat "${logs[@]}" | awk '/^stat::average_exec_per_sec/ {n += $2; k++} END {if (k) print int(n / k); else print "?"}')
    last=$(grep -hE '^#[0-9]+' "${logs[@]}" | tail -1)
    echo "$t: $runs executions in ${processes[$i]} process(es), $rate a second each; last status: $last"
done
exit $status
