# The packed bytes of small examples, worked out by hand: encode packs each through
# standard input and output, decode unpacks it between named files. The LZH examples
# are the format's standard encoder's bytes (--exact); the default encoder's stream of
# each must unpack to the same plain bytes.
load helpers

# example METHOD PLAIN PACKED: PLAIN packs to PACKED and PACKED unpacks to PLAIN (hex).
example() {
    local method=$1
    from_hex "$2" >plain
    from_hex "$3" >packed
    local exact=() count=()
    [ "$method" = lzh ] && exact=(--exact) count=(-n "$(size_of plain)")
    kirv_run encode -m "$method" "${exact[@]}" <plain
    expect_rc 0 "encode"
    expect_eq "$(hex out.bin)" "$(hex packed)" "encode"
    kirv_run decode -m "$method" "${count[@]}" packed back
    expect_rc 0 "decode"
    expect_eq "$(hex back)" "$(hex plain)" "decode"
    [ "$method" = lzh ] || return 0
    kirv_run encode -m lzh plain default
    expect_rc 0 "default encode"
    kirv_run decode -m lzh "${count[@]}" default back
    expect_eq "$(hex back)" "$(hex plain)" "decode of the default encoder's stream"
}

@test "lzh: one byte is one literal" { example lzh "61" "f6 80"; }
@test "lzh: three bytes are three literals" { example lzh "61 62 63" "f6 fb bd e0"; }
@test "lzh: a byte four times is a literal and a match" { example lzh "61 61 61 61" "f6 c6 00 00"; }
@test "lzh: sixty spaces pack to three bytes" { example lzh "$(repeat_hex 20 60)" "c5 1d 80"; }
@test "lzh: nothing packs to nothing" { example lzh "" ""; }
@test "rle: a run of four and a lone byte" { example rle "61 61 61 61 62" "61 94 04 62"; }
@test "rle: a run of 300 splits into runs of 255 and 45" { example rle "$(repeat_hex 78 300)" "78 94 ff 78 94 2d"; }
@test "rle: nothing packs to nothing" { example rle "" ""; }
