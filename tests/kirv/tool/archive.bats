# Archives of a folder tree: create, list, test and extract with each method, the
# listing's columns, selection by name, locked archives, replacing an archive, the
# standard streams and names outside ASCII.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    make_tree src
    local method
    for method in non rle lzh; do
        fixture_run "tree.$method" create -m "$method" -C src "tree.$method" .
    done
    # An archive packed with --best, and one locked with a key.
    fixture_run tree.best create -m lzh --best -C src tree.best .
    fixture_run locked.kirv create --key 1234 -C src locked.kirv .
    # The archive that create writes to standard output.
    fixture_run piped.kirv create - src
    mv piped.kirv.out piped.kirv
}

# No create of any case leaves a temporary file beside its archive.
teardown() {
    cd "$BATS_TEST_TMPDIR"
    no_temporaries_here "create"
}

# check_extracted_tree SRC DST WHAT: DST holds SRC's files with their contents, their
# dates (to the two seconds that an archive holds) and their read-only mark.
check_extracted_tree() {
    local src=$1 dst=$2 what=$3 f
    for f in $TREE_FILES; do
        expect_file "$dst/$f" "$what"
        expect_same "$src/$f" "$dst/$f" "$what: content of $f"
        local want got
        want=$(mtime_of "$src/$f")
        want=$((want - want % 2))
        got=$(mtime_of "$dst/$f" 2>/dev/null || echo none)
        [ "$got" = "$want" ] || fail "$what: $f dated $got, expected $want"
    done
    [ "$(stat -c %a "$dst/readonly.txt" 2>&1)" = 444 ] ||
        fail "$what: readonly.txt has mode $(stat -c %a "$dst/readonly.txt" 2>&1)"
    [ $(($(stat -c 0%a "$dst/a.txt" 2>/dev/null || echo 0) & 0200)) != 0 ] || fail "$what: a.txt lost its write permission"
}

TREE_ORDER='Other\empty.txt a.txt readonly.txt sub\deep\random.bin sub\deep\runs.bin sub\numbers.txt '
# The names of a plain or long listing's rows (without its header and totals line).
listed_names() { sed '1d;$d' out.txt | awk '{print $NF}' | tr '\n' ' '; }

# --- Each method: create, list -l, test, extract. (Checks of one method each, for
# each_row.)
created() {
    local id=${1^^}
    use_fixture "tree.$1"
    expect_eq "$(archive get "tree.$1" archive Signature) $(archive get "tree.$1" archive MethodId)" \
        "KIRV\x1a $id" "$1: the archive header's signature and method"
}
listed() {
    local id=${1^^}
    use_fixture "tree.$1"
    kirv_run list -l "tree.$1"
    expect_rc 0 "$1: list"
    expect_out "Method" "$1: list header"
    expect_out 'sub\deep\random.bin' "$1: names relative with backslashes"
    expect_eq "$(grep -c "^$id " out.txt)" 6 "$1: $id rows listed"
    # Entries come in name order, folder by folder.
    expect_eq "$(listed_names)" "$TREE_ORDER" "$1: order of the entries"
}
tested() {
    use_fixture "tree.$1"
    kirv_run test "tree.$1"
    expect_rc 0 "$1: test"
    expect_out "6 entries tested, 0 failed" "$1: test summary"
}
extracted() {
    use_fixture src "tree.$1"
    kirv_run extract -C "out.$1/target" "tree.$1"
    expect_rc 0 "$1: extract"
    check_extracted_tree src "out.$1/target" "$1: extract"
}

@test "create writes the signature and the method's id, for each method" { each_row created non rle lzh; }
@test "list -l shows every entry, relative, in name order, for each method" { each_row listed non rle lzh; }
@test "test checks every entry, for each method" { each_row tested non rle lzh; }
@test "extract writes the tree with its dates and read-only mark, for each method" { each_row extracted non rle lzh; }

@test "lzh --best: the archive is tested and extracted like any other" {
    use_fixture src tree.best
    kirv_run test tree.best
    expect_rc 0 "test"
    expect_out "6 entries tested, 0 failed" "test summary"
    kirv_run extract -C out/target tree.best
    expect_rc 0 "extract"
    check_extracted_tree src out/target "extract"
}

