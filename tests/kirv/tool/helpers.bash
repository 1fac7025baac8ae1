# What every file of the kirv tool's process tests loads (`load helpers`): how the tool
# is started, the checks, the archive layout, the folder tree and the byte helpers.
#
# KIRV is how to start the tool, shell-quoted: the native binary, or the emulator
# followed by kirv.exe (run-group passes it in from CMake). By hand:
#   KIRV=build/native/tools/kirv/kirv bats tests/kirv/tool/usage.bats
# Every case works in a folder of its own (BATS_TEST_TMPDIR) with relative paths, so that
# the same cases run natively and under Wine; what the cases of a file only read is made
# once, in setup_file, in BATS_FILE_TMPDIR.

eval "KIRV_COMMAND=(${KIRV:?KIRV names the tool to test})"
# Relative paths in it are taken from where bats started (BATS_CWD): the cases run elsewhere.
for kirv_word in "${!KIRV_COMMAND[@]}"; do
    if [[ "${KIRV_COMMAND[kirv_word]}" == */* && "${KIRV_COMMAND[kirv_word]}" != /* ]]; then
        KIRV_COMMAND[kirv_word]=$BATS_CWD/${KIRV_COMMAND[kirv_word]}
    fi
done
under_wine=0
case "${KIRV_COMMAND[*]}" in *.exe*) under_wine=1 ;; esac
# The separator of the machine's paths in what the tool says ('\' for kirv.exe); entry
# names keep theirs.
host_separator=/
[ "$under_wine" = 0 ] || host_separator='\'
support=$(cd "$BATS_TEST_DIRNAME/../../support" && pwd)

setup() { cd "$BATS_TEST_TMPDIR"; }

kirv() { "${KIRV_COMMAND[@]}" "$@"; }

# kirv_run ARGS...: runs the tool; leaves its status in $rc, its output in out.bin (bytes)
# and out.txt (text, without carriage returns), its errors in err.txt.
kirv_run() {
    rc=0
    kirv "$@" >out.bin 2>err.txt || rc=$?
    clean_output
}
# clean_output: out.txt and err.txt from out.bin and err.txt, for a run made otherwise.
clean_output() {
    tr -d '\r' <out.bin >out.txt
    sed -i 's/\r$//' err.txt
}

# as_nobody COMMAND...: as an unprivileged user (root passes every permission check).
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# can_drop_rights: cases that need as_nobody run natively as root.
can_drop_rights() { [ "$under_wine" = 0 ] && [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; }
native_only() { [ "$under_wine" = 0 ] || skip "${1:-natively only}"; }

# --- Checks. Each says what was expected and what came, and fails (returns 1; so in a
# case, the first failed check ends it). failed_checks counts the failed checks.
failed_checks=0
fail() {
    failed_checks=$((failed_checks + 1))
    printf 'FAIL: %s\n' "$*" >&2
    return 1
}
expect_rc() {
    [ "$rc" = "$1" ] || fail "$2: exit status $rc, expected $1; stderr: $(head -c 600 err.txt)"
}
expect_err() {
    grep -qF -- "$1" err.txt || fail "$2: stderr lacks \"$1\"; stderr: $(head -c 600 err.txt)"
}
expect_out() {
    grep -qF -- "$1" out.txt || fail "$2: stdout lacks \"$1\"; stdout: $(head -c 600 out.txt)"
}
expect_eq() { [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"; }
expect_file() { [ -f "$1" ] || fail "$2: $1 missing"; }
expect_no_file() { [ ! -e "$1" ] || fail "$2: $1 exists"; }
expect_same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }
# no_temporaries FOLDER WHAT: extraction left no temporary file anywhere below FOLDER.
no_temporaries() {
    local left
    left=$(find "$1" -name '*.tmp' 2>/dev/null)
    [ -z "$left" ] || fail "$2: temporary file left behind: $left"
}
# no_temporaries_here WHAT: create left no temporary file in the current folder.
no_temporaries_here() {
    local left
    left=$(find . -maxdepth 1 -name '*.tmp')
    [ -z "$left" ] || fail "$1: temporary file left behind: $left"
}

# each_row CHECK ROW...: CHECK with each row's '|'-separated columns as its arguments.
# Every row is checked, and every check of a row made: CHECK runs where a failing
# command does not end the case. The case fails at the end if a check of any row
# failed, naming those rows.
each_row() {
    local check=$1 row failed=()
    shift
    for row in "$@"; do
        local columns=() before=$failed_checks
        IFS='|' read -r -a columns <<<"$row"
        "$check" "${columns[@]}" || true
        [ "$failed_checks" = "$before" ] || failed+=("$row")
    done
    [ ${#failed[@]} = 0 ] || fail "$(printf '%s row(s) failed:' ${#failed[@]}; printf '\n  %s' "${failed[@]}")"
}

# --- Fixtures that the tool makes in setup_file. The cases that use one check that the
# tool made it, so that a tool that cannot make it fails those cases by name, not the
# file's set-up.
# fixture_run NAME ARGS...: in setup_file, runs the tool in BATS_FILE_TMPDIR; its status,
# output and errors go to NAME.rc, NAME.out and NAME.err.
fixture_run() {
    local name=$1 status=0
    shift
    kirv "$@" >"$name.out" 2>"$name.err" || status=$?
    echo "$status" >"$name.rc"
}
# fixture_made NAME: the tool made the fixture NAME with exit status 0.
fixture_made() {
    local status
    status=$(cat "$BATS_FILE_TMPDIR/$1.rc")
    [ "$status" = 0 ] || fail "making $1: exit status $status, expected 0; stderr: $(head -c 600 "$BATS_FILE_TMPDIR/$1.err")"
}
# use_fixture NAME...: copies what setup_file made into the case's folder; of what the
# tool made (fixture_run), only what it made with exit status 0.
use_fixture() {
    local name
    for name in "$@"; do
        [ ! -f "$BATS_FILE_TMPDIR/$name.rc" ] || fixture_made "$name"
        cp -a "$BATS_FILE_TMPDIR/$name" . 2>/dev/null || fail "$name: not made in setup_file"
    done
}

# --- Bytes.
hex() { od -An -tx1 -v "$1" | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//'; }
# from_hex "61 62" > file
from_hex() {
    local escaped="" b
    for b in $1; do escaped+="\\x$b"; done
    printf "%b" "$escaped"
}
repeat_hex() { local out="" i; for ((i = 0; i < $2; i++)); do out+="$1 "; done; echo "$out"; }
size_of() { stat -c %s "$1"; }
mtime_of() { stat -c %Y "$1"; }
# A byte at an offset of a file, as two hex digits, and its replacement.
byte_at() { od -An -tx1 -j "$2" -N 1 "$1" | tr -d ' \n'; }
flip_byte() {
    local old
    old=$(byte_at "$1" "$2")
    printf "%b" "\\x$(printf '%02x' $((0x$old ^ 0xFF)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
# The archive layout (tests/support/kirv_archive.py): building archives byte by byte,
# reading and changing header fields, offsets of headers, names and packed data.
archive() { python3 "$support/kirv_archive.py" "$@"; }

# A folder tree with sub-folders, a read-only file, text, runs and random bytes,
# and dates from every part of the range.
make_tree() {
    local root=$1
    mkdir -p "$root/sub/deep" "$root/Other"
    printf 'hello, world\n' >"$root/a.txt"
    seq 1 20000 >"$root/sub/numbers.txt"
    head -c 70000 /dev/zero | tr '\0' 'x' >"$root/sub/deep/runs.bin"
    python3 -c "import random,sys; sys.stdout.buffer.write(random.Random(7).randbytes(50000))" >"$root/sub/deep/random.bin"
    : >"$root/Other/empty.txt"
    printf 'keep me\n' >"$root/readonly.txt"
    chmod 444 "$root/readonly.txt"
    touch -d '2001-02-03 04:05:07' "$root/a.txt"
    touch -d '2019-08-09 10:11:12' "$root/sub/numbers.txt"
    touch -d '1999-12-31 23:59:59' "$root/sub/deep/runs.bin"
    touch -d '2024-02-29 12:00:01' "$root/sub/deep/random.bin" "$root/Other/empty.txt" "$root/readonly.txt"
}
TREE_FILES="a.txt sub/numbers.txt sub/deep/runs.bin sub/deep/random.bin Other/empty.txt readonly.txt"
