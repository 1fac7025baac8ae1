# The command line: what the tool refuses (exit status 2), help and version, paths,
# files it cannot open (exit status 1), and the options that choose what it prints.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    printf 'x\n' >file.txt
    fixture_run ok.kirv create ok.kirv file.txt
}

setup() {
    cd "$BATS_TEST_TMPDIR"
    use_fixture file.txt ok.kirv
}

# usage_row STATUS LINE [MADE]: kirv LINE (split at blanks) exits with STATUS; a command
# that succeeds prints something, or makes the file MADE; one that fails says so in a
# "kirv: " message and prints nothing on standard output.
usage_row() {
    local want=$1 line=${2:-} made=${3:-}
    # shellcheck disable=SC2086
    kirv_run $line
    expect_rc "$want" "kirv $line"
    if [ -n "$made" ]; then
        expect_file "$made" "kirv $line"
    elif [ "$want" = 0 ]; then
        [ -s out.txt ] || fail "kirv $line: printed nothing"
    else
        grep -q '^kirv: ' err.txt || fail "kirv $line: no 'kirv: ' message; stderr: $(cat err.txt)"
        [ ! -s out.txt ] || fail "kirv $line: wrote to standard output: $(head -c 200 out.txt)"
    fi
}

@test "a command line without its command or its operands: exit status 2 and a message" {
    # exit status | command line
    each_row usage_row \
        "2|" \
        "2|frobnicate" \
        "2|create" \
        "2|create only.kirv" \
        "2|list" \
        "2|test" \
        "2|extract"
}

@test "an option it does not know or a value it cannot take: exit status 2, and no archive" {
    each_row usage_row \
        "2|test --bogus ok.kirv" \
        "2|create -m zip x.kirv file.txt" \
        "2|create --key abc x.kirv file.txt" \
        "2|create --key -5 x.kirv file.txt" \
        "2|create --key 0 x.kirv file.txt" \
        "2|encode file.txt" \
        "2|encode -m non file.txt" \
        "2|decode -m lzh file.txt" \
        "2|decode -m rle -n 4 file.txt" \
        "2|decode -m lzh -n -1 file.txt"
    expect_no_file x.kirv "a refused create writes nothing"
}

@test "options that exclude each other: exit status 2, and no archive" {
    each_row usage_row \
        "2|create -v -q x.kirv file.txt" \
        "2|create --best --exact x.kirv file.txt" \
        "2|encode -m lzh --exact --best file.txt x.kirv" \
        "2|test --progress --no-progress ok.kirv"
    expect_no_file x.kirv "a refused create writes nothing"
}

@test "create: inputs outside the folder it packs: exit status 2, and no archive" {
    each_row usage_row \
        "2|create x.kirv ../file.txt" \
        "2|create x.kirv /etc"
    expect_no_file x.kirv "a refused create writes nothing"
}

@test "help and version: exit status 0, printed on standard output" {
    each_row usage_row \
        "0|--version" \
        "0|-V" \
        "0|--help" \
        "0|--help-all" \
        "0|create --help" \
        "0|list --help" \
        "0|test --help" \
        "0|extract --help" \
        "0|encode --help" \
        "0|decode --help"
}

@test "test takes a key that create would refuse" {
    usage_row 0 "test --key -5 ok.kirv"
}

# Absolute paths, which begin with '/', are paths and no Windows-style options (under
# Wine kirv.exe took "/work/..." for an option named "work/..."); a command that prints
# nothing is checked by the file it makes.
@test "absolute paths are paths, not options" {
    # exit status | command line | file made
    each_row usage_row \
        "0|create $PWD/abs.kirv file.txt|abs.kirv" \
        "0|list $PWD/ok.kirv" \
        "0|test $PWD/ok.kirv" \
        "0|extract -C $PWD/abs ok.kirv|abs/file.txt" \
        "0|encode -m rle $PWD/file.txt $PWD/abs.rle|abs.rle"
}

# reason_row STATUS LINE REASON: as usage_row, and the message gives REASON.
reason_row() {
    usage_row "$1" "$2"
    expect_err "$3" "kirv $2: the reason"
}

# As other tools give it.
@test "a file that cannot be opened: exit status 1, named with the reason" {
    mkdir -p folder.kirv
    # exit status | command line | the message
    each_row reason_row \
        "1|list missing.kirv|kirv: missing.kirv: No such file or directory" \
        "1|test missing.kirv|kirv: missing.kirv: No such file or directory" \
        "1|test folder.kirv|kirv: folder.kirv: Is a directory" \
        "1|encode -m rle missing.bin|kirv: missing.bin: No such file or directory" \
        "1|create x.kirv missing.txt|missing.txt: no such file or folder"
    expect_no_file x.kirv "a refused create writes nothing"
}

# Not taken for no key.
@test "create: a key that would lock nothing is refused with the reason" {
    kirv_run create --key -5 x.kirv file.txt
    expect_err "an archive is locked only by a key greater than 0" "create with a negative key"
}

@test "--version and -V print the version line" {
    kirv_run --version
    expect_out "kirv " "version line"
    kirv_run -V
    expect_out "kirv " "version line for -V"
}

@test "an unknown command is named, and the commands are shown" {
    kirv_run frobnicate
    expect_err "kirv: unknown command 'frobnicate'" "unknown command named"
    expect_err "  extract  Write entries as files" "unknown command: the commands shown"
}

@test "create --help: the usage, with --key" {
    kirv_run create --help
    expect_out "Usage:" "command help"
    expect_out "--key" "create help lists --key"
}

# -v names each entry as it is packed or extracted (on standard error when standard
# output carries the archive), -q silences all but errors, --progress shows the bar on
# a pipe too.
@test "-v: create and extract name each entry" {
    kirv_run create -v -f verbose.kirv file.txt
    expect_out "file.txt" "create -v names the entry"
    kirv_run extract -v -f -C verbose verbose.kirv
    expect_out "file.txt" "extract -v names the entry"
}

@test "create -v -: the names on standard error, the archive on standard output" {
    rc=0
    kirv create -v - file.txt >piped.kirv 2>err.txt || rc=$?
    expect_rc 0 "create -v -"
    expect_err "file.txt" "create -v - names the entry on standard error"
    kirv_run list -n piped.kirv
    expect_out "file.txt" "create -v -: the archive on standard output"
}

@test "test -q prints nothing" {
    kirv_run test -q ok.kirv
    expect_rc 0 "test -q"
    [ ! -s out.txt ] || fail "test -q printed: $(cat out.txt)"
}

@test "--progress shows the bar on a pipe, --no-progress shows none" {
    kirv_run test --progress ok.kirv
    expect_err "[" "--progress shows the bar on a pipe"
    kirv_run test --no-progress ok.kirv
    if grep -qF "[" err.txt; then fail "--no-progress showed a bar: $(cat err.txt)"; fi
}
