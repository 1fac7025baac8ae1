#!/usr/bin/env bats
# kirv package: a setup made of the stub (KIRV_STUB, passed in from CMake) for a folder of
# files, as a vendor makes one: the same bytes every time, read back by list, test and
# info, and everything that can be refused refused before a file is written.
load helpers

setup_file() {
    [ -f "${KIRV_STUB:-}" ] || return 0
    cd "$BATS_FILE_TMPDIR"
    mkdir -p product/Bin product/Docs
    printf 'MZ not really a program\r\n' >product/Bin/Photo.exe
    printf 'Read me first.\r\n' >"product/Docs/Read Me.txt"
    head -c 300000 /dev/urandom >product/data.bin
    touch -d '2024-05-02 12:00:00' product/Bin/Photo.exe "product/Docs/Read Me.txt" product/data.bin
    cat >acme.product <<'DESC'
name = Acme Photo
version = 4.1.7
company = Acme Imaging Ltd.
folder = {ProgramFiles}\Acme Photo
program = Bin\Photo.exe
readme = Docs\Read Me.txt
keep =
DESC
    cp "$KIRV_STUB" stub.exe
}

setup() {
    [ -f "${KIRV_STUB:-}" ] || skip "no setup stub in this build (KIRV_STUB)"
    cd "$BATS_TEST_TMPDIR"
    cp -r "$BATS_FILE_TMPDIR/product" "$BATS_FILE_TMPDIR/acme.product" "$BATS_FILE_TMPDIR/stub.exe" .
}

@test "the same folder and description give the same setup, at any -j, and through an archive made before" {
    # (The setup's file name is in its version resource: each is acme.exe, in a folder of its own.)
    mkdir one two three
    kirv_run package --stub stub.exe --product acme.product -j 1 product one/acme.exe
    expect_rc 0
    expect_err 'one/acme.exe: a setup of 3 files'
    kirv_run package --stub stub.exe --product acme.product -j 4 product two/acme.exe
    expect_rc 0
    expect_same one/acme.exe two/acme.exe "-j 1 and -j 4"
    kirv_run create -m lzh -C product payload.kirv .
    expect_rc 0
    kirv_run package --stub stub.exe --product acme.product payload.kirv three/acme.exe
    expect_rc 0
    expect_same one/acme.exe three/acme.exe "the folder and its archive"
    no_temporaries one "the setup's folder"
}

@test "list, test, extract and info read the setup back" {
    kirv_run package --stub stub.exe --product acme.product product acme.exe
    expect_rc 0
    kirv_run list -n acme.exe
    expect_rc 0
    expect_eq "$(tr '\n' '|' <out.txt)" 'Bin\Photo.exe|Docs\Read Me.txt|data.bin|' "the setup's entries"
    kirv_run test acme.exe
    expect_rc 0
    kirv_run extract -C out acme.exe
    expect_rc 0
    expect_same out/data.bin product/data.bin "the extracted file"
    kirv_run info acme.exe
    expect_rc 0
    expect_out 'Acme Photo'
    expect_out '4.1.7'
    expect_out 'Acme Imaging Ltd.'
}

@test "a setup without a description has the sample's identity" {
    kirv_run package --stub stub.exe product plain.exe
    expect_rc 0
    kirv_run info plain.exe
    expect_rc 0
    expect_out 'Quillon'
}

# refusal WHAT ARGS MESSAGE: the command fails naming MESSAGE, and writes nothing.
refusal() {
    local what=$1 args=$2 message=$3
    rm -f acme.exe
    : >exists.exe
    # shellcheck disable=SC2086
    kirv_run $args
    [ "$rc" != 0 ] || fail "$what: status 0" || return
    grep -qF -- "$message" err.txt || fail "$what: no '$message' in: $(cat err.txt)" || return
    [ ! -e acme.exe ] || fail "$what: acme.exe written" || return
    [ ! -s exists.exe ] || fail "$what: exists.exe changed" || return
    no_temporaries_here "$what"
}

@test "what can be refused is refused before anything is written" {
    each_row refusal \
        "a missing folder for the setup|package --stub stub.exe product nowhere/acme.exe|the folder nowhere does not exist" \
        "a setup that exists|package --stub stub.exe product exists.exe|exists.exe: the file exists (-f replaces it)" \
        "a folder in the setup's place|package --stub stub.exe product product|product: Is a directory" \
        "a stub that is missing|package --stub missing.exe product acme.exe|missing.exe" \
        "a stub that is no program|package --stub acme.product product acme.exe|acme.product" \
        "a description that is missing|package --stub stub.exe --product none.product product acme.exe|none.product"
}

@test "every problem of the description is said in one run, and no setup is written" {
    cat >bad.product <<'DESC'
name = Acme Photo
program = Bin\Missing.exe
readme = Docs\Nothing.txt
colour = blue
DESC
    kirv_run package --stub stub.exe --product bad.product product acme.exe
    expect_rc 1
    expect_err 'Missing.exe'
    expect_err 'Nothing.txt'
    expect_err 'colour'
    expect_no_file acme.exe "a refused description"
    no_temporaries_here
}

@test "-f replaces a setup; the uninstaller can be left out" {
    kirv_run package --stub stub.exe product acme.exe
    expect_rc 0
    kirv_run info acme.exe
    expect_out 'uninstaller: yes'
    kirv_run package -f --no-uninstaller --stub stub.exe product acme.exe
    expect_rc 0
    kirv_run info acme.exe
    expect_out 'uninstaller: no'
    no_temporaries_here "-f"
}

# A signer of the test's own for --sign-command: appends a certificate table of 8 bytes and
# points the image's certificate directory at it (a signature in form, not a valid one);
# with "tamper" it also changes a byte of the resources, with "nothing" it adds nothing.
make_signer() {
    cat >signer.py <<'PY'
import struct, sys
mode, path = sys.argv[1], sys.argv[2]
data = bytearray(open(path, "rb").read())
pe = struct.unpack_from("<I", data, 0x3C)[0]
directory = pe + 24 + 96 + 4 * 8  # data directory 4, the certificate table
if mode != "nothing":
    struct.pack_into("<II", data, directory, len(data), 8)
    data += struct.pack("<IHH", 8, 0x0200, 0x0002)
if mode == "tamper":
    data[len(data) // 2] ^= 1
open(path, "wb").write(data)
PY
    for mode in sign tamper nothing; do
        printf '#!/bin/sh\nexec python3 "%s/signer.py" %s "$1"\n' "$PWD" "$mode" >"$mode-signer"
        chmod +x "$mode-signer"
    done
}

@test "--sign-command: the vendor's signer may add a signature and nothing else" {
    native_only "kirv.exe does not sign"
    command -v python3 >/dev/null || skip "no python3"
    make_signer
    kirv_run package --stub stub.exe --product acme.product --sign-command ./sign-signer product acme.exe
    expect_rc 0
    kirv_run info acme.exe
    expect_out 'signed: yes'
    kirv_run test acme.exe
    expect_rc 0
    each_row refusal \
        "a signer that changes a byte|package --stub stub.exe --sign-command ./tamper-signer product acme.exe|the signer changed more than the signature" \
        "a signer that signs nothing|package --stub stub.exe --sign-command ./nothing-signer product acme.exe|acme.exe"
}