# --- The listing.
@test "list -l: a row in full: method, sizes, ratio, date, time, attributes, checksum, lock mark, name" {
    use_fixture tree.lzh
    kirv_run list -l tree.lzh
    local row
    row=$(grep ' a\.txt$' out.txt | tr -s ' ')
    [[ "$row" =~ ^LZH\ 13\ [0-9]+\ [0-9]+%\ 2001-02-03\ 04:05:06\ ---A\ 00000492\ no\ a\.txt$ ]] || fail "list row for a.txt: '$row'"
}

@test "list -l: a read-only file's attributes" {
    use_fixture tree.lzh
    kirv_run list -l tree.lzh
    local row
    row=$(grep ' readonly\.txt$' out.txt | tr -s ' ')
    [[ "$row" =~ \ R--A\  ]] || fail "list -l shows a read-only file's attributes: '$row'"
}

@test "list -l: the totals line sums the sizes and gives the ratio" {
    use_fixture tree.lzh
    kirv_run list -l tree.lzh
    local rows expanded packed ratio
    rows=$(sed '1d;$d' out.txt)
    expanded=$(awk '{s += $2} END {print s}' <<<"$rows")
    packed=$(awk '{s += $3} END {print s}' <<<"$rows")
    ratio=$(awk '{e += $2; p += $3} END {printf "%.0f%%", 100 * p / e}' <<<"$rows")
    expect_eq "$(tail -1 out.txt | tr -s ' ')" " $expanded $packed $ratio 6 entries" "list -l: the totals line"
}

@test "list -l: the columns line up under the header" {
    use_fixture tree.lzh
    kirv_run list -l tree.lzh
    [ "$(awk '{print index($0, "Name")}' out.txt | head -1)" = "$(grep ' a\.txt$' out.txt | awk '{print index($0, "a.txt")}')" ] ||
        fail "list columns are not aligned: $(cat out.txt)"
}

@test "list: sizes, ratio, date and name, and the totals line" {
    use_fixture tree.lzh
    kirv_run list tree.lzh
    local row
    row=$(grep ' a\.txt$' out.txt | tr -s ' ')
    [[ "$row" =~ ^\ 13\ [0-9]+\ [0-9]+%\ 2001-02-03\ 04:05:06\ a\.txt$ ]] || fail "list row for a.txt: '$row'"
    expect_out "6 entries" "list: the totals line"
}

@test "list -n: the names alone" {
    use_fixture tree.lzh
    kirv_run list -n tree.lzh
    expect_eq "$(tr '\n' ' ' <out.txt)" "$TREE_ORDER" "list -n"
}

# --- What create packs.
@test "create: dates outside the MS-DOS range are clamped to its first and last moment" {
    mkdir -p dates
    : >dates/old
    : >dates/late
    touch -d '1970-01-02 00:00:00' dates/old
    touch -d '2200-06-01 00:00:00' dates/late
    kirv_run create -C dates dates.kirv old late
    expect_rc 0 "create"
    kirv_run list dates.kirv
    expect_out "1980-01-01 00:00:00" "a date before 1980 clamps to the first moment"
    expect_out "2107-12-31 23:59:58" "a date after 2107 clamps to the last moment"
}

# extracts_all TREE: TREE packs, tests, and extracts to the same files.
extracts_all() {
    kirv_run create -C "$1" "$1.kirv" .
    expect_rc 0 "create"
    kirv_run test "$1.kirv"
    expect_rc 0 "test"
    kirv_run extract -C "out.$1" "$1.kirv"
    expect_rc 0 "extract"
    expect_eq "$(cd "out.$1" && find . -type f | sort | tr '\n' ' ')" "$(cd "$1" && find . -type f | sort | tr '\n' ' ')" \
        "files extracted"
}

# Empty files that come last in name order are packed before the last file that holds
# something, so that a walk ending at the archive's total still reaches them.
@test "create: empty files last in name order are packed before the last file that holds something" {
    mkdir -p lastempty/z
    printf 'data\n' >lastempty/a.txt
    : >lastempty/y.txt
    : >lastempty/z/zz
    extracts_all lastempty
    kirv_run list lastempty.kirv
    expect_eq "$(listed_names)" 'y.txt z\zz a.txt ' "empty files at the end: order"
}

@test "create: an archive of nothing but empty files extracts them all" {
    mkdir -p onlyempty/sub
    : >onlyempty/e1
    : >onlyempty/sub/e2
    extracts_all onlyempty
}

