# Setup programs as input: list, test and extract read the archive a setup carries, info
# prints its product, and a damaged program is refused. The
# setups: tests/data/pe_probe.exe (a small program of our own build with an archive
# resource) and, when the build made one, the sample's setup.exe.
load helpers

data=$BATS_TEST_DIRNAME/../../data

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    cp "$data/pe_probe.exe" setup.exe
    head -c 300 setup.exe > cut.exe
}

@test "list, test and extract read the archive a setup carries" {
    cp "$BATS_FILE_TMPDIR/setup.exe" .
    kirv_run list -n setup.exe
    expect_rc 0 "list"
    [ "$(cat out.txt)" = "$(printf 'readme.txt\nempty.dat\ndocs\\guide.txt')" ] || fail "names: $(cat out.txt)"
    kirv_run test -j 2 setup.exe
    expect_rc 0 "test"
    expect_out "3 entries tested, 0 failed" "test"
    kirv_run extract -C out setup.exe
    expect_rc 0 "extract"
    [ "$(wc -c < out/readme.txt)" = 300 ] && [ "$(wc -c < out/docs/guide.txt)" = 120 ] || fail "extracted files"
    kirv_run list - < setup.exe
    expect_out "3 entries" "list of standard input"
}

@test "info prints the product a setup carries, one key a line" {
    kirv_run info "$BATS_FILE_TMPDIR/setup.exe"
    expect_rc 0 "info"
    expect_out "name: Probe" "info"
    expect_out "title: Probe 1.0" "info"
    expect_out "entries: 3" "info"
    expect_out "signed: no" "info"
    [ "$(cut -d: -f1 out.txt | tr '\n' ' ')" = "name title version product-version company folder id scope url product entries size uninstaller signed " ] ||
        fail "keys: $(cut -d: -f1 out.txt | tr '\n' ' ')"
}

@test "info of the build's setup.exe" {
    local built=${KIRV_BUILD_DIR:-}/app/setup.exe
    [ -f "$built" ] || skip "no setup.exe in this build"
    cp "$built" .
    kirv_run info setup.exe
    expect_rc 0 "info"
    expect_out "name: Quillon" "info"
    expect_out "product-version: 2.03" "info"
    expect_out "uninstaller: yes" "info"
    kirv_run test setup.exe
    expect_rc 0 "test"
}

@test "a damaged program, one too small and info of a plain archive are refused" {
    kirv_run list "$BATS_FILE_TMPDIR/cut.exe"
    expect_rc 1 "damaged program"
    expect_err "cut.exe: is damaged: its optional header is too short or runs past the file" "damaged program"
    printf 'MZ' > tiny.exe
    kirv_run test tiny.exe
    expect_rc 1 "two bytes"
    expect_err "tiny.exe: is too small to be a program (no MS-DOS header)" "two bytes"
    kirv_run info "$data/stored.kirv"
    expect_rc 1 "plain archive"
    expect_err "stored.kirv: is an archive, not a setup program" "plain archive"
}
