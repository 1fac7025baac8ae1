# kirv verify as an administrator runs it over an installed folder: one line per
# difference, exit status 0 (none), 1 (differences) or 2 (an error), names folded as
# Windows folds them, and the same lines with -j as without.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    mkdir -p src/Help src/Café
    printf 'readme text\n' >src/readme.txt
    seq 1 60000 >src/Help/guide.txt
    head -c 9000000 /dev/zero | tr '\0' 'q' >src/QUILLON.EXE
    printf 'menu\n' >src/Café/menu.txt
    fixture_run product.kirv create -C src product.kirv .
}

setup() {
    cd "$BATS_TEST_TMPDIR"
    use_fixture src product.kirv
    cp -a src inst
}

@test "verify: a folder as the archive would extract it has no difference" {
    kirv_run verify product.kirv inst
    expect_rc 0 "verify of the installed folder"
    expect_eq "$(cat out.txt)" "" "verify prints nothing"
}

@test "verify: each difference one line, in archive order, the same with -j" {
    rm inst/Help/guide.txt
    printf 'readme text, edited\n' >inst/readme.txt
    printf 'x' | dd of=inst/QUILLON.EXE bs=1 seek=8999999 conv=notrunc status=none
    printf 'notes\n' >inst/notes.txt
    mkdir inst/Help/old
    printf 'old\n' >inst/Help/old/guide.txt
    local want jobs
    want=$(printf '%s\n' 'missing: Help\guide.txt' 'changed: QUILLON.EXE' \
        'size: readme.txt (20 bytes, the entry 12)' "extra: Help${host_separator}old${host_separator}guide.txt" \
        'extra: notes.txt')
    for jobs in 1 4; do
        kirv_run verify -j "$jobs" --extra product.kirv inst
        expect_rc 1 "verify -j $jobs"
        expect_eq "$(cat out.txt)" "$want" "verify -j $jobs"
    done
    kirv_run verify product.kirv inst
    expect_eq "$(cat out.txt)" "$(head -n 3 <<<"$want")" "without --extra, no extra lines"
}

@test "verify: names are compared with Windows' letter case, Windows-1252's letters too" {
    native_only "file names of any letter case side by side"
    mv inst/readme.txt inst/README.TXT
    mv inst/Café inst/CAFÉ
    mv inst/Help inst/help
    kirv_run verify --extra product.kirv inst
    expect_rc 0 "verify of renamed letter case"
    expect_eq "$(cat out.txt)" "" "verify of renamed letter case"
}

@test "verify: NAME patterns limit the entries and the extra files" {
    rm inst/readme.txt
    printf 'new\n' >inst/Help/new.txt
    printf 'notes\n' >inst/notes.txt
    kirv_run verify --extra product.kirv inst help
    expect_rc 1 "verify ... help"
    expect_eq "$(cat out.txt)" "extra: Help${host_separator}new.txt" "verify ... help"
}

# trouble WHAT MESSAGE ARGS...: verify ARGS is an error (status 2) that says MESSAGE.
trouble() {
    local what=$1 message=$2
    shift 2
    kirv_run verify "$@"
    expect_rc 2 "$what" || return
    expect_err "$message" "$what"
}

@test "verify: errors have exit status 2, differences 1" {
    printf 'not an archive' >bad.kirv
    each_row trouble \
        "no such archive|kirv: nope.kirv: No such file or directory|nope.kirv|inst" \
        "no archive|kirv: bad.kirv: Can't recognize compressed file header|bad.kirv|inst" \
        "no such folder|kirv: nowhere: no such folder|product.kirv|nowhere" \
        "a pattern that selects nothing|kirv: zzz: not in the archive|product.kirv|inst|zzz" \
        "no folder given|DIR is required|product.kirv"
}

@test "verify: a file it cannot read is an error, the others still compared" {
    can_drop_rights || skip "needs root and setpriv to run the tool as an unprivileged user"
    chmod -R a+rX inst product.kirv
    chmod 600 inst/readme.txt
    rm inst/Help/guide.txt
    rc=0
    as_nobody "${KIRV_COMMAND[@]}" verify product.kirv inst >out.bin 2>err.txt || rc=$?
    clean_output
    expect_rc 2 "an unreadable file"
    expect_err "kirv: readme.txt: Permission denied" "an unreadable file"
    expect_eq "$(cat out.txt)" 'missing: Help\guide.txt' "the other entries"
}

# A name outside Windows-1252 is no entry's: nor is anything below a folder of that name.
@test "verify: files below a folder that no entry can name are extra, not the entries' files" {
    native_only "UTF-8 file names of the host"
    mkdir inst/日本
    mv inst/readme.txt inst/日本/readme.txt
    kirv_run verify --extra product.kirv inst
    expect_rc 1 "verify with the file moved below 日本"
    expect_eq "$(cat out.txt)" "$(printf '%s\n' 'missing: readme.txt' 'extra: 日本/readme.txt')" "verify below 日本"
}
