# NAME patterns: list, test and extract select entries alike (letter case folded as
# Windows-1252 folds it), and create --exclude leaves out files and folders as tar does.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    mkdir -p src/docs/old src/Café src/cache
    printf 'readme\n' >src/readme.txt
    printf 'guide\n' >src/docs/guide.txt
    printf 'old guide\n' >src/docs/old/guide.txt
    printf 'main\n' >src/main.o
    printf 'menu\n' >src/Café/menu.txt
    printf 'cached\n' >src/cache/x.bin
    fixture_run all.kirv create -C src all.kirv .
}

setup() {
    cd "$BATS_TEST_TMPDIR"
    use_fixture src all.kirv
}

# The names that list -n printed, one line, blank-separated; kirv.exe prints them in the
# ANSI code page, Windows-1252.
printed_names() {
    if [ "$under_wine" = 1 ]; then iconv -f WINDOWS-1252 -t UTF-8 out.txt; else cat out.txt; fi | tr '\n' ' ' | sed 's/ $//'
}

# listed PATTERNS NAMES: list -n all.kirv PATTERNS (split at blanks) prints NAMES
# (blank-separated, in archive order).
listed() {
    # shellcheck disable=SC2086
    kirv_run list -n all.kirv $1
    expect_rc 0 "list $1" || return
    expect_eq "$(printed_names)" "$2" "list $1"
}

@test "list selects entries by NAME patterns, as extract does" {
    each_row listed \
        "readme.txt|readme.txt" \
        "README.TXT|readme.txt" \
        "docs|docs\\guide.txt docs\\old\\guide.txt" \
        "docs/*.txt|docs\\guide.txt" \
        "*.o readme.txt|main.o readme.txt" \
        "CAFÉ/MENU.TXT|Café\\menu.txt"
}

@test "list's table counts the selected entries only" {
    kirv_run list all.kirv docs
    expect_rc 0 "list all.kirv docs"
    expect_out "2 entries" "list all.kirv docs"
}

@test "test checks only the selected entries" {
    kirv_run test all.kirv 'docs/*.txt'
    expect_rc 0 "test all.kirv docs/*.txt"
    expect_out "1 entries tested, 0 failed" "test all.kirv docs/*.txt"
}

# unmatched COMMAND: COMMAND all.kirv with a pattern that selects nothing names it and
# fails, and still does its work for the patterns that select something.
unmatched() {
    kirv_run "$1" all.kirv nothing.txt readme.txt
    expect_rc 1 "$1 with a pattern that selects nothing" || return
    expect_err "kirv: nothing.txt: not in the archive (no entry matches)" "$1 names the pattern"
}

@test "a pattern that selects nothing: list, test and extract name it and fail" {
    each_row unmatched list test extract
    expect_file readme.txt "extract wrote what the other pattern selects"
}

# excluded PATTERNS NAMES: create with each of PATTERNS (split at blanks) as --exclude
# packs NAMES (blank-separated, in archive order).
excluded() {
    local args=() p
    for p in $1; do args+=(--exclude "$p"); done
    rm -f out.kirv
    kirv_run create "${args[@]}" -C src out.kirv .
    expect_rc 0 "create ${args[*]}" || return
    kirv_run list -n out.kirv
    expect_eq "$(printed_names)" "$2" "create ${args[*]}"
}

@test "create --exclude leaves out what the pattern matches, from each folder name on" {
    each_row excluded \
        "*.o|Café\\menu.txt cache\\x.bin docs\\guide.txt docs\\old\\guide.txt readme.txt" \
        "*.O|Café\\menu.txt cache\\x.bin docs\\guide.txt docs\\old\\guide.txt readme.txt" \
        "cache|Café\\menu.txt docs\\guide.txt docs\\old\\guide.txt main.o readme.txt" \
        "guide.txt|Café\\menu.txt cache\\x.bin main.o readme.txt" \
        "docs/old|Café\\menu.txt cache\\x.bin docs\\guide.txt main.o readme.txt" \
        "old/guide.txt|Café\\menu.txt cache\\x.bin docs\\guide.txt main.o readme.txt" \
        "café|cache\\x.bin docs\\guide.txt docs\\old\\guide.txt main.o readme.txt" \
        "*.o cache docs|Café\\menu.txt readme.txt" \
        "read|Café\\menu.txt cache\\x.bin docs\\guide.txt docs\\old\\guide.txt main.o readme.txt"
}

# A folder left out is not walked: what create would refuse in it does not stop it.
@test "create --exclude does not walk a folder it leaves out" {
    native_only "a FIFO in the folder"
    mkfifo src/cache/pipe
    kirv_run create -C src refused.kirv .
    expect_rc 1 "create with a FIFO in the tree"
    kirv_run create --exclude cache -C src out.kirv .
    expect_rc 0 "create --exclude cache"
}