# (Under Wine the names with trailing dots or spaces do not reach the tool.)
@test "create: names that Windows folds together are refused, each one said, and no archive is written" {
    mkdir -p fold/Sub fold/sub
    printf 'upper\n' >fold/A.TXT
    printf 'lower\n' >fold/a.txt
    printf 'one\n' >fold/Sub/q.txt
    printf 'two\n' >fold/sub/q.txt
    printf 'small\n' >fold/café.txt
    printf 'capital\n' >fold/CAFÉ.txt
    local folded=('a.txt' 'sub\q.txt') trailing=() name
    if [ "$under_wine" = 0 ]; then
        printf 'x\n' >fold/x
        printf 'x blank\n' >'fold/x '
        printf 'x dot\n' >fold/x.
        trailing+=('x ' 'x.')
    fi
    kirv_run create -C fold fold.kirv .
    expect_rc 1 "create"
    for name in "${folded[@]}"; do
        expect_err "kirv: $name: cannot be packed: Windows folds its name together with" "folded name $name is said"
    done
    # The letter é is written in the code page of the platform's names: only its
    # neighbours are compared here.
    expect_err ".txt: cannot be packed: Windows folds its name together with that of CAF" "café.txt and CAFÉ.txt are said"
    for name in "${trailing[@]}"; do
        expect_err "kirv: $name: cannot be packed: a part of the name ends in a dot or a blank" "name $name is said"
    done
    expect_no_file fold.kirv "nothing written for names folded together"
    no_temporaries_here "names folded together"
}

@test "create: paths are taken relative to -C; a file named directly keeps its folder in its name" {
    use_fixture src
    kirv_run create -C src part.kirv sub/numbers.txt Other
    expect_rc 0 "create of named paths"
    kirv_run list part.kirv
    expect_out 'sub\numbers.txt' "named file keeps its relative path"
    expect_out 'Other\empty.txt' "named folder packed"
    expect_eq "$(grep -c 'a\.txt' out.txt || true)" 0 "entries named a.txt: create packed more than it was given"
}

# --- What extract writes.
@test "extract: entries are selected by name in another letter case, with either separator" {
    use_fixture src tree.lzh
    kirv_run extract -C sel tree.lzh 'SUB\NUMBERS.TXT' a.TXT sub/DEEP/runs.BIN
    expect_rc 0 "selective extract"
    expect_same src/sub/numbers.txt sel/sub/numbers.txt "selected entry written under its stored name"
    expect_file sel/a.txt "second selected entry"
    expect_file sel/sub/deep/runs.bin "selected with slashes"
    expect_no_file sel/readonly.txt "unselected entry"
    expect_no_file sel/sub/deep/random.bin "unselected entry in a selected folder"
}

@test "extract: a name that is not in the archive is reported; the others are extracted" {
    use_fixture tree.lzh
    kirv_run extract -C sel tree.lzh a.txt no-such-entry
    expect_rc 1 "a name that is not in the archive"
    expect_err "no-such-entry: not in the archive" "the missing name is reported"
    expect_file sel/a.txt "the other names are still extracted"
}

# (Root may write to read-only files anyway, so this runs as an unprivileged user where
# it can.)
@test "extract -f: extracting again over the files replaces them, the read-only one too" {
    use_fixture src tree.lzh
    if can_drop_rights; then
        mkdir -m 777 twice
        as_nobody "${KIRV_COMMAND[@]}" extract -f -C twice tree.lzh >out.bin 2>err.txt || true
        rc=0
        as_nobody "${KIRV_COMMAND[@]}" extract -f -C twice tree.lzh >out.bin 2>err.txt || rc=$?
        clean_output
    else
        kirv_run extract -C twice tree.lzh
        kirv_run extract -f -C twice tree.lzh
    fi
    expect_rc 0 "extracting over an earlier extraction"
    check_extracted_tree src twice "extracting over an earlier extraction"
}

@test "extract: without -C, into the current folder" {
    use_fixture src tree.rle
    mkdir here
    rc=0
    (cd here && kirv extract ../tree.rle >../out.bin 2>../err.txt) || rc=$?
    expect_rc 0 "extract into the current folder"
    expect_same src/sub/deep/runs.bin here/sub/deep/runs.bin "extract into the current folder"
}

# --- Locked archives.
@test "locked: create sets the archive's lock flag; list -l marks every entry" {
    use_fixture locked.kirv
    expect_eq "$(archive get locked.kirv archive LockFlag)" 1 "the archive's lock flag"
    kirv_run list -l locked.kirv
    expect_eq "$(grep -c ' yes  ' out.txt || true)" 6 "entries marked locked"
}

