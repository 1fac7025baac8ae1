# Archives that the tool would never write, built byte by byte: names that climb out of
# the target, that Windows cannot hold, that repeat, that carry control bytes; dates
# that name no moment; a wrong total.
load helpers

@test "extract refuses names that climb out, are absolute or begin with a drive letter, and writes the others" {
    local hostile=('..\evil' 'a\..\..\evil' '\abs-kirv-test' 'C:\x' '/abs-kirv-test' 'a/../../evil'
                   '...\evil' 'a\.. \evil') name
    archive stored hostile.kirv good.txt "${hostile[@]}" 'sub\good.txt' 'b/good.txt'
    mkdir -p out/target
    kirv_run extract -C out/target hostile.kirv
    expect_rc 1 "hostile names: extract"
    for name in "${hostile[@]}"; do
        expect_err "kirv: $name: not extracted" "hostile name $name is reported"
    done
    expect_err "the name climbs out of its folder through '..'" "reason for a '..' name"
    expect_err "the name is an absolute path" "reason for an absolute name"
    expect_err "the name begins with a drive letter" "reason for a drive letter"
    expect_eq "$(cat out/target/good.txt)" "data of good.txt" "good entry before the hostile ones"
    expect_eq "$(cat out/target/sub/good.txt)" 'data of sub\good.txt' "good entry after the hostile ones"
    expect_eq "$(cat out/target/b/good.txt)" "data of b/good.txt" "good entry with a slash"
    [ -z "$(find . -name '*evil*')" ] || fail "written outside the target: $(find . -name '*evil*')"
    [ -z "$(find . -name '*x')" ] || fail "drive-letter entry written: $(find . -name '*x')"
    [ -z "$(find out -path '*abs-kirv-test*')" ] || fail "absolute entry written: $(find out -path '*abs-kirv-test*')"
    if [ -e /abs-kirv-test ]; then
        rm -f /abs-kirv-test
        fail "absolute entry written to the root"
    fi
    if [ "$under_wine" = 1 ]; then
        expect_no_file "${KIRV_BUILD_DIR:-.}/wineprefix/drive_c/x" "drive-letter entry written to drive C"
    fi
}

# Names that Windows cannot hold as files, and names that repeat an earlier one (in
# another letter case, with the other separator): refused and named; the first of each
# name is the one written.
@test "extract refuses names that Windows cannot hold and names that repeat an earlier one" {
    local long_name name
    long_name=$(printf 'n%.0s' {1..260})
    local unwritable=('CON' 'nul.txt' 'sub\COM1' 'Lpt3.log' 'aux .tar' 'what?.txt' 'a.txt:stream' "$long_name")
    # (café.txt and CAFÉ.txt in Windows-1252, the archive's code page.)
    archive stored names.kirv first.txt "${unwritable[@]}" same.txt SAME.TXT 'sub\x.txt' 'SUB/X.TXT' \
        $'caf\xe9.txt' $'CAF\xc9.txt' last.txt
    mkdir names
    kirv_run extract -C names names.kirv
    expect_rc 1 "unwritable and repeated names: extract"
    for name in "${unwritable[@]}"; do
        expect_err "kirv: $name: not extracted: the name" "unwritable name ${name:0:20} is reported"
    done
    expect_err "the name is a device name" "reason for a device name"
    expect_err "the name is longer than the 259 characters" "reason for a long name"
    expect_err "which Windows file names cannot hold" "reason for a character Windows names cannot hold"
    expect_err "kirv: SAME.TXT: not extracted: an earlier entry has the same name" "a repeated name in another case"
    expect_err "kirv: SUB/X.TXT: not extracted: an earlier entry has the same name" "a repeated name with a slash"
    expect_err "kirv: CAF" "CAFÉ.txt is reported"
    expect_err ".txt: not extracted: an earlier entry has the same name" "CAFÉ.txt is one file with café.txt"
    expect_eq "$(cat names/same.txt)" "data of same.txt" "the first of two equal names is the one written"
    expect_eq "$(cat 'names/sub/x.txt')" 'data of sub\x.txt' "the first sub\x.txt is the one written"
    expect_eq "$(cat names/café.txt)" $'data of caf\xe9.txt' "the first of café.txt and CAFÉ.txt is the one written"
    expect_eq "$(cd names && find . -type f | sort | tr '\n' ' ')" "./café.txt ./first.txt ./last.txt ./same.txt ./sub/x.txt " \
        "the files extracted"
    no_temporaries names "unwritable and repeated names"
}

# (Under Wine the name already opens the device.)
@test "create refuses a file with a device name, as extract would" {
    native_only "under Wine the name opens the device"
    mkdir devices
    printf 'x\n' >devices/aux.txt
    kirv_run create -C devices devices.kirv .
    expect_rc 1 "create of a file with a device name"
    expect_err "aux.txt: cannot be packed: the name is a device name" "create of a file with a device name"
    expect_no_file devices.kirv "nothing written for a device name"
}

