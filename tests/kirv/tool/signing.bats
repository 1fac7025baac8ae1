# Signing a PE file (tools/kirv/signing.h) through kirv_signing_tool, a small program over
# its API, with the real osslsigncode, throw-away certificates made here and a tiny PE made
# by the MinGW compiler; fake signers record what they were given or fail on purpose.
# - signed with a certificate and key (pass phrase from a file, a pipe or KIRV_SIGN_PASS),
#   a PKCS#12 file, DER files: osslsigncode verify accepts the result with the authority;
# - the pass phrase never on the signer's command line nor in its environment, and no
#   descriptor of the tool's but its own reaches it;
# - what is refused or fails says why in one line, and leaves the file as it was;
# - the signer is never taken from the current folder or a relative PATH entry;
# - --sign-command: its words, a signer that signs and ones that fail;
# - a signal to the signer or to the tool leaves the file as it was and nothing beside it.
load helpers

real_signer=$(command -v osslsigncode || true)
missing=
if [ -z "$real_signer" ]; then
    missing="osslsigncode is not installed (Debian package osslsigncode)"
elif ! command -v openssl >/dev/null; then
    missing="openssl is not installed"
elif ! command -v i686-w64-mingw32-gcc >/dev/null; then
    missing="i686-w64-mingw32-gcc is not installed (Debian package gcc-mingw-w64-i686), for the PE to sign"
fi

setup_file() {
    [ -z "$missing" ] || return 0
    cd "$BATS_FILE_TMPDIR"
    mkdir made && cd made
    printf 'throw-away phrase 7\n' >phrase.txt
    : >empty.txt
    printf 'no key and no certificate\n' >notes.txt
    local ca
    for ca in ca other-ca; do
        openssl req -x509 -newkey rsa:2048 -nodes -keyout $ca.key -out $ca.pem -days 2 -subj "/CN=Throw-away $ca" \
            -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
    done
    openssl req -newkey rsa:2048 -keyout signer.key -passout file:phrase.txt -out signer.csr \
        -subj "/CN=Throw-away signer" 2>/dev/null
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >ext.cnf
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf \
        -out signer.pem 2>/dev/null
    openssl pkcs12 -export -in signer.pem -inkey signer.key -passin file:phrase.txt \
        -passout 'pass:throw-away phrase 7' -out signer.pfx
    openssl x509 -in signer.pem -outform DER -out signer.der
    openssl rsa -in signer.key -passin file:phrase.txt -outform DER -out open-key.der 2>/dev/null
    printf 'int main(void) { return 0; }\n' >tiny.c
    i686-w64-mingw32-gcc -Os -s -o setup.exe tiny.c
    rm tiny.c signer.csr ext.cnf ca.srl
}

