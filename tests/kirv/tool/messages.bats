# What the tool says when it cannot do what is asked: the file and the system's reason in
# the message, host paths in the host's form, and a target folder that is a file said once.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    mkdir -p src/sub
    printf 'one\n' >src/a.txt
    printf 'two\n' >src/b.txt
    printf 'three\n' >src/sub/c.txt
    fixture_run three.kirv create -C src three.kirv .
}

setup() {
    cd "$BATS_TEST_TMPDIR"
    use_fixture src three.kirv
}

# cannot_create WHAT MESSAGE ARGS...: kirv ARGS fails with status 1 and says MESSAGE.
cannot_create() {
    local what=$1 message=$2
    shift 2
    kirv_run "$@"
    expect_rc 1 "$what" || return
    expect_err "$message" "$what"
}

@test "a file that cannot be created: its name and the system's reason" {
    each_row cannot_create \
        "create into a missing folder|kirv: nodir/x.kirv: cannot create the file: No such file or directory|create|nodir/x.kirv|src" \
        "encode into a missing folder|kirv: nodir/x.lzh: cannot create the file: No such file or directory|encode|-m|lzh|src/a.txt|nodir/x.lzh" \
        "decode into a missing folder|kirv: nodir/x.txt: cannot create the file: No such file or directory|decode|-m|rle|src/a.txt|nodir/x.txt"
    expect_no_file nodir "nothing made of the missing folder"
}

@test "create into a folder without the right to write: Permission denied" {
    can_drop_rights || skip "needs root and setpriv to run the tool as an unprivileged user"
    mkdir -m 555 closed
    rc=0
    as_nobody "${KIRV_COMMAND[@]}" create closed/x.kirv src >out.bin 2>err.txt || rc=$?
    clean_output
    expect_rc 1 "create into a closed folder"
    expect_err "kirv: closed/x.kirv: cannot create the file: Permission denied" "create into a closed folder"
}

@test "a file that is no archive: list, test and extract name it" {
    local command
    for command in list test extract; do
        kirv_run "$command" src/a.txt
        expect_rc 1 "$command of a text file"
        expect_err "kirv: src/a.txt: Can't recognize compressed file header" "$command of a text file"
    done
}

# not_a_folder DIR SHOWN: extract -C DIR, where DIR is a file or a path through one, says
# SHOWN is no folder in one line, writes nothing and leaves the file as it was.
not_a_folder() {
    kirv_run extract -C "$1" three.kirv
    expect_rc 1 "-C $1" || return
    expect_eq "$(cat err.txt)" "kirv: $2: not a folder (-C names the folder to extract under)" "-C $1: one line"
    expect_eq "$(cat plain.txt)" "a file" "-C $1: the file stays"
}

@test "extract -C naming a file says so once and writes nothing" {
    printf 'a file' >plain.txt
    each_row not_a_folder "plain.txt|plain.txt" "plain.txt/below|plain.txt" "./plain.txt/|.${host_separator}plain.txt"
    [ "$(ls)" = "$(printf 'err.txt\nout.bin\nout.txt\nplain.txt\nsrc\nthree.kirv')" ] || fail "something was written: $(ls)"
}
