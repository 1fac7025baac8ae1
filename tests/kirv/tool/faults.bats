# Faults while extracting, for real where this machine can make them: an entry that
# turns out bad over an existing file, a folder in a file's place, a file-size limit, a
# full disk, a folder that cannot be written or made, a signal part way. Each is reported
# for its entry, the file an entry would replace keeps its contents, the other entries
# are extracted, and no temporary file stays.
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    seq 1 30000 >big.txt
    printf 'small\n' >small.txt
    fixture_run faults.kirv create -m lzh faults.kirv big.txt small.txt
    fixture_run claims.kirv create -m rle claims.kirv big.txt small.txt
    if [ "$under_wine" = 0 ]; then
        # Enough to take a while to pack and to unpack, for the signals to come part way.
        mkdir big
        head -c 40000000 /dev/urandom >big/noise.bin
        fixture_run big.kirv create -m lzh -C big big.kirv .
    fi
}

teardown_file() { rm -rf "$BATS_FILE_TMPDIR/big" "$BATS_FILE_TMPDIR/big.kirv"; }

@test "a bad entry over an existing file: reported, the file kept, the next entry extracted" {
    use_fixture faults.kirv small.txt
    flip_byte faults.kirv $(($(archive offset faults.kirv 1 data) + 100))
    mkdir bad
    printf 'keep me\n' >bad/big.txt
    kirv_run extract -f -C bad faults.kirv
    expect_rc 1 "a bad entry over an existing file"
    expect_err "kirv: big.txt: Bad checksum during expansion -- data may be invalid" "a bad entry over an existing file"
    expect_eq "$(cat bad/big.txt)" "keep me" "the existing file a bad entry would replace"
    expect_same small.txt bad/small.txt "the entry after a bad one"
    no_temporaries bad "a bad entry over an existing file"
}

@test "a folder where a file goes: reported, the folder kept, the next entry extracted" {
    use_fixture faults.kirv small.txt
    mkdir -p folder/big.txt
    kirv_run extract -C folder faults.kirv
    expect_rc 1 "a folder where a file goes"
    expect_err "kirv: big.txt: the file of this name cannot be replaced; it is left as it was" "a folder where a file goes"
    [ -d folder/big.txt ] || fail "the folder in a file's place is gone"
    expect_same small.txt folder/small.txt "the entry after a folder in the way"
    no_temporaries folder "a folder where a file goes"
}

@test "a file where a folder goes: the reason names what is in the way" {
    archive stored inway.kirv 'sub\x.txt' ok.txt
    mkdir inway
    printf 'a file\n' >inway/sub
    kirv_run extract -C inway inway.kirv
    expect_rc 1 "a file where a folder goes"
    expect_err 'kirv: sub\x.txt: A file or folder of that name is in the way' "a file where a folder goes"
    expect_eq "$(cat inway/sub)" "a file" "the file in a folder's place"
    expect_eq "$(cat inway/ok.txt)" "data of ok.txt" "the entry after a file in the way"
}

@test "create: a link loop to pack: the reason is the loop, not a missing file" {
    native_only "the host's links"
    ln -s loop loop
    kirv_run create loop.kirv loop
    expect_rc 1 "a link loop to pack"
    expect_err "kirv: loop: Too many levels of symbolic links" "a link loop to pack"
}

@test "a write that fails part way (a file-size limit): the existing file kept, the next entry extracted" {
    native_only "a file-size limit (ulimit -f) on a native process"
    use_fixture faults.kirv small.txt
    mkdir limit
    printf 'keep me\n' >limit/big.txt
    rc=0
    (
        # SIGXFSZ ignored, so that the write fails with an error.
        trap '' XFSZ
        ulimit -f 64
        exec "${KIRV_COMMAND[@]}" extract -f -C limit faults.kirv >out.bin 2>err.txt
    ) || rc=$?
    clean_output
    expect_rc 1 "a write that fails part way"
    expect_err "kirv: big.txt: Stream write error" "a write that fails part way"
    expect_eq "$(cat limit/big.txt)" "keep me" "the existing file a failed write would replace"
    expect_same small.txt limit/small.txt "the entry after a failed write"
    no_temporaries limit "a write that fails part way"
}

