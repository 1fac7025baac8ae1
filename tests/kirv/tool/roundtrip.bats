# Several MB of text, runs (of every byte, 0x1A and CR LF included) and random bytes
# packed and unpacked by each method: between files, through pipes and through "-".
# lzh-best is the LZH encoder that chooses its matches by cost (--best), lzh-exact the
# format's standard encoder (--exact).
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
    for variant in rle lzh lzh-best lzh-exact; do
        set_variant "$variant"
        fixture_run "packed.$variant" encode -m "$variant_method" "${encode_flags[@]}" mixed.bin "packed.$variant"
    done
}

# set_variant VARIANT: the method, the flags of encode and the count of decode of a variant.
set_variant() {
    variant_method=${1%-*} encode_flags=() decode_count=()
    [ "$1" = lzh-best ] && encode_flags=(--best)
    [ "$1" = lzh-exact ] && encode_flags=(--exact)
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
@test "lzh --exact: a file packs and unpacks to the same bytes" { file_round_trip lzh-exact; }
@test "lzh --exact: the same through pipes" { piped_round_trip lzh-exact; }
@test "lzh --exact: '-' names standard input and output" { dashes_are_streams lzh-exact; }

# The standard encoder's stream of mixed.bin, as `encode -m lzh` wrote it while the
# standard encoder was the default (its SHA-256): --exact keeps those bytes.
@test "lzh --exact writes the standard encoder's bytes, as the default did before" {
    use_fixture packed.lzh-exact
    expect_eq "$(sha256sum <packed.lzh-exact | cut -d' ' -f1)" \
        f6559e29446cd4607426d771b82cfd52486294791474c3d10f451947abfc412c "the stream's SHA-256"
}

@test "lzh: the default encoder's stream differs from the standard one and is at most 0.5 % larger" {
    use_fixture packed.lzh packed.lzh-exact
    cmp -s packed.lzh packed.lzh-exact && fail "the default encoder wrote the standard encoder's bytes"
    [ "$(( $(size_of packed.lzh) * 1000 ))" -le "$(( $(size_of packed.lzh-exact) * 1005 ))" ] ||
        fail "lzh packed to $(size_of packed.lzh) bytes, lzh --exact to $(size_of packed.lzh-exact)"
}

@test "lzh --best packs smaller than the standard and the default LZH encoders" {
    use_fixture packed.lzh packed.lzh-best packed.lzh-exact
    local other
    for other in lzh lzh-exact; do
        [ "$(size_of packed.lzh-best)" -lt "$(size_of "packed.$other")" ] ||
            fail "lzh --best packed to $(size_of packed.lzh-best) bytes, $other to $(size_of "packed.$other")"
    done
}
