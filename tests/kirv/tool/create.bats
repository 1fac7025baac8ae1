# What create writes and what it reads: the temporary file beside the archive is its
# own (nothing planted at a name is opened or followed), a device or FIFO given as the
# archive is written as a stream and never replaced, a file that changes while it is
# read is reported, and links in the packed folder are packed only when they lead to a
# file inside it (or with --dereference).
load helpers

setup() {
    cd "$BATS_TEST_TMPDIR"
    mkdir -p src outside
    printf 'hello\n' >src/a.txt
    printf 'outside\n' >outside/secret.txt
    out=$PWD/outside
}

# The archive was written, holds what src holds, and is a regular file.
expect_archive_of_src() {
    [ -f "$1" ] && [ ! -L "$1" ] || fail "$2: $1 is not a regular file"
    kirv_run test "$1"
    expect_rc 0 "$2: test of the archive"
}

# The names of the old temporary files (ARCHIVE.kirvPID.tmp, then -N), at which dangling
# links are planted: the subshell's process number is the tool's once it execs the tool.
@test "dangling links at the predictable temporary names: nothing is written through them" {
    native_only "under Wine the tool has a Windows process number of its own"
    rc=0
    (
        ln -s "$out/planted0" "a.kirv.kirv$BASHPID.tmp"
        for n in 1 2 3; do ln -s "$out/planted$n" "a.kirv.kirv$BASHPID-$n.tmp"; done
        exec "${KIRV_COMMAND[@]}" create a.kirv -C src . >out.bin 2>err.txt
    ) || rc=$?
    clean_output
    expect_rc 0 "links at the temporary names"
    [ -z "$(find outside -name 'planted*')" ] || fail "written through a link: $(find outside -name 'planted*')"
    expect_archive_of_src a.kirv "links at the temporary names"
    [ "$(find . -maxdepth 1 -type l | wc -l)" = 4 ] || fail "the planted links did not stay: $(find . -maxdepth 1 -type l)"
}

@test "a device given as the archive is written to as a stream and stays a device" {
    native_only "device nodes of the host"
    [ "$(id -u)" = 0 ] || skip "making a device node needs root"
    mknod null c 1 3
    kirv_run create -f null -C src .
    expect_rc 0 "create -f to a device"
    [ -c null ] || fail "the device was replaced: $(ls -l null)"
    kirv_run create null -C src .
    expect_rc 0 "create to a device without -f (nothing is replaced)"
    [ -c null ] || fail "the device was replaced without -f: $(ls -l null)"
    no_temporaries_here "create to a device"
}

@test "a FIFO given as the archive carries the archive and stays a FIFO" {
    native_only "FIFOs of the host"
    mkfifo pipe
    # (Bounded: should the FIFO be replaced, the reader would wait for a writer for ever.)
    timeout 30 cat pipe >from-pipe.kirv &
    local reader=$!
    kirv_run create -f pipe -C src .
    wait "$reader" || true
    expect_rc 0 "create to a FIFO"
    [ -p pipe ] || fail "the FIFO was replaced: $(ls -l pipe)"
    expect_archive_of_src from-pipe.kirv "the archive read from the FIFO"
    no_temporaries_here "create to a FIFO"
}

# changed_while_read NAME CHANGE...: packs src/big.txt (slow with --exact: a second or
# more) and then src/b.txt, one after the other; once the temporary archive exists, the
# files are gathered and big.txt is being read, and CHANGE is run. NAME is reported,
# and the archive is written all the same, with NAME as it was read.
changed_while_read() {
    local name=$1 tries=0
    shift
    rm -rf a.kirv back
    cp "src/$name" before
    rc=0
    kirv create -j 1 --exact a.kirv -C src big.txt b.txt >out.bin 2>err.txt &
    local pid=$!
    until compgen -G 'a.kirv.kirv*.tmp' >/dev/null || [ $((tries += 1)) -gt 3000 ]; do sleep 0.01; done
    "$@"
    wait "$pid" || rc=$?
    clean_output
    expect_rc 1 "$name changed while it was read" || return
    expect_err "kirv: $name: file changed while it was read" "$name changed while it was read"
    kirv_run extract -C back a.kirv
    expect_rc 0 "$name changed while it was read: the archive extracts"
    expect_same before "back/$name" "$name changed while it was read: the entry as read"
}

grow() { printf 'more\n' >>"$1"; }

@test "a file that grows or is written while create reads it: reported, packed as read" {
    seq 1 1000000 >src/big.txt
    printf 'small\n' >src/b.txt
    touch -d '2020-01-01 00:00:00' src/b.txt
    each_row changed_while_read \
        "b.txt|grow|src/b.txt" \
        "b.txt|touch|src/b.txt" \
        "big.txt|grow|src/big.txt"
}

# pack_link TARGET OPTION STATUS MESSAGE: src/link leads to TARGET; create [OPTION] packs
# src. STATUS 0: the entry `link` holds what TARGET holds; else MESSAGE and no archive.
pack_link() {
    local target=$1 option=$2 status=$3 message=$4
    rm -rf src/link a.kirv back
    ln -s "$target" src/link
    kirv_run create $option a.kirv -C src .
    expect_rc "$status" "a link to $target ${option:-without -h}" || return
    if [ "$status" = 0 ]; then
        kirv_run extract -C back a.kirv
        expect_same "src/link" back/link "a link to $target ${option:-without -h}: the entry"
        [ ! -L back/link ] || fail "a link to $target: extracted as a link"
    else
        expect_err "$message" "a link to $target ${option:-without -h}"
        expect_no_file a.kirv "a link to $target ${option:-without -h}"
        no_temporaries_here "a link to $target ${option:-without -h}"
    fi
}

@test "links to files: packed as their files inside the folder, refused outside unless -h" {
    native_only "the host's links (under Wine a link to a file looks like the file)"
    mkdir src/sub
    printf 'deep\n' >src/sub/deep.txt
    local outside="cannot be packed: it is a link to a file outside the folder packed"
    each_row pack_link \
        "a.txt||0|" \
        "sub/deep.txt||0|" \
        "$out/secret.txt||1|kirv: ./link: $outside" \
        "../outside/secret.txt||1|kirv: ./link: $outside" \
        "$out/secret.txt|-h|0|" \
        "$out/secret.txt|--dereference|0|" \
        "$out/missing.txt||1|kirv: ./link: no such file or folder" \
        "$out/missing.txt|-h|1|kirv: ./link: no such file or folder"
}

@test "a link named on the command line to a file outside is refused too" {
    native_only "the host's links"
    ln -s "$out/secret.txt" src/named
    kirv_run create a.kirv -C src a.txt named
    expect_rc 1 "a named link to a file outside"
    expect_err "kirv: named: cannot be packed: it is a link to a file outside the folder packed" "a named link outside"
    expect_no_file a.kirv "a named link to a file outside"
}