@test "locked: test without the key and with a wrong one fails, with the key passes" {
    use_fixture locked.kirv
    kirv_run test locked.kirv
    expect_rc 1 "test without the key"
    expect_err 'a.txt: File locked -- valid key required' "test without the key names the entry"
    kirv_run test --key 99 locked.kirv
    expect_rc 1 "test with a wrong key"
    expect_err "File locked -- valid key required" "test with a wrong key"
    kirv_run test --key 1234 locked.kirv
    expect_rc 0 "test with the key"
}

@test "locked: extract writes nothing without the key, the tree with it" {
    use_fixture src locked.kirv
    kirv_run extract -C nokey locked.kirv
    expect_rc 1 "extract without the key"
    expect_no_file nokey/a.txt "nothing written without the key"
    kirv_run extract --key 1234 -C withkey locked.kirv
    expect_rc 0 "extract with the key"
    check_extracted_tree src withkey "extract with the key"
}

# A key only mixes into the checksums: the packed data is that of the unlocked archive.
@test "locked: the archive is as large as the unlocked one" {
    use_fixture locked.kirv tree.lzh
    expect_eq "$(size_of locked.kirv)" "$(size_of tree.lzh)" "size of the locked archive"
}

# --- The same input gives the same bytes.
@test "create: the same tree twice gives the same bytes" {
    use_fixture src tree.lzh
    kirv_run create -C src again.lzh .
    expect_same tree.lzh again.lzh "determinism: same tree twice"
}

@test "create: a copy of the tree made in reverse order gives the same bytes" {
    use_fixture src tree.lzh
    mkdir -p copy/Other copy/sub/deep
    local f
    for f in $(echo $TREE_FILES | tr ' ' '\n' | tac); do cp -p "src/$f" "copy/$f"; done
    kirv_run create -C copy copy.lzh .
    expect_same tree.lzh copy.lzh "determinism: a copy made in reverse order"
}

# --- An existing archive is replaced only with -f; a failing create keeps the old one
# and leaves nothing behind.
@test "create: an existing archive is kept without -f" {
    use_fixture src tree.lzh
    cp tree.lzh before.lzh
    kirv_run create -C src tree.lzh a.txt
    expect_rc 1 "create over an existing archive without -f"
    expect_err "kirv: tree.lzh: the archive exists (-f replaces it)" "create over an existing archive without -f"
    expect_same before.lzh tree.lzh "create without -f keeps the archive"
}

