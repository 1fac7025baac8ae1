# The raw-stream commands at their edges: a count past what an LZH stream holds fails
# (gzip -d says "unexpected end of file" of a cut stream), from a file and from a pipe,
# and a device or FIFO named as the output is written to as a stream and stays.
load helpers

setup() {
    cd "$BATS_TEST_TMPDIR"
    printf abc >abc.txt
    kirv encode -m lzh abc.txt abc.lzh
}

# decode_count HOW COUNT STATUS: decodes abc.lzh, named (file) or through standard input
# (pipe), to COUNT bytes; expects STATUS, and with 1 the message.
decode_count() {
    local how=$1 count=$2 status=$3
    rm -f back.bin
    if [ "$how" = file ]; then
        kirv_run decode -m lzh -n "$count" abc.lzh back.bin
    else
        rc=0
        kirv decode -m lzh -n "$count" <abc.lzh >back.bin 2>err.txt || rc=$?
        sed -i 's/\r$//' err.txt
    fi
    expect_rc "$status" "decode -n $count from a $how" || return
    if [ "$status" = 0 ]; then
        expect_eq "$(cat back.bin)" abc "decode -n $count from a $how"
    else
        expect_err "kirv: the packed data ends before $count bytes" "decode -n $count from a $how"
    fi
}

@test "decode -n past the end of an LZH stream fails, from a file and from a pipe" {
    each_row decode_count \
        "file|3|0" "file|4|1" "file|1000|1" "file|2147483647|1" \
        "pipe|3|0" "pipe|4|1" "pipe|1000|1"
}

# A count that the file's packed bits cannot yield is refused before anything is made.
@test "decode -n far past what the file holds writes nothing" {
    kirv_run decode -m lzh -n 2147483647 abc.lzh back.bin
    expect_rc 1 "decode -n 2147483647"
    expect_no_file back.bin "decode -n 2147483647"
}

@test "encode and decode to a FIFO write through it, and it stays a FIFO" {
    native_only "FIFOs of the host"
    mkfifo pipe
    timeout 30 cat pipe >through.lzh &
    kirv_run encode -m lzh abc.txt pipe
    wait $! || true
    expect_rc 0 "encode to a FIFO"
    expect_same through.lzh abc.lzh "encode to a FIFO"
    timeout 30 cat pipe >through.txt &
    kirv_run decode -m lzh -n 3 abc.lzh pipe
    wait $! || true
    expect_rc 0 "decode to a FIFO"
    expect_eq "$(cat through.txt)" abc "decode to a FIFO"
    [ -p pipe ] || fail "the FIFO was replaced: $(ls -l pipe)"
}

@test "encode and decode to a device stay a device" {
    native_only "device nodes of the host"
    [ "$(id -u)" = 0 ] || skip "making a device node needs root"
    mknod null c 1 3
    kirv_run encode -m lzh abc.txt null
    expect_rc 0 "encode to a device"
    kirv_run decode -m lzh -n 3 abc.lzh null
    expect_rc 0 "decode to a device"
    [ -c null ] || fail "the device was replaced: $(ls -l null)"
}
