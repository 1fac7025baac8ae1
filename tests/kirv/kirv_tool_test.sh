#!/usr/bin/env bash
# Drives the kirv tool as a process, one group of cases per CTest test.
#
#   kirv_tool_test.sh GROUP WORK_DIR KIRV_COMMAND...
#
# KIRV_COMMAND is how to start the tool: the native binary, or the emulator followed
# by kirv.exe. Every case works in WORK_DIR with relative paths, so that the same
# cases run natively and under Wine.
set -u

group=$1
work=$2
shift 2
KIRV=("$@")
here=$(cd "$(dirname "$0")" && pwd)
under_wine=0
case "${KIRV[*]}" in *.exe*) under_wine=1 ;; esac

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

failures=0

kirv() { "${KIRV[@]}" "$@"; }

# run ARGS...: runs the tool; leaves its status in $rc, its output in out.bin (bytes)
# and out.txt (text, without carriage returns), its errors in err.txt.
run() {
    kirv "$@" >out.bin 2>err.txt
    rc=$?
    tr -d '\r' <out.bin >out.txt
    sed -i 's/\r$//' err.txt
}

fail() {
    echo "FAIL [$group]: $*"
    failures=$((failures + 1))
}

expect_rc() { [ "$rc" = "$1" ] || fail "$2: exit status $rc, expected $1; stderr: $(head -c 600 err.txt)"; }
expect_err() { grep -qF -- "$1" err.txt || fail "$2: stderr lacks \"$1\"; stderr: $(head -c 600 err.txt)"; }
expect_out() { grep -qF -- "$1" out.txt || fail "$2: stdout lacks \"$1\"; stdout: $(head -c 600 out.txt)"; }
expect_file() { [ -f "$1" ] || fail "$2: $1 missing"; }
expect_no_file() { [ ! -e "$1" ] || fail "$2: $1 exists"; }
expect_same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }

hex() { od -An -tx1 -v "$1" | tr -s ' \n' '  ' | sed 's/^ *//; s/ *$//'; }
# from_hex "61 62" > file
from_hex() {
    local escaped=""
    for b in $1; do escaped+="\\x$b"; done
    printf "%b" "$escaped"
}
repeat_hex() { local out=""; for ((i = 0; i < $2; i++)); do out+="$1 "; done; echo "$out"; }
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
archive() { python3 "$here/../support/kirv_archive.py" "$@"; }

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

# ---------------------------------------------------------------------------
group_examples() {
    # method | plain bytes | packed bytes
    local cases=(
        "lzh|61|f6 80"
        "lzh|61 62 63|f6 fb bd e0"
        "lzh|61 61 61 61|f6 c6 00 00"
        "lzh|$(repeat_hex 20 60)|c5 1d 80"
        "lzh||"
        "rle|61 61 61 61 62|61 94 04 62"
        "rle|$(repeat_hex 78 300)|78 94 ff 78 94 2d"
        "rle||"
    )
    local n=0
    for row in "${cases[@]}"; do
        IFS='|' read -r method plain packed <<<"$row"
        n=$((n + 1))
        local what="$method example $n"
        from_hex "$plain" >plain$n
        from_hex "$packed" >packed$n
        # Packing through standard input and output ...
        kirv encode -m "$method" <plain$n >got$n 2>err.txt
        rc=$?
        expect_rc 0 "$what: encode"
        [ "$(hex got$n)" = "$(hex packed$n)" ] || fail "$what: encode gave '$(hex got$n)', expected '$(hex packed$n)'"
        # ... and unpacking between named files.
        local count=()
        [ "$method" = lzh ] && count=(-n "$(size_of plain$n)")
        run decode -m "$method" "${count[@]}" packed$n back$n
        expect_rc 0 "$what: decode"
        [ "$(hex back$n)" = "$(hex plain$n)" ] || fail "$what: decode gave '$(hex back$n)', expected '$(hex plain$n)'"
    done
}

# ---------------------------------------------------------------------------
group_roundtrip() {
    # Several MB of text, runs (of every byte, 0x1A and CR LF included) and random bytes.
    python3 - <<'PY' >mixed.bin
import random, sys
r = random.Random(2024)
words = b"the quick brown fox jumps over a lazy dog while packing archives".split()
out = bytearray()
while len(out) < 3_500_000:
    kind = r.randrange(3)
    if kind == 0:
        out += b" ".join(r.choice(words) for _ in range(r.randrange(5, 300))) + b"\r\n"
    elif kind == 1:
        out += bytes([r.randrange(256)]) * r.randrange(1, 3000)
    else:
        out += r.randbytes(r.randrange(1, 6000))
out += b"\x1a\r\n\x00\x94\x94\x94"
sys.stdout.buffer.write(out)
PY
    local size
    size=$(size_of mixed.bin)
    # lzh-best: the LZH encoder that chooses its matches by cost (--best).
    for variant in rle lzh lzh-best; do
        local method=${variant%-best} flags=() count=()
        [ "$variant" = lzh-best ] && flags=(--best)
        [ "$method" = lzh ] && count=(-n "$size")
        run encode -m "$method" "${flags[@]}" mixed.bin packed.$variant
        expect_rc 0 "$variant: encode file"
        run decode -m "$method" "${count[@]}" packed.$variant back.$variant
        expect_rc 0 "$variant: decode file"
        expect_same mixed.bin back.$variant "$variant: file round trip"
        # The same through pipes: standard streams must be binary.
        kirv encode -m "$method" "${flags[@]}" <mixed.bin 2>err.txt | kirv decode -m "$method" "${count[@]}" >piped.$variant 2>>err.txt
        expect_same mixed.bin piped.$variant "$variant: piped round trip"
        kirv encode -m "$method" "${flags[@]}" - - <mixed.bin >dashed.$variant 2>err.txt
        expect_same packed.$variant dashed.$variant "$variant: '-' means the standard streams"
    done
    [ "$(size_of packed.lzh-best)" -lt "$(size_of packed.lzh)" ] ||
        fail "lzh --best packed to $(size_of packed.lzh-best) bytes, the standard encoder to $(size_of packed.lzh)"
}

# ---------------------------------------------------------------------------
check_extracted_tree() {
    local src=$1 dst=$2 what=$3
    for f in $TREE_FILES; do
        expect_file "$dst/$f" "$what"
        expect_same "$src/$f" "$dst/$f" "$what: content of $f"
        local want got
        want=$(mtime_of "$src/$f")
        want=$((want - want % 2))
        got=$(mtime_of "$dst/$f")
        [ "$got" = "$want" ] || fail "$what: $f dated $got, expected $want"
    done
    [ "$(stat -c %a "$dst/readonly.txt")" = 444 ] || fail "$what: readonly.txt has mode $(stat -c %a "$dst/readonly.txt")"
    [ $(($(stat -c 0%a "$dst/a.txt") & 0200)) != 0 ] || fail "$what: a.txt lost its write permission"
}