@test "create: a folder of the archive's name is refused before anything is packed, with -f or without" {
    use_fixture src tree.lzh
    # Each row: the options, then what create says.
    local rows=("|the archive exists (-f replaces it)" "-f|Is a directory")
    for row in "${rows[@]}"; do
        local options=${row%%|*} said=${row#*|}
        rm -rf taken.lzh && mkdir taken.lzh
        kirv_run create $options -C src taken.lzh .
        expect_rc 1 "create $options over a folder"
        expect_eq "$(cat err.txt)" "kirv: taken.lzh: $said" "create $options over a folder: all it says"
        [ -z "$(ls -A taken.lzh)" ] || fail "create $options over a folder wrote into it: $(ls -A taken.lzh)"
        [ -z "$(ls -A | grep '\.tmp$')" ] || fail "create $options over a folder left $(ls -A | grep '\.tmp$')"
    done
}

@test "create -f: an existing archive is replaced" {
    use_fixture src tree.lzh
    kirv_run create -f -C src tree.lzh a.txt
    expect_rc 0 "create over an existing archive"
    kirv_run list -n tree.lzh
    expect_eq "$(tr '\n' ' ' <out.txt)" "a.txt " "entries of the new archive"
}

@test "create -f: a missing input keeps the old archive" {
    use_fixture src tree.lzh
    cp tree.lzh before.lzh
    kirv_run create -f -C src tree.lzh a.txt no-such-file
    expect_rc 1 "create with a missing input"
    expect_err "no-such-file: no such file or folder" "missing input named"
    expect_same before.lzh tree.lzh "failed create keeps the old archive"
}

@test "create -f: a write that fails part way (a file-size limit) keeps the old archive" {
    native_only "a file-size limit (ulimit -f) on a native process"
    use_fixture src tree.lzh
    cp tree.lzh before.lzh
    rc=0
    (
        trap '' XFSZ
        ulimit -f 64
        exec "${KIRV_COMMAND[@]}" create -f -C src tree.lzh . >out.bin 2>err.txt
    ) || rc=$?
    clean_output
    expect_rc 1 "create that fails while writing"
    expect_err "Stream write error" "write failure reported"
    expect_same before.lzh tree.lzh "failed write keeps the old archive"
    no_temporaries_here "create that fails while writing"
}

# --- "-" for standard input or output wherever an archive is named.
@test "create -: the archive on standard output holds the entries of one written to a file" {
    use_fixture src piped.kirv
    local piped named
    kirv_run create --force -C src named.kirv .
    expect_rc 0 "create --force to a file"
    kirv_run list -n piped.kirv
    expect_rc 0 "list of the piped archive"
    piped=$(sed 's/^src\\//' out.txt | tr '\n' ' ')
    kirv_run list -n named.kirv
    named=$(tr '\n' ' ' <out.txt)
    expect_eq "$piped" "$named" "create to standard output: entries (without src\\)"
    expect_eq "$named" "$TREE_ORDER" "create --force: entries"
}

@test "list -: the archive is read from standard input" {
    use_fixture piped.kirv
    kirv_run list - <piped.kirv
    expect_rc 0 "list of standard input"
    expect_out 'src\sub\deep\random.bin' "list of standard input: an entry"
}

@test "test -: the archive is read from standard input" {
    use_fixture piped.kirv
    kirv_run test - <piped.kirv
    expect_rc 0 "test of standard input"
    expect_out "6 entries tested, 0 failed" "test of standard input: summary"
}

@test "extract -: the archive is read from standard input" {
    use_fixture src piped.kirv
    kirv_run extract -C piped - <piped.kirv
    expect_rc 0 "extract of standard input"
    check_extracted_tree src piped/src "extract of standard input"
}

# --- Names outside ASCII: an archive holds them in Windows-1252, the code page the setup
# reads them in; natively the tool converts from UTF-8 as it packs and back as it lists
# and extracts, and refuses, by name, a name the code page cannot hold.
UTF8_NAME=$'docs/caf\xc3\xa9 notes \xe2\x80\x94 2.txt'
utf8_archive() {
    mkdir -p cp/docs
    printf 'notes\n' >"cp/$UTF8_NAME"
    kirv_run create -C cp cp.kirv .
    expect_rc 0 "a UTF-8 name: create"
}

@test "a UTF-8 name is held in Windows-1252 and listed as UTF-8" {
    native_only "kirv.exe takes names in the ANSI code page"
    utf8_archive
    LC_ALL=C grep -qaF $'docs\\caf\xe9 notes \x97 2.txt' cp.kirv || fail "the name is not held in Windows-1252"
    kirv_run list cp.kirv
    expect_out $'docs\\caf\xc3\xa9 notes \xe2\x80\x94 2.txt' "a UTF-8 name: listed as UTF-8"
}

@test "a UTF-8 name is extracted under its name, and selects its entry" {
    native_only "kirv.exe takes names in the ANSI code page"
    utf8_archive
    kirv_run extract -C cpout cp.kirv
    expect_rc 0 "a UTF-8 name: extract"
    expect_same "cp/$UTF8_NAME" "cpout/$UTF8_NAME" "a UTF-8 name: extracted under its name"
    kirv_run extract -C cpone cp.kirv "$UTF8_NAME"
    expect_rc 0 "a UTF-8 name given to extract"
    expect_same "cp/$UTF8_NAME" "cpone/$UTF8_NAME" "a UTF-8 name given to extract"
}

# Every name refused is said in the one run, with those that Windows folds together.
@test "create: names that Windows-1252 cannot hold are refused by name, and no archive is written" {
    native_only "kirv.exe takes names in the ANSI code page"
    mkdir -p cpbad/sub
    printf 'x\n' >cpbad/ok.txt
    printf 'x\n' >$'cpbad/\xe6\x97\xa5\xe6\x9c\xac.txt'
    printf 'x\n' >$'cpbad/sub/\xce\xb1.txt'
    printf 'x\n' >cpbad/OK.TXT
    kirv_run create -C cpbad cpbad.kirv .
    expect_rc 1 "a name outside the code page"
    expect_err $'\xe6\x97\xa5\xe6\x9c\xac.txt: cannot be packed: the name has a character that Windows-1252' \
        "a name outside the code page, named"
    expect_err $'sub\\\xce\xb1.txt: cannot be packed: the name has a character that Windows-1252' \
        "a second name outside the code page, named in the same run"
    expect_err "ok.txt: cannot be packed: Windows folds its name together with that of OK.TXT" \
        "names folded together, said in the same run"
    expect_no_file cpbad.kirv "a name outside the code page: no archive"
}
