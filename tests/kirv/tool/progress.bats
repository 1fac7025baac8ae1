# The progress bar: drawn on standard error when that is a terminal (script(1) gives the
# native process a pseudo-terminal), not otherwise; the archive is the same either way.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    make_tree src
}

@test "on a terminal a bar is drawn on standard error, and the archive is the same" {
    use_fixture src
    kirv_run create -C src plain.kirv .
    expect_rc 0 "create without a terminal"
    script -qec "$(printf '%q ' "${KIRV_COMMAND[@]}") create -C src shown.kirv ." /dev/null >tty.txt 2>&1 || true
    grep -q '%' tty.txt || fail "no progress shown on a terminal: $(cat -v tty.txt | head -c 300)"
    expect_same plain.kirv shown.kirv "progress does not change the archive"
}

@test "no bar is drawn when standard error is no terminal" {
    use_fixture src
    kirv_run create -C src quiet.kirv .
    expect_rc 0 "create"
    [ ! -s err.txt ] || fail "progress drawn although standard error is no terminal: $(cat -v err.txt)"
}
