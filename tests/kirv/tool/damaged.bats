# Damaged archives: a flipped byte in the packed data, an entry claiming more than its
# data can yield, an archive cut short or with a wrong signature.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    seq 1 3000 >data.txt
    printf 'second\n' >second.txt
    local method
    for method in non rle lzh; do
        fixture_run "one.$method" create -m "$method" "one.$method" data.txt second.txt
    done
}

# (Checks of one method each, for each_row.)
# flipped METHOD: one.METHOD with a byte of its first entry's packed data flipped.
flipped() {
    use_fixture "one.$1"
    local at
    at=$(($(archive offset "one.$1" 1 data) + 40))
    flip_byte "one.$1" "$at"
}
flipped_test() {
    flipped "$1"
    kirv_run test "one.$1"
    expect_rc 1 "$1: test of a flipped byte"
    expect_err "data.txt: Bad checksum during expansion -- data may be invalid" "$1: test of a flipped byte"
}
flipped_extract() {
    flipped "$1"
    use_fixture second.txt
    kirv_run extract -C "x.$1" "one.$1"
    expect_rc 1 "$1: extract of a flipped byte"
    expect_err "data.txt: Bad checksum during expansion -- data may be invalid" "$1: extract of a flipped byte"
    expect_same second.txt "x.$1/second.txt" "$1: the entry after the damaged one is extracted"
}

@test "test reports a flipped byte, for each method" { each_row flipped_test non rle lzh; }
@test "extract reports a flipped byte and extracts the next entry, for each method" { each_row flipped_extract non rle lzh; }

# An entry claiming more than its packed data can yield (2^31 - 1 bytes, which a decoder
# would make from the zero bits past its end) is refused before any work.
claims() {
    use_fixture "one.$1"
    archive set "one.$1" 1 ExpandedSize 2147483647
}
claims_test() {
    claims "$1"
    kirv_run test "one.$1"
    expect_rc 1 "$1: test of an entry claiming 2^31 - 1 bytes"
    expect_err "data.txt: cannot be tested: its expanded size is more than its packed size can yield" \
        "$1: test of an entry claiming 2^31 - 1 bytes"
}
claims_extract() {
    claims "$1"
    kirv_run extract -C "x.$1" "one.$1"
    expect_rc 1 "$1: extract of an entry claiming 2^31 - 1 bytes"
    expect_err "data.txt: not extracted: its expanded size is more than its packed size can yield" \
        "$1: extract of an entry claiming 2^31 - 1 bytes"
    # (The entry after it is past the archive's total, which the claim used up.)
    [ -z "$(ls -A "x.$1" 2>/dev/null)" ] || fail "$1: files written: $(ls -A "x.$1")"
}

@test "test refuses an entry claiming 2^31 - 1 bytes before any work (rle, lzh)" { each_row claims_test rle lzh; }
@test "extract refuses an entry claiming 2^31 - 1 bytes and writes nothing (rle, lzh)" { each_row claims_extract rle lzh; }

# unrecognized ARCHIVE COMMAND: COMMAND cannot recognize ARCHIVE's header.
unrecognized() {
    kirv_run "$2" "$1"
    expect_rc 1 "$2 of $1"
    expect_err "kirv: $1: Can't recognize compressed file header" "$2 of $1"
}

@test "list, test and extract cannot recognize an archive cut inside its header" {
    use_fixture one.lzh
    head -c 10 one.lzh >short.kirv
    each_row unrecognized "short.kirv|list" "short.kirv|test" "short.kirv|extract"
}

@test "list, test and extract cannot recognize an archive with a wrong signature" {
    use_fixture one.lzh
    flip_byte one.lzh 0
    each_row unrecognized "one.lzh|list" "one.lzh|test" "one.lzh|extract"
}

@test "test: an archive cut inside the packed data of its last entry" {
    use_fixture one.lzh
    head -c $(($(size_of one.lzh) - 3)) one.lzh >cut-data.kirv
    kirv_run test cut-data.kirv
    expect_rc 1 "test of an archive cut in its packed data"
    expect_err "second.txt: packed data runs past the end of the archive" "cut data"
}

# cut_header COMMAND: COMMAND reports the bytes of an entry header cut short.
cut_header() {
    kirv_run "$1" cut-header.kirv
    expect_rc 1 "$1 of an archive cut in an entry header"
    expect_err "belong to no entry" "$1 of a cut entry header"
    expect_err "do not add up to the archive's total" "$1 of a cut entry header: total"
}

@test "list, test and extract report an archive cut inside an entry header" {
    use_fixture one.lzh
    head -c $(($(archive offset one.lzh 2) + 10)) one.lzh >cut-header.kirv
    each_row cut_header list test extract
}
