# Several MB of text, runs (of every byte, 0x1A and CR LF included) and random bytes
# packed and unpacked by each method: between files, through pipes and through "-".
# lzh-best is the LZH encoder that chooses its matches by cost (--best).
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    python3 - <<'PY' >mixed.bin
import random, sys
r = random.Random(2024)
words = b"the quick brown fox jumps over a lazy dog while packing archives".split()
out = bytearray()
while len(out) < 3_500_000:
    kind = r.randrange(3)
    if kind == 0:
        out += b" ".join(r.choice(words) for _ in range(r.randrange(5, 300))) + b"\r\n"
    elif kind == 1:
        out += bytes([r.randrange(256)]) * r.randrange(1, 3000)
    else:
        out += r.randbytes(r.randrange(1, 6000))
out += b"\x1a\r\n\x00\x94\x94\x94"
sys.stdout.buffer.write(out)
PY
    # Each variant packed once, between files; the cases below check that it was.
    local variant
    for variant in rle lzh lzh-best; do
        set_variant "$variant"
        fixture_run "packed.$variant" encode -m "$variant_method" "${encode_flags[@]}" mixed.bin "packed.$variant"
    done
}

# set_variant VARIANT: the method, the flags of encode and the count of decode of a variant.
set_variant() {
    variant_method=${1%-best} encode_flags=() decode_count=()
    [ "$1" = lzh-best ] && encode_flags=(--best)
    [ "$variant_method" = lzh ] && decode_count=(-n "$(size_of mixed.bin)")
    return 0
}

# file_round_trip VARIANT: the packed file unpacks, between files, to the same bytes.
file_round_trip() {
    use_fixture mixed.bin "packed.$1"
    set_variant "$1"
    kirv_run decode -m "$variant_method" "${decode_count[@]}" "packed.$1" back
    expect_rc 0 "decode file"
    expect_same mixed.bin back "file round trip"
}

# piped_round_trip VARIANT: the same through pipes: standard streams must be binary.
piped_round_trip() {
    use_fixture mixed.bin
    set_variant "$1"
    local status=0
    kirv encode -m "$variant_method" "${encode_flags[@]}" <mixed.bin 2>err.txt |
        kirv decode -m "$variant_method" "${decode_count[@]}" >piped 2>>err.txt || status=$?
    [ "$status" = 0 ] || fail "piped decode: exit status $status, expected 0; stderr: $(head -c 600 err.txt)"
    expect_same mixed.bin piped "piped round trip"
}

# dashes_are_streams VARIANT: "-" - packs standard input to standard output, to the
# bytes packed between files.
dashes_are_streams() {
    use_fixture mixed.bin "packed.$1"
    set_variant "$1"
    kirv_run encode -m "$variant_method" "${encode_flags[@]}" - - <mixed.bin
    expect_rc 0 "encode - -"
    expect_same "packed.$1" out.bin "'-' means the standard streams"
}

@test "rle: a file packs and unpacks to the same bytes" { file_round_trip rle; }
@test "lzh: a file packs and unpacks to the same bytes" { file_round_trip lzh; }
@test "lzh --best: a file packs and unpacks to the same bytes" { file_round_trip lzh-best; }
@test "rle: the same through pipes" { piped_round_trip rle; }
@test "lzh: the same through pipes" { piped_round_trip lzh; }
@test "lzh --best: the same through pipes" { piped_round_trip lzh-best; }
@test "rle: '-' names standard input and output" { dashes_are_streams rle; }
@test "lzh: '-' names standard input and output" { dashes_are_streams lzh; }
@test "lzh --best: '-' names standard input and output" { dashes_are_streams lzh-best; }

@test "lzh --best packs smaller than the standard LZH encoder" {
    use_fixture packed.lzh packed.lzh-best
    [ "$(size_of packed.lzh-best)" -lt "$(size_of packed.lzh)" ] ||
        fail "lzh --best packed to $(size_of packed.lzh-best) bytes, the standard encoder to $(size_of packed.lzh)"
}