# A full disk: a 64 KiB file system in a mount namespace of its own (where this machine
# lets root make one); everything is looked at inside the namespace.
# on_full_disk ARCHIVE: extract -f ARCHIVE onto it, over a big.txt that holds "keep me";
# rc, err.txt, and what the disk held after: full-big.txt, full-small.txt (the two
# entries' files) and full-left.txt (temporary files).
on_full_disk() {
    [ "$under_wine" = 0 ] || skip "a mount namespace of a native process"
    { [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; } || skip "no mount namespace can be made here"
    mkdir full
    rc=0
    unshare -m bash -c '
        mount -t tmpfs -o size=64k kirv-full full || exit 99
        printf "keep me\n" >full/big.txt
        "${@:2}" extract -f -C full "$1" >err.txt 2>&1
        echo $? >full-rc.txt
        cat full/big.txt >full-big.txt
        cp full/small.txt full-small.txt 2>/dev/null
        find full -name "*.tmp" >full-left.txt
        exit 0' kirv-full "$1" "${KIRV_COMMAND[@]}" || rc=$?
    [ "$rc" != 99 ] || skip "no tmpfs can be mounted here"
    expect_eq "$rc" 0 "the mount namespace's shell: exit status"
    rc=$(cat full-rc.txt)
    sed -i 's/\r$//' err.txt
    expect_rc 1 "a full disk"
    expect_eq "$(cat full-big.txt)" "keep me" "the existing file on a full disk"
    expect_same small.txt full-small.txt "the entry after a full disk"
    [ ! -s full-left.txt ] || fail "a full disk left temporary files: $(cat full-left.txt)"
}

@test "a full disk: an entry is refused for want of room before it is written" {
    use_fixture faults.kirv small.txt
    on_full_disk faults.kirv
    expect_err "kirv: big.txt: Not enough disk space to expand full${host_separator}big.txt" "no room on the disk"
}

# The entry claims 10 bytes but unpacks to far more, which would fill the disk under it:
# it is refused as damaged as soon as it passes its 10 bytes.
@test "a full disk: an entry that expands past its header's size is stopped as damaged" {
    use_fixture claims.kirv small.txt
    archive set claims.kirv 1 ExpandedSize 10
    on_full_disk claims.kirv
    expect_err "kirv: big.txt: damaged entry: it expands to more than the expanded size its header gives" \
        "an entry that expands past its size, which would fill the disk"
}

# With -j, the room for an entry counts what the entries before it still have to write.
# Two slow entries after the two small ones keep both workers expanding, so the first
# small file waits to be written when the second is begun: it is refused up front, and no
# write fails part way.
@test "a full disk with -j: an entry is refused for the room that files still on their way take" {
    [ "$under_wine" = 0 ] || skip "a mount namespace of a native process"
    { [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; } || skip "no mount namespace can be made here"
    mkdir parts full
    head -c 40000 /dev/urandom >parts/first.bin
    head -c 30000 /dev/urandom >parts/second.bin
    head -c 8000000 /dev/urandom >parts/slow1.bin
    head -c 8000000 /dev/urandom >parts/slow2.bin
    kirv create -q -m lzh -C parts queued.kirv first.bin second.bin slow1.bin slow2.bin
    rc=0
    unshare -m bash -c '
        mount -t tmpfs -o size=64k kirv-full full || exit 99
        "${@:2}" extract -j 2 -C full "$1" >err.txt 2>&1
        echo $? >full-rc.txt
        cp full/first.bin full-first.bin 2>/dev/null
        exit 0' kirv-full queued.kirv "${KIRV_COMMAND[@]}" || rc=$?
    [ "$rc" != 99 ] || skip "no tmpfs can be mounted here"
    rc=$(cat full-rc.txt)
    expect_rc 1 "a full disk with -j"
    expect_same parts/first.bin full-first.bin "the entry that fits"
    expect_err "kirv: second.bin: Not enough disk space to expand full${host_separator}second.bin" \
        "the entry that no longer fits"
    if grep -q "Stream write error" err.txt; then fail "a write failed part way: $(cat err.txt)"; fi
}

# A folder that cannot be written or made, as a user without the rights (root passes
# permission checks, so this needs setpriv).
rights_folders() {
    can_drop_rights || skip "needs root and setpriv to run the tool as an unprivileged user"
    use_fixture faults.kirv small.txt
    mkdir -m 777 rights
}

@test "a folder that cannot be written: each entry reported, nothing written" {
    rights_folders
    mkdir -m 555 rights/closed
    rc=0
    as_nobody "${KIRV_COMMAND[@]}" extract -C rights/closed faults.kirv >out.bin 2>err.txt || rc=$?
    clean_output
    expect_rc 1 "a folder that cannot be written"
    expect_err 'kirv: big.txt: rights/closed/big.txt: cannot create the file: Permission denied' \
        "a folder that cannot be written"
    expect_err 'kirv: small.txt: rights/closed/small.txt: cannot create the file: Permission denied' \
        "a folder that cannot be written, second entry"
    [ -z "$(ls -A rights/closed)" ] || fail "written into a folder without the right: $(ls -A rights/closed)"
    no_temporaries rights "a folder that cannot be written"
}

@test "a folder that cannot be made: reported" {
    rights_folders
    mkdir -m 555 rights/closed
    rc=0
    as_nobody "${KIRV_COMMAND[@]}" extract -C rights/closed/new faults.kirv >out.bin 2>err.txt || rc=$?
    clean_output
    expect_rc 1 "a folder that cannot be made"
    expect_err "kirv: big.txt: File access denied" "a folder that cannot be made"
    no_temporaries rights "a folder that cannot be made"
}

@test "a read-only file of the user's is replaced by extraction, as any file is" {
    rights_folders
    mkdir -m 777 rights/open
    printf 'old\n' >rights/open/small.txt
    chmod 444 rights/open/small.txt
    chown 65534:65534 rights/open/small.txt
    rc=0
    as_nobody "${KIRV_COMMAND[@]}" extract -f -C rights/open faults.kirv small.txt >out.bin 2>err.txt || rc=$?
    clean_output
    expect_rc 0 "a read-only file is replaced"
    expect_same small.txt rights/open/small.txt "a read-only file is replaced"
    no_temporaries rights "a read-only file is replaced"
}

# Interrupted (SIGTERM, SIGHUP) while it writes, the tool removes its temporary files and
# ends as the signal ends it; an archive or a file that was there stays.
# interrupted SIGNAL SECONDS ARGS...: kirv ARGS in the background, sent SIGNAL after
# SECONDS; it must end as SIGNAL ends a process.
interrupted() {
    local signal=$1 delay=$2
    shift 2
    "${KIRV_COMMAND[@]}" "$@" >out.bin 2>err.txt &
    local pid=$!
    sleep "$delay"
    kill -"$signal" $pid || true
    rc=0
    wait $pid || rc=$?
    clean_output
    expect_rc $((128 + $(kill -l "$signal"))) "$1 interrupted by SIG$signal"
}

create_interrupted() {
    native_only "signals to a native process"
    printf 'old archive\n' >stopped.kirv
    interrupted "$1" 0.5 create -f --best -C "$BATS_FILE_TMPDIR/big" stopped.kirv .
    expect_eq "$(cat stopped.kirv)" "old archive" "create interrupted by SIG$1: the old archive"
    no_temporaries_here "create interrupted by SIG$1"
}

extract_interrupted() {
    native_only "signals to a native process"
    fixture_made big.kirv
    mkdir stopped
    interrupted "$1" 0.2 extract -f -C stopped "$BATS_FILE_TMPDIR/big.kirv"
    no_temporaries stopped "extract interrupted by SIG$1"
}

# Started with SIGHUP ignored (as nohup starts it), the tool keeps it ignored: a hang-up
# while it packs does not end it.
@test "create with SIGHUP ignored: a hang-up does not stop it" {
    native_only "signals to a native process"
    (trap '' HUP; exec "${KIRV_COMMAND[@]}" create -m lzh -C "$BATS_FILE_TMPDIR/big" kept.kirv . >out.bin 2>err.txt) &
    local pid=$!
    sleep 0.3
    kill -HUP $pid || true
    rc=0
    wait $pid || rc=$?
    clean_output
    expect_rc 0 "create with SIGHUP ignored, sent SIGHUP"
    kirv_run test kept.kirv
    expect_rc 0 "the archive made with SIGHUP ignored"
    no_temporaries_here "create with SIGHUP ignored"
}

@test "create interrupted by SIGTERM: the old archive stays, no temporary file" { create_interrupted TERM; }
@test "create interrupted by SIGHUP: the old archive stays, no temporary file" { create_interrupted HUP; }
@test "extract interrupted by SIGTERM: no temporary file" { extract_interrupted TERM; }
@test "extract interrupted by SIGHUP: no temporary file" { extract_interrupted HUP; }
