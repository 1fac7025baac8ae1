# Standard output that takes nothing (/dev/full): every command that prints says so
# once, with the reason, and exits with status 1. A long listing fails on the way.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    printf 'hello\n' >file.txt
    fixture_run ok.kirv create ok.kirv file.txt
    fixture_run packed.lzh encode -m lzh file.txt packed.lzh
    mkdir many
    local i
    for i in $(seq 1 400); do : >"many/file-with-a-longer-name-$i.txt"; done
    fixture_run many.kirv create -C many many.kirv .
}

setup() {
    cd "$BATS_TEST_TMPDIR"
    use_fixture file.txt ok.kirv packed.lzh many.kirv
}

# to_full ARGS...: kirv ARGS with standard output on /dev/full.
to_full() {
    rc=0
    kirv "$@" >/dev/full 2>err.txt || rc=$?
    sed -i 's/\r$//' err.txt
    expect_rc 1 "kirv $* >/dev/full"
    expect_err "kirv: standard output: write failed: No space left on device" "kirv $* >/dev/full"
    [ "$(grep -c . err.txt)" = 1 ] || fail "kirv $* >/dev/full: not one message: $(cat err.txt)"
}

@test "list >/dev/full" { to_full list ok.kirv; }
@test "list >/dev/full: a long listing fails on the way" { to_full list many.kirv; }
@test "test >/dev/full" { to_full test ok.kirv; }
@test "encode to standard output >/dev/full" { to_full encode -m lzh file.txt; }
@test "encode to '-' >/dev/full" { to_full encode -m rle file.txt -; }
@test "decode to standard output >/dev/full" { to_full decode -m lzh -n 6 packed.lzh; }
@test "--help >/dev/full" { to_full --help; }
@test "--version >/dev/full" { to_full --version; }
@test "create --help >/dev/full" { to_full create --help; }