group_archive() {
    make_tree src
    for method in non rle lzh; do
        local id=${method^^}
        run create -m "$method" -C src "tree.$method" .
        expect_rc 0 "$method: create"
        [ "$(archive get "tree.$method" archive Signature) $(archive get "tree.$method" archive MethodId)" = \
          "KIRV\x1a $id" ] || fail "$method: header starts $(head -c 8 "tree.$method" | od -An -c)"

        run list -l "tree.$method"
        expect_rc 0 "$method: list"
        expect_out "Method" "$method: list header"
        expect_out 'sub\deep\random.bin' "$method: names relative with backslashes"
        [ "$(grep -c "^$id " out.txt)" = 6 ] || fail "$method: list shows $(grep -c "^$id " out.txt) $id rows"
        # Entries come in name order, folder by folder.
        [ "$(sed '1d;$d' out.txt | awk '{print $NF}' | tr '\n' ' ')" = 'Other\empty.txt a.txt readonly.txt sub\deep\random.bin sub\deep\runs.bin sub\numbers.txt ' ] ||
            fail "$method: order $(awk 'NR>1 {print $NF}' out.txt | tr '\n' ' ')"

        run test "tree.$method"
        expect_rc 0 "$method: test"
        expect_out "6 entries tested, 0 failed" "$method: test summary"

        run extract -C "out.$method/target" "tree.$method"
        expect_rc 0 "$method: extract"
        check_extracted_tree src "out.$method/target" "$method: extract"
    done
    # An archive packed with --best is read like any other.
    run create -m lzh --best -C src tree.best .
    expect_rc 0 "lzh --best: create"
    run test tree.best
    expect_rc 0 "lzh --best: test"
    expect_out "6 entries tested, 0 failed" "lzh --best: test summary"
    run extract -C out.best/target tree.best
    expect_rc 0 "lzh --best: extract"
    check_extracted_tree src out.best/target "lzh --best: extract"

    # One row in full: method, sizes, date, time, checksum, lock mark, name.
    run list -l tree.lzh
    local row
    row=$(grep ' a\.txt$' out.txt | tr -s ' ')
    [[ "$row" =~ ^LZH\ 13\ [0-9]+\ [0-9]+%\ 2001-02-03\ 04:05:06\ ---A\ 00000492\ no\ a\.txt$ ]] || fail "list row for a.txt: '$row'"
    row=$(grep ' readonly\.txt$' out.txt | tr -s ' ')
    [[ "$row" =~ \ R--A\  ]] || fail "list -l shows a read-only file's attributes: '$row'"
    [ "$(tail -1 out.txt | tr -s ' ')" = " $(sed '1d;$d' out.txt | awk '{s += $2} END {print s}') $(sed '1d;$d' out.txt | awk '{s += $3} END {print s}') $(sed '1d;$d' out.txt | awk '{e += $2; p += $3} END {printf "%.0f%%", 100 * p / e}') 6 entries" ] ||
        fail "list -l: the totals line: '$(tail -1 out.txt)'"
    # The plain table: sizes, ratio, date and name; the names alone with -n.
    run list tree.lzh
    row=$(grep ' a\.txt$' out.txt | tr -s ' ')
    [[ "$row" =~ ^\ 13\ [0-9]+\ [0-9]+%\ 2001-02-03\ 04:05:06\ a\.txt$ ]] || fail "list row for a.txt: '$row'"
    expect_out "6 entries" "list: the totals line"
    run list -n tree.lzh
    [ "$(tr '\n' ' ' <out.txt)" = 'Other\empty.txt a.txt readonly.txt sub\deep\random.bin sub\deep\runs.bin sub\numbers.txt ' ] ||
        fail "list -n: $(cat out.txt)"
    # The columns line up under the header.
    run list -l tree.lzh
    [ "$(awk '{print index($0, "Name")}' out.txt | head -1)" = "$(grep ' a\.txt$' out.txt | awk '{print index($0, "a.txt")}')" ] ||
        fail "list columns are not aligned: $(cat out.txt)"

    # Dates outside the MS-DOS range are clamped.
    mkdir -p dates
    : >dates/old
    : >dates/late
    touch -d '1970-01-02 00:00:00' dates/old
    touch -d '2200-06-01 00:00:00' dates/late
    run create -C dates dates.kirv old late
    expect_rc 0 "clamped dates: create"
    run list dates.kirv
    expect_out "1980-01-01 00:00:00" "a date before 1980 clamps to the first moment"
    expect_out "2107-12-31 23:59:58" "a date after 2107 clamps to the last moment"

    # Empty files that come last in name order are packed before the last file that holds
    # something, so that a walk ending at the archive's total still reaches them; an
    # archive of nothing but empty files extracts them all.
    mkdir -p lastempty/z onlyempty/sub
    printf 'data\n' >lastempty/a.txt
    : >lastempty/y.txt
    : >lastempty/z/zz
    : >onlyempty/e1
    : >onlyempty/sub/e2
    for tree in lastempty onlyempty; do
        run create -C "$tree" "$tree.kirv" .
        expect_rc 0 "$tree: create"
        run test "$tree.kirv"
        expect_rc 0 "$tree: test"
        run extract -C "out.$tree" "$tree.kirv"
        expect_rc 0 "$tree: extract"
        [ "$(cd "out.$tree" && find . -type f | sort | tr '\n' ' ')" = "$(cd "$tree" && find . -type f | sort | tr '\n' ' ')" ] ||
            fail "$tree: extracted $(cd "out.$tree" && find . -type f | sort | tr '\n' ' ')"
    done
    run list lastempty.kirv
    [ "$(sed '1d;$d' out.txt | awk '{print $NF}' | tr '\n' ' ')" = 'y.txt z\zz a.txt ' ] ||
        fail "empty files at the end: order $(sed '1d;$d' out.txt | awk '{print $NF}' | tr '\n' ' ')"

    # Names that Windows folds together are refused, each one said, and no archive is
    # written. (Under Wine the names with trailing dots or spaces do not reach the tool.)
    mkdir -p fold/Sub fold/sub
    printf 'upper\n' >fold/A.TXT
    printf 'lower\n' >fold/a.txt
    printf 'one\n' >fold/Sub/q.txt
    printf 'two\n' >fold/sub/q.txt
    local folded=('a.txt' 'sub\q.txt')
    if [ "$under_wine" = 0 ]; then
        printf 'x\n' >fold/x
        printf 'x blank\n' >'fold/x '
        printf 'x dot\n' >fold/x.
        folded+=('x ' 'x.')
    fi
    run create -C fold fold.kirv .
    expect_rc 1 "names folded together: create"
    for name in "${folded[@]}"; do
        expect_err "kirv: $name: cannot be packed: Windows folds its name together with" "folded name $name is said"
    done
    expect_no_file fold.kirv "nothing written for names folded together"
    [ -z "$(ls | grep '\.tmp$')" ] || fail "names folded together: temporary file left behind"

    # Paths are taken relative to -C; a file named directly keeps its folder in its name.
    run create -C src part.kirv sub/numbers.txt Other
    expect_rc 0 "create of named paths"
    run list part.kirv
    expect_out 'sub\numbers.txt' "named file keeps its relative path"
    expect_out 'Other\empty.txt' "named folder packed"
    [ "$(grep -c 'a\.txt' out.txt)" = 0 ] || fail "create packed more than it was given"

    # Selection by name in another letter case, with either separator.
    run extract -C sel tree.lzh 'SUB\NUMBERS.TXT' a.TXT sub/DEEP/runs.BIN
    expect_rc 0 "selective extract"
    expect_same src/sub/numbers.txt sel/sub/numbers.txt "selected entry written under its stored name"
    expect_file sel/a.txt "second selected entry"
    expect_file sel/sub/deep/runs.bin "selected with slashes"
    expect_no_file sel/readonly.txt "unselected entry"
    expect_no_file sel/sub/deep/random.bin "unselected entry in a selected folder"
    run extract -C sel2 tree.lzh a.txt no-such-entry
    expect_rc 1 "a name that is not in the archive"
    expect_err "no-such-entry: not in the archive" "the missing name is reported"
    expect_file sel2/a.txt "the other names are still extracted"

    # Extracting again over the files replaces them, the read-only one too. (Root may
    # write to read-only files anyway, so this runs as an unprivileged user where it can.)
    if [ "$under_wine" = 0 ] && [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
        mkdir -m 777 twice
        as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
        as_nobody "${KIRV[@]}" extract -f -C twice tree.lzh >out.bin 2>err.txt
        as_nobody "${KIRV[@]}" extract -f -C twice tree.lzh >out.bin 2>err.txt
        rc=$?
    else
        run extract -C twice tree.lzh
        run extract -f -C twice tree.lzh
    fi
    expect_rc 0 "extracting over an earlier extraction"
    check_extracted_tree src twice "extracting over an earlier extraction"

    # Without -C, extraction goes into the current folder.
    mkdir here && (cd here && kirv extract ../tree.rle >../out.bin 2>../err.txt)
    rc=$?
    expect_rc 0 "extract into the current folder"
    expect_same src/sub/deep/runs.bin here/sub/deep/runs.bin "extract into the current folder"

    # Locked archives.
    run create --key 1234 -C src locked.kirv .
    expect_rc 0 "locked: create"
    [ "$(archive get locked.kirv archive LockFlag)" = 1 ] || fail "locked: archive lock flag not set"
    run list -l locked.kirv
    [ "$(grep -c ' yes  ' out.txt)" = 6 ] || fail "locked: list marks $(grep -c ' yes  ' out.txt) of 6 entries"
    run test locked.kirv
    expect_rc 1 "locked: test without the key"
    expect_err 'a.txt: File locked -- valid key required' "locked: test without the key names the entry"
    run test --key 99 locked.kirv
    expect_rc 1 "locked: test with a wrong key"
    expect_err "File locked -- valid key required" "locked: wrong key"
    run test --key 1234 locked.kirv
    expect_rc 0 "locked: test with the key"
    run extract -C nokey locked.kirv
    expect_rc 1 "locked: extract without the key"
    expect_no_file nokey/a.txt "locked: nothing written without the key"
    run extract --key 1234 -C withkey locked.kirv
    expect_rc 0 "locked: extract with the key"
    check_extracted_tree src withkey "locked: extract with the key"
    # A key only mixes into the checksums: the packed data is that of the unlocked archive.
    [ "$(size_of locked.kirv)" = "$(size_of tree.lzh)" ] || fail "locked: size differs from the unlocked archive"

    # The same input gives the same bytes: twice, and from a copy made in another order.
    run create -C src again.lzh .
    expect_same tree.lzh again.lzh "determinism: same tree twice"
    mkdir -p copy/Other copy/sub/deep
    for f in $(echo $TREE_FILES | tr ' ' '\n' | tac); do cp -p "src/$f" "copy/$f"; done
    run create -C copy copy.lzh .
    expect_same tree.lzh copy.lzh "determinism: a copy made in reverse order"

    # An existing archive is replaced only with -f; a failing create keeps the old one and
    # leaves nothing behind.
    cp tree.lzh before.lzh
    run create -C src tree.lzh a.txt
    expect_rc 1 "create over an existing archive without -f"
    expect_err "kirv: tree.lzh: the archive exists (-f replaces it)" "create over an existing archive without -f"
    expect_same before.lzh tree.lzh "create without -f keeps the archive"
    run create -f -C src tree.lzh .
    expect_rc 0 "create over an existing archive"
    cp tree.lzh before.lzh
    run create -f -C src tree.lzh a.txt no-such-file
    expect_rc 1 "create with a missing input"
    expect_err "no-such-file: no such file or folder" "missing input named"
    expect_same before.lzh tree.lzh "failed create keeps the old archive"
    if [ "$under_wine" = 0 ]; then
        # A write that fails part way (a file-size limit): no partial archive.
        (
            trap '' XFSZ
            ulimit -f 64
            kirv create -f -C src tree.lzh . >out.bin 2>err.txt
        )
        rc=$?
        expect_rc 1 "create that fails while writing"
        expect_err "Stream write error" "write failure reported"
        expect_same before.lzh tree.lzh "failed write keeps the old archive"
        [ -z "$(ls | grep '\.tmp$')" ] || fail "temporary file left behind: $(ls | grep '\.tmp$')"
    fi
    [ -z "$(ls | grep '\.tmp$')" ] || fail "temporary file left behind: $(ls | grep '\.tmp$')"
    # "-" for standard input or output wherever an archive is named.
    kirv create - src >piped.kirv 2>err.txt
    rc=$?
    expect_rc 0 "create to standard output"
    kirv create --force -C src named.kirv . >/dev/null 2>&1
    kirv list -n piped.kirv >piped-names.txt 2>/dev/null
    [ "$(tr -d '\r' <piped-names.txt | sed 's/^src\\//' | tr '\n' ' ')" = "$(kirv list -n named.kirv | tr -d '\r' | tr '\n' ' ')" ] ||
        fail "create to standard output: other entries than create to a file"
    kirv list - <piped.kirv >out.bin 2>err.txt
    rc=$?
    expect_rc 0 "list of standard input"
    kirv test - <piped.kirv >out.bin 2>err.txt
    rc=$?
    expect_rc 0 "test of standard input"
    kirv extract -C piped - <piped.kirv >out.bin 2>err.txt
    rc=$?
    expect_rc 0 "extract of standard input"
    check_extracted_tree src piped/src "extract of standard input"

    # Names outside ASCII: an archive holds them in Windows-1252, the code page the setup
    # reads them in; natively the tool converts from UTF-8 as it packs and back as it
    # lists and extracts, and refuses, by name, a name the code page cannot hold.
    if [ "$under_wine" = 0 ]; then
        mkdir -p cp/docs
        local name=$'docs/caf\xc3\xa9 notes \xe2\x80\x94 2.txt'
        printf 'notes\n' >"cp/$name"
        run create -C cp cp.kirv .
        expect_rc 0 "a UTF-8 name: create"
        LC_ALL=C grep -qaF $'docs\\caf\xe9 notes \x97 2.txt' cp.kirv || fail "the name is not held in Windows-1252"
        run list cp.kirv
        expect_out $'docs\\caf\xc3\xa9 notes \xe2\x80\x94 2.txt' "a UTF-8 name: listed as UTF-8"
        run extract -C cpout cp.kirv
        expect_rc 0 "a UTF-8 name: extract"
        expect_same "cp/$name" "cpout/$name" "a UTF-8 name: extracted under its name"
        run extract -C cpone cp.kirv "$name"
        expect_rc 0 "a UTF-8 name given to extract"
        expect_same "cp/$name" "cpone/$name" "a UTF-8 name given to extract"
        mkdir -p cpbad
        printf 'x\n' >cpbad/ok.txt
        printf 'x\n' >$'cpbad/\xe6\x97\xa5\xe6\x9c\xac.txt'
        run create -C cpbad cpbad.kirv .
        expect_rc 1 "a name outside the code page"
        expect_err $'\xe6\x97\xa5\xe6\x9c\xac.txt: cannot be packed: the name has a character that Windows-1252' \
            "a name outside the code page, named"
        expect_no_file cpbad.kirv "a name outside the code page: no archive"
    fi
}

# ---------------------------------------------------------------------------
group_damaged() {
    seq 1 3000 >data.txt
    printf 'second\n' >second.txt
    for method in non rle lzh; do
        run create -m "$method" "one.$method" data.txt second.txt
        local at
        at=$(($(archive offset "one.$method" 1 data) + 40))
        cp "one.$method" "flipped.$method"
        flip_byte "flipped.$method" "$at"
        run test "flipped.$method"
        expect_rc 1 "$method: test of a flipped byte"
        expect_err "data.txt: Bad checksum during expansion -- data may be invalid" "$method: flipped byte"
        run extract -C "x.$method" "flipped.$method"
        expect_rc 1 "$method: extract of a flipped byte"
        expect_err "data.txt: Bad checksum during expansion -- data may be invalid" "$method: extract flipped byte"
        expect_same second.txt "x.$method/second.txt" "$method: the entry after the damaged one is extracted"
    done

    # An entry claiming more than its packed data can yield (2^31 - 1 bytes, which a
    # decoder would make from the zero bits past its end) is refused before any work.
    for method in rle lzh; do
        cp "one.$method" "claims.$method"
        archive set "claims.$method" 1 ExpandedSize 2147483647
        run test "claims.$method"
        expect_rc 1 "$method: test of an entry claiming 2^31 - 1 bytes"
        expect_err "data.txt: cannot be tested: its expanded size is more than its packed size can yield" \
            "$method: test of an entry claiming 2^31 - 1 bytes"
        run extract -C "claims-x.$method" "claims.$method"
        expect_rc 1 "$method: extract of an entry claiming 2^31 - 1 bytes"
        expect_err "data.txt: not extracted: its expanded size is more than its packed size can yield" \
            "$method: extract of an entry claiming 2^31 - 1 bytes"
        # (The entry after it is past the archive's total, which the claim used up.)
        [ -z "$(ls -A "claims-x.$method" 2>/dev/null)" ] || fail "$method: files written: $(ls -A "claims-x.$method")"
    done

    # Cut inside the archive header, or a wrong signature.
    head -c 10 one.lzh >short.kirv
    cp one.lzh unsigned.kirv
    flip_byte unsigned.kirv 0
    for archive in short.kirv unsigned.kirv; do
        for command in list test extract; do
            run "$command" "$archive"
            expect_rc 1 "$command of $archive"
            expect_err "kirv: Can't recognize compressed file header" "$command of $archive"
        done
    done

    # Cut inside the packed data of the last entry, or inside an entry header.
    head -c $(($(size_of one.lzh) - 3)) one.lzh >cut-data.kirv
    run test cut-data.kirv
    expect_rc 1 "test of an archive cut in its packed data"
    expect_err "second.txt: packed data runs past the end of the archive" "cut data"
    head -c $(($(archive offset one.lzh 2) + 10)) one.lzh >cut-header.kirv
    for command in list test extract; do
        run "$command" cut-header.kirv
        expect_rc 1 "$command of an archive cut in an entry header"
        expect_err "belong to no entry" "$command of a cut entry header"
        expect_err "do not add up to the archive's total" "$command of a cut entry header: total"
    done
}

# ---------------------------------------------------------------------------
group_hostile() {
    local hostile=('..\evil' 'a\..\..\evil' '\abs-kirv-test' 'C:\x' '/abs-kirv-test' 'a/../../evil'
                   '...\evil' 'a\.. \evil')
    archive stored hostile.kirv good.txt "${hostile[@]}" 'sub\good.txt' 'b/good.txt'
    mkdir -p out/target
    run extract -C out/target hostile.kirv
    expect_rc 1 "hostile names: extract"
    for name in "${hostile[@]}"; do
        expect_err "kirv: $name: not extracted" "hostile name $name is reported"
    done
    expect_err "the name climbs out of its folder through '..'" "reason for a '..' name"
    expect_err "the name is an absolute path" "reason for an absolute name"
    expect_err "the name begins with a drive letter" "reason for a drive letter"
    [ "$(cat out/target/good.txt)" = "data of good.txt" ] || fail "good entry before the hostile ones"
    [ "$(cat out/target/sub/good.txt)" = 'data of sub\good.txt' ] || fail "good entry after the hostile ones"
    [ "$(cat out/target/b/good.txt)" = "data of b/good.txt" ] || fail "good entry with a slash"
    [ -z "$(find . -name '*evil*')" ] || fail "written outside the target: $(find . -name '*evil*')"
    [ -z "$(find . -name '*x')" ] || fail "drive-letter entry written: $(find . -name '*x')"
    [ -z "$(find out -path '*abs-kirv-test*')" ] || fail "absolute entry written: $(find out -path '*abs-kirv-test*')"
    if [ -e /abs-kirv-test ]; then
        fail "absolute entry written to the root"
        rm -f /abs-kirv-test
    fi
    [ "$under_wine" = 1 ] && expect_no_file "${KIRV_BUILD_DIR:-.}/wineprefix/drive_c/x" "drive-letter entry written to drive C"

    # Names that Windows cannot hold as files, and names that repeat an earlier one
    # (in another letter case, with the other separator): refused and named; the
    # first of each name is the one written.
    local long_name
    long_name=$(printf 'n%.0s' {1..260})
    local unwritable=('CON' 'nul.txt' 'sub\COM1' 'Lpt3.log' 'aux .tar' 'what?.txt' 'a.txt:stream' "$long_name")
    archive stored names.kirv first.txt "${unwritable[@]}" same.txt SAME.TXT 'sub\x.txt' 'SUB/X.TXT' last.txt
    mkdir names
    run extract -C names names.kirv
    expect_rc 1 "unwritable and repeated names: extract"
    for name in "${unwritable[@]}"; do
        expect_err "kirv: $name: not extracted: the name" "unwritable name ${name:0:20} is reported"
    done
    expect_err "the name is a device name" "reason for a device name"
    expect_err "the name is longer than the 259 characters" "reason for a long name"
    expect_err "which Windows file names cannot hold" "reason for a character Windows names cannot hold"
    expect_err "kirv: SAME.TXT: not extracted: an earlier entry has the same name" "a repeated name in another case"
    expect_err "kirv: SUB/X.TXT: not extracted: an earlier entry has the same name" "a repeated name with a slash"
    [ "$(cat names/same.txt)" = "data of same.txt" ] || fail "the first of two equal names is the one written"
    [ "$(cat 'names/sub/x.txt')" = 'data of sub\x.txt' ] || fail "the first sub\x.txt is the one written"
    [ "$(cd names && find . -type f | sort | tr '\n' ' ')" = "./first.txt ./last.txt ./same.txt ./sub/x.txt " ] ||
        fail "extracted besides the good names: $(cd names && find . -type f | sort | tr '\n' ' ')"
    no_temporaries names "unwritable and repeated names"

    # Packing refuses what extraction would (under Wine the name already opens the device).
    if [ "$under_wine" = 0 ]; then
        mkdir devices && printf 'x\n' >devices/aux.txt
        run create -C devices devices.kirv .
        expect_rc 1 "create of a file with a device name"
        expect_err "aux.txt: cannot be packed: the name is a device name" "create of a file with a device name"
        expect_no_file devices.kirv "nothing written for a device name"
    fi

    # An entry named "*" does not end the expansion early.
    archive stored star.kirv first.txt '*' last.txt
    mkdir star && (cd star && kirv extract ../star.kirv >../out.bin 2>../err.txt)
    expect_file star/first.txt "entry before '*'"
    expect_file star/last.txt "entry after '*'"

    # Names with control bytes are shown escaped.
    archive stored control.kirv $'red\x1b[31m.txt'
    run list control.kirv
    expect_out 'red\x1B[31m.txt' "control byte shown escaped"
    grep -q $'\x1b' out.txt && fail "list printed a raw escape byte"

    # Names are held in Windows-1252 and listed in the platform's form: natively as UTF-8,
    # by kirv.exe as the bytes the ANSI calls take. A bidirectional control such as U+202E
    # (which would show the rest of a name reversed) has no Windows-1252 byte, so UTF-8
    # bytes stored as a name list as Windows-1252 letters; the bytes the code page leaves
    # undefined stand for C1 controls and are listed escaped. (kirv.exe, which lists the
    # bytes, still escapes those that read as a UTF-8 bidirectional control.) All columns
    # are printf %b texts: the name's bytes | as listed natively | as listed by kirv.exe.
    local shown=(
        'a\xe2\x80\xaetxt.exe|a\xc3\xa2\xe2\x82\xac\xc2\xaetxt.exe|a\\xE2\\x80\\xAEtxt.exe'
        'e\x9d31m|e\\xC2\\x9D31m|e\x9d31m'
        'caf\xe9 \x97 ok|caf\xc3\xa9 \xe2\x80\x94 ok|caf\xe9 \x97 ok'
    )
    local names=()
    for row in "${shown[@]}"; do names+=("$(printf '%b' "${row%%|*}")"); done
    archive stored names.kirv "${names[@]}"
    run list names.kirv
    for row in "${shown[@]}"; do
        local listed=${row#*|}
        if [ "$under_wine" = 0 ]; then listed=${listed%|*}; else listed=${listed#*|}; fi
        expect_out "$(printf '%b' "$listed")" "name ${row%%|*} as listed"
    done
    if [ "$under_wine" = 0 ]; then
        local raw='\xe2\x80[\x8e\x8f\xaa-\xae]|\xe2\x81[\xa6-\xa9]|\xd8\x9c|\xc2[\x80-\x9f]'
        LC_ALL=C grep -qP "$raw" out.txt && fail "list printed a raw bidirectional or C1 control"
    fi

    # Date-times that name no moment are listed as invalid, not as "2107-15-31 31:63:62".
    # DateTime | as listed
    local dates=(
        "0xFFFFFFFF|invalid date"
        "0x00000000|invalid date"
        "0x2A9F0000|invalid date"
        "0xF05D0000|invalid date"
        "0x2A43001E|invalid date"
        "0x2A43C000|invalid date"
        "0x2A430780|invalid date"
        "0x585D6000|2024-02-29 12:00:00"
        "0x285D0000|2000-02-29 00:00:00"
        "0xFF9FBF7D|2107-12-31 23:59:58"
    )
    # (month and day 0; 2001-04-31; 2100-02-29, no leap day; second 60; hour 24;
    # minute 60; the leap days of 2024 and 2000; the last moment of the range)
    local n=0 date_names=()
    for row in "${dates[@]}"; do n=$((n + 1)); date_names+=("d$n"); done
    archive stored dates.kirv "${date_names[@]}"
    n=0
    for row in "${dates[@]}"; do
        n=$((n + 1))
        archive set dates.kirv "$n" DateTime "${row%%|*}"
    done
    run list -l dates.kirv
    expect_rc 0 "list of impossible dates"
    n=0
    for row in "${dates[@]}"; do
        n=$((n + 1))
        grep -qE "^NON .+  ${row#*|} +[-RHSA]{4}  [0-9A-F]{8}  no    d$n\$" out.txt ||
            fail "DateTime ${row%%|*} listed as: $(grep " d$n\$" out.txt)"
    done

    # A wrong total: the entries are listed, and the mismatch reported.
    archive stored total.kirv --total 5 one.txt two.txt
    run test total.kirv
    expect_rc 1 "test of a wrong total"
    expect_err "do not add up to the archive's total" "wrong total"
}

# ---------------------------------------------------------------------------
# no_temporaries FOLDER WHAT: extraction left no temporary file anywhere below FOLDER.
no_temporaries() {
    local left
    left=$(find "$1" -name 'kirv*.tmp' 2>/dev/null)
    [ -z "$left" ] || fail "$2: temporary file left behind: $left"
}

# Faults while extracting, for real where this machine can make them: an entry that
# turns out bad over an existing file, a folder in a file's place, a file-size limit,
# a full disk, a folder that cannot be written or made. Each is reported for its
# entry, the file an entry would replace keeps its contents, the other entries are
# extracted, and no temporary file stays.
group_faults() {
    seq 1 30000 >big.txt
    printf 'small\n' >small.txt
    run create -m lzh faults.kirv big.txt small.txt
    expect_rc 0 "faults: create"
    cp faults.kirv bad.kirv
    flip_byte bad.kirv $(($(archive offset bad.kirv 1 data) + 100))

    mkdir bad
    printf 'keep me\n' >bad/big.txt
    run extract -f -C bad bad.kirv
    expect_rc 1 "a bad entry over an existing file"
    expect_err "kirv: big.txt: Bad checksum during expansion -- data may be invalid" "a bad entry over an existing file"
    [ "$(cat bad/big.txt)" = "keep me" ] || fail "a bad entry replaced the existing file"
    expect_same small.txt bad/small.txt "the entry after a bad one"
    no_temporaries bad "a bad entry over an existing file"

    mkdir -p folder/big.txt
    run extract -C folder faults.kirv
    expect_rc 1 "a folder where a file goes"
    expect_err "kirv: big.txt: the file of this name cannot be replaced; it is left as it was" "a folder where a file goes"
    [ -d folder/big.txt ] || fail "the folder in a file's place is gone"
    expect_same small.txt folder/small.txt "the entry after a folder in the way"
    no_temporaries folder "a folder where a file goes"

    # A file where a folder goes: the reason names what is in the way.
    archive stored inway.kirv 'sub\x.txt' ok.txt
    mkdir inway
    printf 'a file\n' >inway/sub
    run extract -C inway inway.kirv
    expect_rc 1 "a file where a folder goes"
    expect_err 'kirv: sub\x.txt: A file or folder of that name is in the way' "a file where a folder goes"
    [ "$(cat inway/sub)" = "a file" ] || fail "the file in a folder's place changed"
    [ "$(cat inway/ok.txt)" = "data of ok.txt" ] || fail "the entry after a file in the way"

    [ "$under_wine" = 1 ] && return 0

    # A link loop to pack: the reason is the loop, not a missing file.
    ln -s loop loop
    run create loop.kirv loop
    expect_rc 1 "a link loop to pack"
    expect_err "kirv: loop: Too many levels of symbolic links" "a link loop to pack"

    # A file-size limit: the write fails part way (SIGXFSZ ignored, so it is an error).
    mkdir limit
    printf 'keep me\n' >limit/big.txt
    (
        trap '' XFSZ
        ulimit -f 64
        kirv extract -f -C limit faults.kirv >out.bin 2>err.txt
    )
    rc=$?
    expect_rc 1 "a write that fails part way"
    expect_err "kirv: big.txt: Stream write error" "a write that fails part way"
    [ "$(cat limit/big.txt)" = "keep me" ] || fail "a failed write replaced the existing file"
    expect_same small.txt limit/small.txt "the entry after a failed write"
    no_temporaries limit "a write that fails part way"

    # A full disk: a 64 KiB file system in a mount namespace of its own (where this
    # machine lets root make one); everything is looked at inside the namespace. The
    # first archive's big entry is refused for want of room before it is written; the
    # second's claims 10 bytes but unpacks to far more, which would fill the disk under
    # it: it is refused as damaged as soon as it passes its 10 bytes.
    run create -m rle claims.kirv big.txt small.txt
    archive set claims.kirv 1 ExpandedSize 10
    if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
        mkdir full
        unshare -m bash -c '
            mount -t tmpfs -o size=64k kirv-full full || exit 99
            for archive in faults claims; do
                printf "keep me\n" >full/big.txt
                "$@" extract -f -C full $archive.kirv >full-$archive-err.txt 2>&1
                echo $? >full-$archive-rc.txt
                cat full/big.txt >full-$archive-big.txt
                cp full/small.txt full-$archive-small.txt 2>/dev/null
                find full -name "kirv*.tmp" >full-$archive-left.txt
            done' kirv-full "${KIRV[@]}"
        if [ $? = 99 ]; then
            echo "[$group]: no tmpfs can be mounted here; the full-disk cases are skipped"
        else
            for archive in faults claims; do
                rc=$(cat full-$archive-rc.txt)
                cp full-$archive-err.txt err.txt
                expect_rc 1 "a full disk ($archive)"
                [ "$(cat full-$archive-big.txt)" = "keep me" ] || fail "a full disk lost the existing file ($archive)"
                expect_same small.txt full-$archive-small.txt "the entry after a full disk ($archive)"
                [ -s full-$archive-left.txt ] && fail "a full disk left temporary files: $(cat full-$archive-left.txt)"
            done
            cp full-faults-err.txt err.txt
            expect_err 'kirv: big.txt: Not enough disk space to expand full\big.txt' "no room on the disk"
            cp full-claims-err.txt err.txt
            expect_err "kirv: big.txt: damaged entry: it expands to more than the expanded size its header gives" \
                "an entry that expands past its size, which would fill the disk"
        fi
    fi

    # A folder that cannot be written or made, as a user without the rights (root
    # passes permission checks, so this needs setpriv).
    if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
        as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
        mkdir -m 777 rights
        mkdir -m 555 rights/closed
        as_nobody "${KIRV[@]}" extract -C rights/closed faults.kirv >out.bin 2>err.txt
        rc=$?
        expect_rc 1 "a folder that cannot be written"
        expect_err 'kirv: big.txt: Cannot create file "rights\closed\big.txt"' "a folder that cannot be written"
        expect_err 'kirv: small.txt: Cannot create file' "a folder that cannot be written, second entry"
        [ -z "$(ls -A rights/closed)" ] || fail "written into a folder without the right: $(ls -A rights/closed)"
        as_nobody "${KIRV[@]}" extract -C rights/closed/new faults.kirv >out.bin 2>err.txt
        rc=$?
        expect_rc 1 "a folder that cannot be made"
        expect_err "kirv: big.txt: File access denied" "a folder that cannot be made"
        # A read-only file of the user's is replaced by extraction, as any file is.
        mkdir -m 777 rights/open
        printf 'old\n' >rights/open/small.txt
        chmod 444 rights/open/small.txt
        chown 65534:65534 rights/open/small.txt
        as_nobody "${KIRV[@]}" extract -f -C rights/open faults.kirv small.txt >out.bin 2>err.txt
        rc=$?
        expect_rc 0 "a read-only file is replaced"
        expect_same small.txt rights/open/small.txt "a read-only file is replaced"
        no_temporaries rights "folders without rights"
    fi

    # Interrupted (SIGTERM, SIGHUP) while it writes, the tool removes its temporary
    # files and ends as the signal ends it; an archive or a file that was there stays.
    if [ "$under_wine" = 0 ]; then
        mkdir -p big
        head -c 40000000 /dev/urandom >big/noise.bin
        printf 'old archive\n' >stopped.kirv
        # interrupted SIGNAL SECONDS ARGS...: kirv ARGS in the background, sent SIGNAL after
        # SECONDS; rc is its exit status.
        interrupted() {
            local signal=$1 delay=$2
            shift 2
            "${KIRV[@]}" "$@" >out.bin 2>err.txt &
            local pid=$!
            sleep "$delay"
            kill -"$signal" $pid
            wait $pid
            rc=$?
            expect_rc $((128 + $(kill -l "$signal"))) "$1 interrupted by SIG$signal"
        }
        for signal in TERM HUP; do
            interrupted $signal 0.5 create -f --best -C big stopped.kirv .
            [ "$(cat stopped.kirv)" = "old archive" ] || fail "create interrupted by SIG$signal: the old archive changed"
            [ -z "$(ls | grep '\.tmp$')" ] || fail "create interrupted by SIG$signal left $(ls | grep '\.tmp$')"
        done
        kirv create -m lzh -C big big.kirv . >/dev/null 2>&1
        mkdir -p stopped
        for signal in TERM HUP; do
            interrupted $signal 0.2 extract -f -C stopped big.kirv
            [ -z "$(ls stopped | grep '\.tmp$')" ] || fail "extract interrupted by SIG$signal left $(ls stopped | grep '\.tmp$')"
        done
        rm -rf big big.kirv stopped
    fi
}

# ---------------------------------------------------------------------------
# Symbolic links that someone planted below the target folder: extract writes through
# none and replaces none. A link in an entry's path or at its name is refused by name
# and stays; links at the temporary names (the process number makes them predictable)
# are passed over; the target folder itself may be a link. Under Wine the links are
# the host's, as Windows programs see them there: a link to a folder is a reparse
# point, a link to a file looks like a plain file.
is_link_to() { [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ] || fail "$3: $1 is no longer the link to $2"; }

group_links() {
    mkdir outside
    printf 'outside\n' >outside/keep.txt
    local out=$PWD/outside

    # A link to a folder outside, first in the entry's path and deeper down.
    mkdir -p path/sub
    ln -s "$out" path/link
    ln -s "$out" path/sub/link
    archive stored path.kirv 'link\evil.txt' 'sub/link/deep/evil.txt' good.txt
    run extract -C path path.kirv
    expect_rc 1 "links in the path: extract"
    expect_err 'kirv: link\evil.txt: not extracted: path\link is a symbolic link or junction' "a link in the path"
    expect_err 'kirv: sub/link/deep/evil.txt: not extracted: path\sub\link is a symbolic link or junction' \
        "a link deeper in the path"
    [ -z "$(find outside -name '*evil*')" ] || fail "written through a link in the path: $(find outside -name '*evil*')"
    expect_file path/good.txt "the entry after links in the path"
    is_link_to path/link "$out" "a link in the path"
    is_link_to path/sub/link "$out" "a link deeper in the path"

    # A link at an entry's name: to a file outside, and dangling. Wine shows a host link
    # to a file as a plain file and a dangling one as nothing, so there the rename
    # replaces the link itself: still nothing is written through it.
    mkdir name
    ln -s "$out/keep.txt" name/keep.txt
    ln -s "$out/new.txt" name/new.txt
    archive stored name.kirv keep.txt new.txt good.txt
    run extract -C name name.kirv
    if [ "$under_wine" = 0 ]; then
        expect_rc 1 "links at the names: extract"
        expect_err 'kirv: keep.txt: not extracted: name\keep.txt is a symbolic link or junction' "a link at the name"
        expect_err 'kirv: new.txt: not extracted: name\new.txt is a symbolic link or junction' "a dangling link at the name"
        is_link_to name/keep.txt "$out/keep.txt" "a link at the name"
        is_link_to name/new.txt "$out/new.txt" "a dangling link at the name"
    fi
    [ "$(cat outside/keep.txt)" = outside ] || fail "written through a link at the name"
    expect_no_file outside/new.txt "written through a dangling link at the name"
    expect_file name/good.txt "the entry after links at the names"
    no_temporaries name "links at the names"

    # The target folder itself is a link: the user chose it.
    mkdir real
    ln -s real chosen
    run extract -C chosen path.kirv good.txt
    expect_rc 0 "a link as the target folder"
    expect_file real/good.txt "a link as the target folder"

    # Dangling links at the first temporary names, in the folder and in a sub-folder:
    # the subshell's process number is the tool's once it execs the tool (under Wine
    # the tool has a Windows process number of its own).
    [ "$under_wine" = 1 ] && return 0
    mkdir -p planted/sub
    archive stored planted.kirv a.txt 'sub\b.txt'
    (
        for n in 1 2 3; do ln -s "$out/planted$n" "planted/kirv$BASHPID-$n.tmp"; done
        ln -s "$out/planted5" "planted/sub/kirv$BASHPID-5.tmp"
        exec "${KIRV[@]}" extract -C planted planted.kirv >out.bin 2>err.txt
    )
    rc=$?
    expect_rc 0 "links at the temporary names"
    [ "$(cat planted/a.txt)" = "data of a.txt" ] || fail "links at the temporary names: a.txt is not the entry's"
    [ "$(cat planted/sub/b.txt)" = 'data of sub\b.txt' ] || fail "links at the temporary names: sub/b.txt is not the entry's"
    [ -L planted/a.txt ] && fail "a link at a temporary name was renamed to the entry's name"
    [ -z "$(find outside -name 'planted*')" ] || fail "written through a link at a temporary name: $(find outside -name 'planted*')"
    [ "$(find planted -type l | wc -l)" = 4 ] || fail "the links at the temporary names did not stay: $(find planted -type l)"
}

# ---------------------------------------------------------------------------
group_usage() {
    printf 'x\n' >file.txt
    kirv create ok.kirv file.txt >/dev/null 2>&1
    # exit status | command line [| file made]
    local cases=(
        "2|"
        "2|frobnicate"
        "2|create"
        "2|create only.kirv"
        "2|create -m zip x.kirv file.txt"
        "2|create --key abc x.kirv file.txt"
        "2|create --key -5 x.kirv file.txt"
        "2|create --key 0 x.kirv file.txt"
        "2|create x.kirv ../file.txt"
        "2|create x.kirv /etc"
        "2|list"
        "2|list a.kirv b.kirv"
        "2|test --bogus ok.kirv"
        "2|extract"
        "2|encode file.txt"
        "2|encode -m non file.txt"
        "2|decode -m lzh file.txt"
        "2|decode -m rle -n 4 file.txt"
        "2|decode -m lzh -n -1 file.txt"
        "0|--version"
        "0|-V"
        "0|--help"
        "0|create --help"
        "0|list --help"
        "0|test --help"
        "0|extract --help"
        "0|encode --help"
        "0|decode --help"
        "0|test --key -5 ok.kirv"
        "2|create -v -q x.kirv file.txt"
        "2|test --progress --no-progress ok.kirv"
        # Absolute paths, which begin with '/', are paths and no Windows-style options
        # (under Wine kirv.exe took "/work/..." for an option named "work/..."); a
        # third column names the file that a command which prints nothing makes.
        "0|create $PWD/abs.kirv file.txt|abs.kirv"
        "0|list $PWD/ok.kirv"
        "0|test $PWD/ok.kirv"
        "0|extract -C $PWD/abs ok.kirv|abs/file.txt"
        "0|encode -m rle $PWD/file.txt $PWD/abs.rle|abs.rle"
        "1|list missing.kirv"
        "1|test missing.kirv"
        "1|encode -m rle missing.bin"
        "1|create x.kirv missing.txt"
    )
    for row in "${cases[@]}"; do
        IFS='|' read -r want line made <<<"$row"
        # shellcheck disable=SC2086
        run $line
        expect_rc "$want" "kirv $line"
        if [ -n "$made" ]; then
            expect_file "$made" "kirv $line"
        elif [ "$want" = 0 ]; then
            [ -s out.txt ] || fail "kirv $line: printed nothing"
        else
            grep -q '^kirv: ' err.txt || fail "kirv $line: no 'kirv: ' message; stderr: $(cat err.txt)"
            [ -s out.txt ] && fail "kirv $line: wrote to standard output: $(head -c 200 out.txt)"
        fi
    done
    expect_no_file x.kirv "a refused create writes nothing"
    # A key that would lock nothing is refused with the reason, not taken for no key.
    run create --key -5 x.kirv file.txt
    expect_err "an archive is locked only by a key greater than 0" "create with a negative key"

    run --version
    expect_out "kirv " "version line"
    run -V
    expect_out "kirv " "version line for -V"
    # An unknown command is named, and the commands are shown.
    run frobnicate
    expect_err "kirv: unknown command 'frobnicate'" "unknown command named"
    expect_err "  extract  Write entries as files" "unknown command: the commands shown"
    # A file that cannot be opened is named with the reason, as other tools give it.
    mkdir -p folder.kirv
    local reasons=(
        "list missing.kirv|kirv: missing.kirv: No such file or directory"
        "test folder.kirv|kirv: folder.kirv: Is a directory"
        "encode -m rle missing.bin|kirv: missing.bin: No such file or directory"
        "create x.kirv missing.txt|missing.txt: no such file or folder"
    )
    for row in "${reasons[@]}"; do
        IFS='|' read -r line text <<<"$row"
        # shellcheck disable=SC2086
        run $line
        expect_err "$text" "kirv $line: the reason"
    done
    # -v names each entry as it is packed or extracted (on standard error when standard
    # output carries the archive), -q silences all but errors, --progress shows the bar
    # on a pipe too.
    run create -v -f verbose.kirv file.txt
    expect_out "file.txt" "create -v names the entry"
    run extract -v -f -C verbose verbose.kirv
    expect_out "file.txt" "extract -v names the entry"
    kirv create -v - file.txt >piped.kirv 2>err.txt
    expect_err "file.txt" "create -v - names the entry on standard error"
    run list -n piped.kirv
    expect_out "file.txt" "create -v -: the archive on standard output"
    run test -q ok.kirv
    expect_rc 0 "test -q"
    [ -s out.txt ] && fail "test -q printed: $(cat out.txt)"
    run test --progress ok.kirv
    expect_err "[" "--progress shows the bar on a pipe"
    run test --no-progress ok.kirv
    grep -qF "[" err.txt && fail "--no-progress showed a bar: $(cat err.txt)"
    run create --help
    expect_out "Usage:" "command help"
    expect_out "--key" "create help lists --key"
}

# ---------------------------------------------------------------------------
# Standard output that takes nothing (/dev/full): every command that prints says so
# once, with the reason, and exits with status 1. A long listing fails on the way.
group_output() {
    printf 'hello\n' >file.txt
    kirv create ok.kirv file.txt >/dev/null 2>&1
    kirv encode -m lzh file.txt packed.lzh >/dev/null 2>&1
    mkdir many
    for i in $(seq 1 400); do : >"many/file-with-a-longer-name-$i.txt"; done
    kirv create -C many many.kirv . >/dev/null 2>&1
    local lines=(
        "list ok.kirv"
        "list many.kirv"
        "test ok.kirv"
        "encode -m lzh file.txt"
        "encode -m rle file.txt -"
        "decode -m lzh -n 6 packed.lzh"
        "--help"
        "--version"
        "create --help"
    )
    for line in "${lines[@]}"; do
        # shellcheck disable=SC2086
        kirv $line >/dev/full 2>err.txt
        rc=$?
        sed -i 's/\r$//' err.txt
        expect_rc 1 "kirv $line >/dev/full"
        expect_err "kirv: standard output: write failed: No space left on device" "kirv $line >/dev/full"
        [ "$(grep -c . err.txt)" = 1 ] || fail "kirv $line >/dev/full: not one message: $(cat err.txt)"
    done
}

# ---------------------------------------------------------------------------
group_limits() {
    # Sparse files: refused before a byte of them is read.
    truncate -s 2147483648 huge.bin
    run create big.kirv huge.bin
    expect_rc 1 "a file of 2 GiB"
    expect_err "huge.bin: file is 2 GiB or larger" "a file of 2 GiB"
    expect_no_file big.kirv "nothing written for a file of 2 GiB"
    truncate -s 1200000000 part1.bin
    truncate -s 1200000000 part2.bin
    run create big.kirv part1.bin part2.bin
    expect_rc 1 "files that add up to more than 2 GiB"
    expect_err "the files add up to 2 GiB or more" "total over the limit"
    expect_no_file big.kirv "nothing written for a total over the limit"
    [ -z "$(ls | grep '\.tmp$')" ] || fail "temporary file left behind"
    run encode -m rle huge.bin huge.rle
    expect_rc 1 "encode of a file of 2 GiB"
    expect_err "input is 2 GiB or larger" "encode of a file of 2 GiB"
    rm -f huge.bin part1.bin part2.bin

    # Stored data is as large as its files: with the headers and names, an archive
    # that would reach 2 GiB is refused before a byte is written (not after 2 GiB of
    # writing). Each size is within the limits of one file and of the total.
    # method | file sizes
    local stored=(
        "non|2147483647"
        "non|2147483600"
        "non|1073741823 1073741824"
    )
    for row in "${stored[@]}"; do
        IFS='|' read -r method sizes <<<"$row"
        local files=() n=0
        for size in $sizes; do
            n=$((n + 1))
            truncate -s "$size" "f$n.bin"
            files+=("f$n.bin")
        done
        run create -m "$method" big.kirv "${files[@]}"
        expect_rc 1 "stored files of $sizes bytes"
        expect_err "an archive of 2 GiB or more" "stored files of $sizes bytes"
        expect_no_file big.kirv "nothing written for stored files of $sizes bytes"
        [ -z "$(ls | grep '\.tmp$')" ] || fail "temporary file left behind for $sizes bytes"
        rm -f "${files[@]}"
    done
}

# ---------------------------------------------------------------------------
group_progress() {
    # On a terminal a bar is drawn on standard error; the archive is the same.
    make_tree src
    kirv create -C src plain.kirv . >/dev/null 2>&1
    script -qec "$(printf '%q ' "${KIRV[@]}") create -C src shown.kirv ." /dev/null >tty.txt 2>&1
    grep -q '%' tty.txt || fail "no progress shown on a terminal: $(cat -v tty.txt | head -c 300)"
    expect_same plain.kirv shown.kirv "progress does not change the archive"
    run create -C src quiet.kirv .
    [ -s err.txt ] && fail "progress drawn although standard error is no terminal: $(cat -v err.txt)"
}

case "$group" in
examples | roundtrip | archive | damaged | hostile | faults | links | usage | output | limits | progress) "group_$group" ;;
*)
    echo "unknown group $group" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "[$group]: $failures check(s) failed"
    exit 1
fi
echo "[$group]: all checks passed"
