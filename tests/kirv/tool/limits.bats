# The 2 GiB limits of the archive format, met with sparse files: refused before a byte
# of them is read or a byte of the archive is written.
load helpers

@test "create refuses a file of 2 GiB" {
    truncate -s 2147483648 huge.bin
    kirv_run create big.kirv huge.bin
    expect_rc 1 "a file of 2 GiB"
    expect_err "huge.bin: file is 2 GiB or larger" "a file of 2 GiB"
    expect_no_file big.kirv "nothing written for a file of 2 GiB"
}

@test "create refuses files that add up to 2 GiB or more" {
    truncate -s 1200000000 part1.bin
    truncate -s 1200000000 part2.bin
    kirv_run create big.kirv part1.bin part2.bin
    expect_rc 1 "files that add up to more than 2 GiB"
    expect_err "the files add up to 2 GiB or more" "total over the limit"
    expect_no_file big.kirv "nothing written for a total over the limit"
    no_temporaries_here "files that add up to more than 2 GiB"
}

@test "encode refuses an input of 2 GiB" {
    truncate -s 2147483648 huge.bin
    kirv_run encode -m rle huge.bin huge.rle
    expect_rc 1 "encode of a file of 2 GiB"
    expect_err "input is 2 GiB or larger" "encode of a file of 2 GiB"
}

# Stored data is as large as its files: with the headers and names, an archive that
# would reach 2 GiB is refused before a byte is written (not after 2 GiB of writing).
# Each size is within the limits of one file and of the total.
# stored_too_large SIZE...: files of these sizes, packed without compression.
stored_too_large() {
    local files=() n=0 size
    for size in "$@"; do
        n=$((n + 1))
        truncate -s "$size" "f$n.bin"
        files+=("f$n.bin")
    done
    kirv_run create -m non big.kirv "${files[@]}"
    expect_rc 1 "stored files of $* bytes"
    expect_err "an archive of 2 GiB or more" "stored files of $* bytes"
    expect_no_file big.kirv "nothing written for stored files of $* bytes"
    no_temporaries_here "stored files of $* bytes"
}

@test "create -m non refuses a file of 2^31 - 1 bytes: the archive would reach 2 GiB" { stored_too_large 2147483647; }
@test "create -m non refuses a file that only its header and name take to 2 GiB" { stored_too_large 2147483600; }
@test "create -m non refuses two files that together with their headers reach 2 GiB" { stored_too_large 1073741823 1073741824; }