@test "an entry named '*' does not end the expansion early" {
    archive stored star.kirv first.txt '*' last.txt
    mkdir star
    (cd star && kirv extract ../star.kirv >../out.bin 2>../err.txt) || true
    expect_file star/first.txt "entry before '*'"
    expect_file star/last.txt "entry after '*'"
}

@test "list shows control bytes in names escaped" {
    archive stored control.kirv $'red\x1b[31m.txt'
    kirv_run list control.kirv
    expect_out 'red\x1B[31m.txt' "control byte shown escaped"
    if grep -q $'\x1b' out.txt; then fail "list printed a raw escape byte"; fi
}

# Names are held in Windows-1252 and listed in the platform's form: natively as UTF-8,
# by kirv.exe as the bytes the ANSI calls take. A bidirectional control such as U+202E
# (which would show the rest of a name reversed) has no Windows-1252 byte, so UTF-8 bytes
# stored as a name list as Windows-1252 letters; the bytes the code page leaves undefined
# stand for C1 controls and are listed escaped. (kirv.exe, which lists the bytes, still
# escapes those that read as a UTF-8 bidirectional control.)
# listed_as NAME NATIVE WINE: NAME's bytes are listed as NATIVE natively, as WINE by
# kirv.exe (all printf %b texts).
listed_as() {
    local listed=$2
    [ "$under_wine" = 0 ] || listed=$3
    expect_out "$(printf '%b' "$listed")" "name $1 as listed"
}

@test "list shows names in the platform's form, bidirectional and C1 controls escaped" {
    # the name's bytes | as listed natively | as listed by kirv.exe
    local shown=(
        'a\xe2\x80\xaetxt.exe|a\xc3\xa2\xe2\x82\xac\xc2\xaetxt.exe|a\\xE2\\x80\\xAEtxt.exe'
        'e\x9d31m|e\\xC2\\x9D31m|e\x9d31m'
        'caf\xe9 \x97 ok|caf\xc3\xa9 \xe2\x80\x94 ok|caf\xe9 \x97 ok'
    )
    local names=() row
    for row in "${shown[@]}"; do names+=("$(printf '%b' "${row%%|*}")"); done
    archive stored names.kirv "${names[@]}"
    kirv_run list names.kirv
    each_row listed_as "${shown[@]}"
    if [ "$under_wine" = 0 ]; then
        local raw='\xe2\x80[\x8e\x8f\xaa-\xae]|\xe2\x81[\xa6-\xa9]|\xd8\x9c|\xc2[\x80-\x9f]'
        if LC_ALL=C grep -qP "$raw" out.txt; then fail "list printed a raw bidirectional or C1 control"; fi
    fi
}

# listed_date N DATETIME LISTED: entry dN, dated DATETIME, is listed with LISTED.
listed_date() {
    grep -qE "^NON .+  $3 +[-RHSA]{4}  [0-9A-F]{8}  no    d$1\$" out.txt ||
        fail "DateTime $2 listed as: $(grep " d$1\$" out.txt)"
}

@test "list -l shows date-times that name no moment as invalid" {
    # DateTime | as listed: month and day 0; 2001-04-31; 2100-02-29, no leap day; second 60;
    # hour 24; minute 60; the leap days of 2024 and 2000; the last moment of the range.
    local dates=(
        "0xFFFFFFFF|invalid date"
        "0x00000000|invalid date"
        "0x2A9F0000|invalid date"
        "0xF05D0000|invalid date"
        "0x2A43001E|invalid date"
        "0x2A43C000|invalid date"
        "0x2A430780|invalid date"
        "0x585D6000|2024-02-29 12:00:00"
        "0x285D0000|2000-02-29 00:00:00"
        "0xFF9FBF7D|2107-12-31 23:59:58"
    )
    local n=0 names=() rows=() row
    for row in "${dates[@]}"; do
        n=$((n + 1))
        names+=("d$n")
        rows+=("$n|$row")
    done
    archive stored dates.kirv "${names[@]}"
    n=0
    for row in "${dates[@]}"; do
        n=$((n + 1))
        archive set dates.kirv "$n" DateTime "${row%%|*}"
    done
    kirv_run list -l dates.kirv
    expect_rc 0 "list of impossible dates"
    each_row listed_date "${rows[@]}"
}

@test "list -l names each entry's method by its id, and a number of no method as #N" {
    local methods=(0 1 2 3 4 255) ids=(NON RLE LZH CUS '#4' '#255') n
    archive stored methods.kirv m0 m1 m2 m3 m4 m255
    for n in "${!methods[@]}"; do archive set methods.kirv "$((n + 1))" Method "${methods[n]}"; done
    kirv_run list -l methods.kirv
    expect_rc 0 "list of every method number"
    for n in "${!methods[@]}"; do
        grep -qE "^${ids[n]} .* m${methods[n]}\$" out.txt || fail "method ${methods[n]} listed as: $(grep " m${methods[n]}$" out.txt)"
    done
}

@test "test reports entries that do not add up to the archive's total" {
    archive stored total.kirv --total 5 one.txt two.txt
    kirv_run test total.kirv
    expect_rc 1 "test of a wrong total"
    expect_err "do not add up to the archive's total" "wrong total"
}