setup() {
    cd "$BATS_TEST_TMPDIR"
    [ -z "$missing" ] || skip "$missing"
    [ -s "$BATS_FILE_TMPDIR/made/setup.exe" ] && [ -s "$BATS_FILE_TMPDIR/made/signer.pfx" ] ||
        fail "the certificates or the PE were not made (setup_file)" || return 1
    cp "$BATS_FILE_TMPDIR"/made/* .
    cp setup.exe unsigned.exe
}

signs() { osslsigncode verify -CAfile "$2" -in "$1" >verify.txt 2>&1; }
expect_signed() {
    signs "$1" ca.pem || fail "$2: osslsigncode verify refuses $1: $(tail -3 verify.txt)" || return 1
    ! signs "$1" other-ca.pem || fail "$2: $1 verifies with another authority"
}
# no_beside WHAT: nothing left beside the files signed here.
no_beside() {
    local left
    left=$(find . -maxdepth 1 -name '*.tmp' -o -maxdepth 1 -name '*.signed')
    [ -z "$left" ] || fail "$1: left beside: $left"
}
# A signer on PATH in place of osslsigncode that records its arguments, environment and
# open descriptors, then runs the real one.
fake_recorder() {
    mkdir -p stub
    cat >stub/osslsigncode <<EOF
#!/bin/bash
printf '%s\n' "\$@" >"$PWD/argv.txt"
env >"$PWD/environ.txt"
ls /proc/\$\$/fd >"$PWD/fds.txt"
exec "$real_signer" "\$@"
EOF
    chmod +x stub/osslsigncode
}

@test "cert and key, the pass phrase from a file: the setup verifies, keeps its mode, the signer is told the product" {
    fake_recorder
    chmod 751 setup.exe
    PATH=$PWD/stub:$PATH KIRV_SIGN_PASS_FILE=phrase.txt \
        kirv_run sign --sign signer.pem signer.key -n "Quillon Client" -i https://quillon.example/ setup.exe
    expect_rc 0 "signing"
    expect_out "signed setup.exe" "signing"
    expect_signed setup.exe "cert and key"
    expect_eq "$(stat -c %a setup.exe)" 751 "the signed setup's mode"
    grep -qxF -- "Quillon Client" argv.txt && grep -qxF -- "https://quillon.example/" argv.txt ||
        fail "the product's name and url are not on the signer's command line: $(cat argv.txt)"
    expect_eq "$(grep -A1 -x -- -readpass argv.txt | tail -1)" /dev/fd/3 "where the signer reads the pass phrase"
    no_beside "cert and key"
}

@test "the pass phrase from KIRV_SIGN_PASS or a pipe: never on the signer's command line nor in its environment" {
    fake_recorder
    local phrase='throw-away phrase 7'
    PATH=$PWD/stub:$PATH KIRV_SIGN_PASS=$phrase kirv_run sign --sign signer.pem signer.key setup.exe 7<phrase.txt
    expect_rc 0 "signing with KIRV_SIGN_PASS"
    expect_signed setup.exe "KIRV_SIGN_PASS"
    ! grep -qF -- "$phrase" argv.txt environ.txt || fail "the pass phrase reached the signer: $(grep -F -- "$phrase" argv.txt environ.txt)"
    ! grep -q '^KIRV_SIGN_PASS=' environ.txt || fail "KIRV_SIGN_PASS is in the signer's environment"
    # Its standard streams and the pass phrase's pipe (255 is bash's own, its script).
    expect_eq "$(grep -vx 255 fds.txt | sort -n | tr '\n' ' ')" "0 1 2 3 " "the signer's descriptors (7 is the tool's)"

    # A pass phrase file that is a pipe gives its phrase once: two files signed with it.
    cp unsigned.exe second.exe
    KIRV_SIGN_PASS_FILE=<(printf '%s' "$phrase") kirv_run sign --sign signer.pem signer.key unsigned.exe second.exe
    expect_rc 0 "two files signed with a pass phrase on a pipe"
    expect_signed unsigned.exe "the first file, pass phrase on a pipe"
    expect_signed second.exe "the second file, pass phrase on a pipe"
}

signed_row() {
    local env=$1 args=$2
    cp unsigned.exe setup.exe
    read -r -a envs <<<"${env#-}"
    read -r -a words <<<"$args"
    rc=0
    env -u KIRV_SIGN_PASS -u KIRV_SIGN_PASS_FILE "${envs[@]}" "${KIRV_COMMAND[@]}" sign "${words[@]}" setup.exe \
        >out.bin 2>err.txt </dev/null || rc=$?
    clean_output
    expect_rc 0 "$args" && expect_signed setup.exe "$args" && no_beside "$args"
}

@test "PKCS#12, DER files, a key without a pass phrase: each verifies" {
    each_row signed_row \
        "KIRV_SIGN_PASS_FILE=phrase.txt|--pkcs12 signer.pfx" \
        "-|--sign signer.der open-key.der" \
        "KIRV_SIGN_PASS=ignored|--sign signer.pem open-key.der"
}

# env (NAME=VALUE words, or -) | the tool's words before the file | the file | the message
refused_row() {
    local env=$1 args=$2 file=$3 message=$4
    read -r -a envs <<<"${env#-}"
    read -r -a words <<<"$args"
    [ "$file" != setup.exe ] || cp unsigned.exe setup.exe
    rm -f before.bin
    [ ! -e "$file" ] || cp "$file" before.bin
    rc=0
    # Without a terminal, where osslsigncode would ask for a missing pass phrase.
    env -u KIRV_SIGN_PASS -u KIRV_SIGN_PASS_FILE -u KIRV_SIGN_TIMESTAMP "${envs[@]}" \
        setsid -w "${KIRV_COMMAND[@]}" sign "${words[@]}" "$file" >out.bin 2>err.txt </dev/null || rc=$?
    clean_output
    expect_rc 1 "$args"
    expect_eq "$(cat err.txt)" "kirv_signing_tool: $message" "$args: the one line"
    if [ -e before.bin ]; then expect_same before.bin "$file" "$args: the file is as it was"
    else expect_no_file "$file" "$args: a file that was not there"; fi
    no_beside "$args"
}

@test "what is refused or fails says why in one line, naming the file, and the file stays as it was" {
    local stamp=KIRV_SIGN_TIMESTAMP=http://127.0.0.1:9/ pass=KIRV_SIGN_PASS_FILE=phrase.txt
    each_row refused_row \
        "-|--sign nothing.pem signer.key|setup.exe|cannot read the certificate nothing.pem" \
        "-|--sign signer.pem nothing.key|setup.exe|cannot read the key nothing.key" \
        "-|--sign signer.pem .|setup.exe|cannot read the key ." \
        "-|--pkcs12 nothing.pfx|setup.exe|cannot read the PKCS#12 file nothing.pfx" \
        "KIRV_SIGN_PASS_FILE=nothing.txt|--sign signer.pem signer.key|setup.exe|cannot read the pass phrase file nothing.txt (KIRV_SIGN_PASS_FILE)" \
        "KIRV_SIGN_PASS_FILE=empty.txt|--sign signer.pem signer.key|setup.exe|the pass phrase file empty.txt (KIRV_SIGN_PASS_FILE) is empty" \
        "KIRV_SIGN_PASS=wrong|--sign signer.pem signer.key|setup.exe|the pass phrase does not open signer.key" \
        "KIRV_SIGN_PASS=wrong|--pkcs12 signer.pfx|setup.exe|the pass phrase does not open signer.pfx" \
        "-|--sign signer.pem signer.key|setup.exe|signer.key is locked by a pass phrase: give it in KIRV_SIGN_PASS_FILE or KIRV_SIGN_PASS" \
        "$pass|--sign signer.pem signer.pfx|setup.exe|signer.pfx is a PKCS#12 file: give it with --pkcs12" \
        "$pass|--sign signer.pfx signer.key|setup.exe|signer.pfx is a PKCS#12 file: give it with --pkcs12" \
        "$pass|--sign notes.txt signer.key|setup.exe|notes.txt holds no certificate (PEM or DER)" \
        "$pass|--sign signer.pem notes.txt|setup.exe|notes.txt holds no private key (PEM or DER)" \
        "$pass|--sign ca.pem signer.key|setup.exe|signer.key is not the key of the certificate in ca.pem" \
        "$pass|--pkcs12 signer.pem|setup.exe|signer.pem is no PKCS#12 file" \
        "$pass $stamp|--sign signer.pem signer.key|setup.exe|the time-stamp server http://127.0.0.1:9/ (KIRV_SIGN_TIMESTAMP) could not be reached" \
        "$pass|--sign signer.pem signer.key|notes.txt|signing notes.txt: it is no PE image" \
        "$pass|--sign signer.pem signer.key|nothing.exe|signing nothing.exe: no such file" \
        "$pass|--sign signer.pem signer.key --refuse|setup.exe|the check refused it ($(size_of unsigned.exe) bytes before, a larger MZ image after)"
}

@test "the signer is looked for in PATH's absolute folders only, never in the current folder" {
    mkdir rel
    printf '#!/bin/sh\n: >"%s/ran"\n' "$PWD" >osslsigncode
    cp osslsigncode rel/osslsigncode
    chmod +x osslsigncode rel/osslsigncode
    rc=0
    env PATH=":.:rel:/nonexistent" KIRV_SIGN_PASS_FILE=phrase.txt "${KIRV_COMMAND[@]}" \
        sign --sign signer.pem signer.key setup.exe >out.bin 2>err.txt || rc=$?
    clean_output
    expect_rc 1 "no osslsigncode in PATH's absolute folders"
    expect_eq "$(cat err.txt)" "kirv_signing_tool: osslsigncode is not installed (Debian package osslsigncode)" "the message"
    expect_no_file ran "an osslsigncode of the current folder or a relative PATH entry"
    expect_same unsigned.exe setup.exe "the file"
}

@test "--sign-command: its words as a shell would split them, the file last; the file signed in place" {
    cp signer.pem "my signer.pem"
    mkdir bin
    cat >bin/sign-it <<EOF
#!/bin/bash
# sign-it CERT KEY FILE: signs FILE in place by osslsigncode.
printf '%s\n' "\$@" >"$PWD/argv.txt"
env >"$PWD/environ.txt"
"$real_signer" sign -h sha256 -certs "\$1" -key "\$2" -readpass "$PWD/phrase.txt" -in "\$3" -out "\$3.signed" &&
    mv "\$3.signed" "\$3"
EOF
    chmod +x bin/sign-it
    chmod 640 setup.exe
    PATH=$PWD/bin:$PATH KIRV_SIGN_PASS=secret-7 kirv_run sign --sign-command "sign-it 'my signer.pem' \"signer\".key" setup.exe
    expect_rc 0 "--sign-command"
    expect_signed setup.exe "--sign-command"
    expect_eq "$(stat -c %a setup.exe)" 640 "the mode of the file signed by a command"
    expect_eq "$(sed -n 1,2p argv.txt | tr '\n' '|')" "my signer.pem|signer.key|" "the command's words"
    [[ "$(sed -n 3p argv.txt)" == setup.exe*.tmp ]] || fail "the command signs a copy beside the file, not $(sed -n 3p argv.txt)"
    ! grep -q '^KIRV_SIGN_PASS=' environ.txt || fail "KIRV_SIGN_PASS is in the signing command's environment"
    no_beside "--sign-command"
}

# the command | the message
command_row() {
    cp unsigned.exe setup.exe
    rc=0
    "${KIRV_COMMAND[@]}" sign --sign-command "$1" setup.exe >out.bin 2>err.txt </dev/null || rc=$?
    clean_output
    expect_rc 1 "$1"
    expect_eq "$(cat err.txt)" "kirv_signing_tool: $2" "$1: the one line"
    expect_same unsigned.exe setup.exe "$1: the file is as it was"
    no_beside "$1"
}

@test "--sign-command that fails, is killed, changes nothing or cannot be found: the file stays as it was" {
    # Each spoils the copy it is given before it fails.
    printf '#!/bin/sh\nprintf spoilt >"$1"\necho "signing $1"\necho "token not present" >&2\nexit 3\n' >fails.sh
    printf '#!/bin/sh\nprintf spoilt >"$1"\nkill -9 $$\n' >killed.sh
    printf '#!/bin/sh\nexit 0\n' >idle.sh
    chmod +x fails.sh killed.sh idle.sh
    each_row command_row \
        "./fails.sh|signing setup.exe: ./fails.sh failed (exit status 3): token not present" \
        "./killed.sh|signing setup.exe: ./killed.sh was ended by signal 9 (Killed)" \
        "./idle.sh --quiet|signing setup.exe: ./idle.sh left the file as it was" \
        "no-such-signer|--sign-command: no-such-signer is not found in PATH (absolute folders only)" \
        "./notes.txt|--sign-command: cannot run ./notes.txt" \
        "./fails.sh >log|--sign-command is run without a shell: quote the '>' to pass it as it is"
}

# A signer on PATH in place of osslsigncode that writes part of its output, tells its
# process id and waits; on SIGTERM it writes once more before it ends, as a signer
# finishing its file would.
fake_slow_signer() {
    mkdir -p stub
    cat >stub/osslsigncode <<EOF
#!/bin/bash
while [ \$# -gt 0 ]; do [ "\$1" = -out ] && out=\$2; shift; done
trap 'sleep 0.5; printf late >>"\$out"; exit 1' TERM
printf partial >"\$out"
echo \$\$ >"$PWD/signer.pid"
while :; do sleep 0.1; done
EOF
    chmod +x stub/osslsigncode
}

# wait_for FILE: until FILE holds something (at most 10 s).
wait_for() {
    local i
    for ((i = 0; i < 100; i++)); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    fail "$1 never came"
}

@test "a signal to the signer or to the tool: the file as it was, nothing left beside it, no signer left running" {
    fake_slow_signer
    local tool signer

    PATH=$PWD/stub:$PATH KIRV_SIGN_PASS_FILE=phrase.txt "${KIRV_COMMAND[@]}" \
        sign --sign signer.pem signer.key setup.exe >out.bin 2>err.txt &
    tool=$!
    wait_for signer.pid
    kill -TERM "$(cat signer.pid)"
    rc=0
    wait "$tool" || rc=$?
    clean_output
    expect_rc 1 "SIGTERM to the signer"
    expect_eq "$(cat err.txt)" "kirv_signing_tool: signing setup.exe: osslsigncode failed (exit status 1)" \
        "SIGTERM to the signer, which traps it"
    expect_same unsigned.exe setup.exe "SIGTERM to the signer: the file"
    no_beside "SIGTERM to the signer"

    rm signer.pid
    PATH=$PWD/stub:$PATH KIRV_SIGN_PASS_FILE=phrase.txt "${KIRV_COMMAND[@]}" \
        sign --sign signer.pem signer.key setup.exe >out.bin 2>err.txt &
    tool=$!
    wait_for signer.pid
    signer=$(cat signer.pid)
    kill -TERM "$tool"
    rc=0
    wait "$tool" || rc=$?
    expect_rc 143 "SIGTERM to the tool ends it as the signal does"
    ! kill -0 "$signer" 2>/dev/null || { kill -9 "$signer"; fail "the signer still runs after the tool ended"; }
    # A signer that wrote after the tool had removed its file would have left it there.
    sleep 1
    expect_same unsigned.exe setup.exe "SIGTERM to the tool: the file"
    no_beside "SIGTERM to the tool"
}

@test "a signer ended by a signal it does not trap: said so" {
    mkdir stub
    printf '#!/bin/sh\nkill -TERM $$\n' >stub/osslsigncode
    chmod +x stub/osslsigncode
    PATH=$PWD/stub:$PATH KIRV_SIGN_PASS_FILE=phrase.txt kirv_run sign --sign signer.pem signer.key setup.exe
    expect_rc 1 "a signer ended by SIGTERM"
    expect_err "kirv_signing_tool: signing setup.exe: osslsigncode was ended by signal 15 (Terminated)" "its message"
    expect_same unsigned.exe setup.exe "the file"
}
