# -j N: whatever the number of threads, the tool does what it does with one: the same
# archive byte for byte, the same files with the same times and attributes, the same
# messages, listing and progress in the same order, the same exit status, and no
# temporary file left. Each case runs its command once per number of JOBS, each in a
# folder of its own holding the same inputs, and compares every run with -j 1's.
load helpers

JOBS="1 2 8"

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    mkdir -p inputs
    make_tree inputs/tree
    # Many small files in folders (more entries than threads have room for at once),
    # and a file over the size that workers pack in memory, between small ones.
    python3 - <<'PY'
import os, random
r = random.Random(16)
for i in range(240):
    folder = os.path.join("inputs", "many", "d%02d" % (i % 12))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%03d.txt" % i), "w") as f:
        f.write("".join("line %d of file %d\n" % (n, i) for n in range(r.randrange(0, 400))))
os.makedirs("inputs/mixed", exist_ok=True)
for name in ("a.txt", "c.txt"):
    with open(os.path.join("inputs", "mixed", name), "w") as f:
        f.write(name * 1000)
with open("inputs/mixed/b.bin", "wb") as f:
    f.write(bytes(r.randrange(0, 16) for _ in range(9 << 20)))
PY
    (cd inputs && fixture_run good.kirv create -m lzh good.kirv tree many mixed)
    mv inputs/good.* .
    # A flipped byte in the packed data of an entry in the middle.
    cp good.kirv damaged.kirv
    flip_byte damaged.kirv $(($(archive offset damaged.kirv 120 data) + 10))
    # Names that are refused (outside the target, a repeat, one Windows cannot hold)
    # among names that are extracted.
    archive stored refused.kirv a.txt ../up.txt b.txt A.TXT 'c:d.txt' 'con' sub/e.txt
    (cd inputs && fixture_run locked.kirv create -m rle --key 9 locked.kirv tree)
    mv inputs/locked.* .
}

# alike WHAT SETUP COMMAND...: for each number of JOBS, SETUP (a function, in the run's
# folder) and then kirv COMMAND with -j inserted after its first word, in run.N/. Every
# run's exit status, standard output, standard error and the files it left (their bytes;
# below x/ also names, sizes, modes and the files' times) must be -j 1's.
alike() {
    local what=$1 setup=$2 command=$3 j
    shift 3
    rm -rf run.*
    for j in $JOBS; do
        mkdir "run.$j"
        (
            cd "run.$j"
            "$setup"
            rc=0
            kirv "$command" -j "$j" "$@" >out.bin 2>err.txt || rc=$?
            echo "$rc" >rc.txt
            if [ -d x ]; then find x \( -type d -printf '%P/ %m\n' \) -o -printf '%P %s %T@ %m\n' | LC_ALL=C sort >files.txt; else : >files.txt; fi
        )
    done
    for j in $JOBS; do
        no_temporaries "run.$j" "$what, -j $j" || return 1
        [ "$j" = 1 ] && continue
        for f in rc.txt out.bin err.txt files.txt; do
            cmp -s "run.1/$f" "run.$j/$f" ||
                fail "$what: $f of -j $j differs from -j 1's:$(diff "run.1/$f" "run.$j/$f" | head -20)" || return 1
        done
        diff -r --no-dereference -x inputs "run.1" "run.$j" >/dev/null ||
            fail "$what: the files of -j $j differ from -j 1's" || return 1
    done
}

with_inputs() { cp -a "$BATS_FILE_TMPDIR/inputs" .; }
with_archives() { cp "$BATS_FILE_TMPDIR"/{good,damaged,refused,locked}.kirv .; }
# Some of the files already there: refused without -f, kept with -k, replaced with -f.
with_some_files() {
    with_archives
    mkdir -p x/many/d03 x/tree
    printf 'there before\n' >x/many/d03/f015.txt
    printf 'there before\n' >x/tree/a.txt
    touch -d '2000-01-02 03:04:05' x/many/d03/f015.txt x/tree/a.txt
}

created_alike() {
    local method=$1
    shift
    alike "create -m $method $*" with_inputs create -m "$method" "$@" a.kirv -C inputs tree many mixed
}
@test "create writes the same archive and reports for every -j, for each method and setting" {
    each_row created_alike non rle lzh 'lzh|--best' 'lzh|--exact' 'rle|--key|5'
    # (The runs list every entry and show the progress: both must come in the same order.)
    alike "create -v --progress" with_inputs create -m lzh a.kirv -C inputs many mixed tree --progress -v
}

extracted_alike() {
    local archive=$1 setup=$2
    shift 2
    alike "extract $* $archive" "$setup" extract "$@" -C x "$archive" --progress -v
}
@test "extract writes the same files and reports for every -j" {
    each_row extracted_alike \
        'good.kirv|with_archives' \
        'damaged.kirv|with_archives' \
        'refused.kirv|with_archives' \
        'locked.kirv|with_archives' \
        'locked.kirv|with_archives|--key|9' \
        'good.kirv|with_some_files' \
        'good.kirv|with_some_files|-k' \
        'good.kirv|with_some_files|-f' \
        'good.kirv|with_archives|many/d0[37]/*|mixed/b.bin|nothing'
}

tested_alike() { alike "test $*" with_archives test "$@" --progress; }
@test "test gives the same verdicts and reports for every -j" {
    each_row tested_alike good.kirv damaged.kirv refused.kirv locked.kirv 'locked.kirv|--key|9'
}

@test "-j takes 1 to 64 threads" {
    expect_usage() {
        kirv_run test -j "$1" x.kirv
        expect_rc 2 "-j $1"
    }
    each_row expect_usage 0 65 -1 two
}

# The tool's own heap (glibc's, natively; AddressSanitizer replaces it): entries expanded
# on workers are freed in other threads' arenas, which kept them.
@test "extract holds at most twice what may be in flight, at any -j" {
    [ $under_wine = 0 ] || skip "the bound is set for glibc's heap"
    if ldd "${KIRV_COMMAND[0]}" 2>/dev/null | grep -q libasan; then skip "AddressSanitizer's heap"; fi
    # 40 entries as large as workers expand in memory (jobs.h: kInMemory), 64 MiB in flight.
    python3 - <<'PY'
import os
os.makedirs("big", exist_ok=True)
for i in range(40):
    with open("big/f%02d.bin" % i, "wb") as f:
        f.write(bytes([i]) * (8 << 20))
PY
    kirv create -q -m lzh -C big big.kirv .
    rm -rf big
    peak_of() {
        python3 - "$1" "${KIRV_COMMAND[@]}" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[2:] + ["extract", "-q", "-j", sys.argv[1], "-C", "x", "big.kirv"], check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)
PY
    }
    within_bound() {
        local peak
        peak=$(peak_of "$1") || fail "extract -j $1 failed"
        rm -rf x
        [ "$peak" -le 128 ] || fail "extract -j $1: $peak MiB at its peak, more than twice the 64 MiB in flight"
    }
    each_row within_bound 2 8 15 64
}
