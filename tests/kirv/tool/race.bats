# A folder below the target folder swapped for a link to a folder outside while extract
# writes into it (another process exchanging the two names all the while): no file lands
# outside, none there is replaced, and no temporary file is left anywhere, at -j 1 and with
# workers. The folders are opened one level at a time and every file is created and
# renamed relative to its folder's handle, so a swap after the folder was opened leads
# nowhere and one before it is refused as a link.
#
# Natively only. kirv.exe makes the same calls relative to its folders' handles, but Wine
# (8.0) does not keep them against a host process that swaps the folders: it opens a folder
# through a host link whatever FILE_OPEN_REPARSE_POINT says (and tells the link only to a
# query of its name, a moment later), and it renames and erases a file by the path it was
# opened by. Run under Wine 10 times each (2027-01-03), no case passed once. Into an empty
# outside: at -j 1, 2,998 to 3,000 files landed outside in 6 runs (the folder opened through
# the link) and 2 to 4 in the other 4 (1,183 to 2,138 temporary files left in 3 of these); at
# -j 8, 2,999 or 3,000 in 6 runs, 3 or 4 in 3 and none in 1 (temporary files left in 4). Into
# an outside that holds every name, without -f: 920 to 1,167 of its files replaced in 12 of
# the 20 runs, 283 in one and 1 or 2 in 3 more, and temporary files left in 8 (among them the
# 4 runs that replaced none).
load helpers

setup_file() {
    cd "$BATS_FILE_TMPDIR"
    # Under Wine every case skips itself (see above).
    [ "$under_wine" = 0 ] || return 0
    python3 - <<'PY'
import os
os.makedirs("src/d")
for i in range(3000):
    with open("src/d/f%05d.txt" % i, "w") as f:
        f.write("file %d\n" % i)
PY
    kirv create -m non -C src many.kirv . >/dev/null
}

# raced JOBS [ARGS...]: extract -j JOBS ARGS of many.kirv into out while out/d and out/swap
# (a link to ../outside) are exchanged; then checks outside and the temporary files.
raced() {
    native_only "Wine opens through links and renames by path (see the top of this file)"
    local jobs=$1
    shift
    mkdir -p out/d outside
    ln -s ../outside out/swap
    python3 "$BATS_TEST_DIRNAME/swap-folder.py" out/d out/swap stop >swaps.txt &
    local swapper=$!
    # The exchanges are under way before the extraction begins.
    sleep 0.2
    kirv_run extract -j "$jobs" "$@" -C out "$BATS_FILE_TMPDIR/many.kirv"
    touch stop
    wait "$swapper" || fail "the swapping process failed"
    [ "$(cat swaps.txt)" -gt 100 ] || fail "only $(cat swaps.txt) exchanges while extract ran"
    no_temporaries out "extract -j $jobs in the race"
    no_temporaries outside "extract -j $jobs in the race, outside"
    [ -L out/swap ] && [ -d out/d ] && [ ! -L out/d ] || fail "the swapper left the names exchanged"
}

# nothing_outside JOBS: extract into an empty out/d with nothing outside.
nothing_outside() {
    raced "$1"
    local landed
    landed=$(find outside -type f | head -5)
    [ -z "$landed" ] || fail "extract -j $1: files landed outside: $landed ($(find outside -type f | wc -l))"
    # Every entry is either written into the folder or refused for the link it met.
    local written refused
    written=$(find out/d -type f | wc -l)
    refused=$(grep -c 'symbolic link or junction' err.txt || true)
    expect_eq "$((written + refused))" 3000 "extract -j $1: written and refused entries"
}

# none_replaced JOBS: as nothing_outside, with every name already outside and no -f.
none_replaced() {
    mkdir -p outside
    for i in $(seq -f '%05g' 0 2999); do printf 'outside\n' >"outside/f$i.txt"; done
    raced "$1"
    local changed
    changed=$(grep -L '^outside$' outside/* | head -5)
    [ -z "$changed" ] || fail "extract -j $1: files outside replaced: $changed"
    expect_eq "$(find outside -type f | wc -l)" 3000 "extract -j $1: the files outside"
}

@test "a folder swapped for a link outside meanwhile, -j 1: nothing lands outside, no temporary file" {
    nothing_outside 1
}
@test "a folder swapped for a link outside meanwhile, -j 8: nothing lands outside, no temporary file" {
    nothing_outside 8
}
@test "a folder swapped for a link to existing files, -j 1, no -f: none of them replaced" { none_replaced 1; }
@test "a folder swapped for a link to existing files, -j 8, no -f: none of them replaced" { none_replaced 8; }

# interrupted_often JOBS: extract -j JOBS of many.kirv 20 times, each stopped by SIGTERM
# at a moment of its own; no temporary file may be left by any, whatever it was doing.
interrupted_often() {
    native_only "signals to a native process"
    local round stopped=0
    for round in $(seq 20); do
        rm -rf out && mkdir out
        "${KIRV_COMMAND[@]}" extract -j "$1" -f -C out "$BATS_FILE_TMPDIR/many.kirv" >/dev/null 2>err.txt &
        local pid=$!
        sleep "0.$(printf '%03d' $((RANDOM % 120 + 10)))"
        kill -TERM $pid 2>/dev/null || true
        rc=0
        wait $pid || rc=$?
        [ "$rc" = 0 ] || { expect_rc 143 "extract -j $1 stopped in round $round" && stopped=$((stopped + 1)); } || return 1
        no_temporaries out "extract -j $1 stopped in round $round" || return 1
    done
    # Most runs take longer than the moments chosen: stopped part way, not after the end.
    [ "$stopped" -ge 10 ] || fail "extract -j $1: only $stopped of 20 runs stopped part way"
}

@test "extract -j 1 stopped by SIGTERM at any moment: no temporary file" { interrupted_often 1; }
@test "extract -j 8 stopped by SIGTERM at any moment: no temporary file" { interrupted_often 8; }
