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

# replace_row COMMAND METHOD: COMMAND with an OUT that exists leaves it without -f (status
# 1 and a message) and replaces it with -f.
replace_row() {
    local command=$1 method=$2 input=abc.txt
    [ "$command" = encode ] || { input=abc.rle; kirv encode -m rle abc.txt abc.rle; }
    printf 'old' >out.dat
    kirv_run "$command" -m "$method" "$input" out.dat
    expect_rc 1 "$command without -f" || return
    expect_err "kirv: out.dat: the file exists (-f replaces it)" "$command without -f"
    expect_eq "$(cat out.dat)" old "$command without -f: the file stays"
    kirv_run "$command" -m "$method" -f "$input" out.dat
    expect_rc 0 "$command -f" || return
    [ "$(cat out.dat)" != old ] || fail "$command -f: the file was not replaced"
}

@test "encode and decode replace an existing output only with -f" {
    each_row replace_row "encode|lzh" "encode|rle" "decode|rle"
}

# The input named as the output is an output that exists: never truncated before it is read.
@test "encode IN IN is refused and leaves the input as it was" {
    kirv_run encode -m lzh abc.txt abc.txt
    expect_rc 1 "encode IN IN"
    expect_eq "$(cat abc.txt)" abc "encode IN IN: the input stays"
}

@test "encode and create - refuse to write packed data to a terminal, unless -f; decode writes there" {
    native_only "needs a pseudo-terminal (script) around a native process"
    local tool
    tool=$(printf '%q ' "${KIRV_COMMAND[@]}")
    rc=0
    script -qec "$tool encode -m lzh abc.txt" /dev/null >tty.txt 2>&1 || rc=$?
    expect_rc 1 "encode to a terminal"
    grep -qF "kirv: standard output is a terminal: packed data is not written to it (name a file, or redirect standard output; -f writes it anyway)" tty.txt ||
        fail "encode to a terminal: $(cat tty.txt)"
    rc=0
    script -qec "$tool create - abc.txt" /dev/null >tty.txt 2>&1 || rc=$?
    expect_rc 1 "create - to a terminal"
    grep -qF "kirv: standard output is a terminal: packed data is not written to it" tty.txt ||
        fail "create - to a terminal: $(cat tty.txt)"
    rc=0
    script -qec "$tool create -f - abc.txt" /dev/null >tty.txt 2>&1 || rc=$?
    expect_rc 0 "create -f - to a terminal"
    rc=0
    script -qec "$tool encode -f -m lzh abc.txt" /dev/null >tty.txt 2>&1 || rc=$?
    expect_rc 0 "encode -f to a terminal"
    rc=0
    script -qec "$tool decode -m lzh -n 3 abc.lzh" /dev/null >tty.txt 2>&1 || rc=$?
    expect_rc 0 "decode to a terminal"
    grep -qF abc tty.txt || fail "decode to a terminal: $(cat tty.txt)"
}
