# Symbolic links that someone planted below the target folder: extract writes through
# none and replaces none. A link in an entry's path or at its name is refused by name and
# stays; links at the temporary names (the process number makes them predictable) are
# passed over; the target folder itself may be a link. Under Wine the links are the
# host's, as Windows programs see them there: a link to a folder is a reparse point, a
# link to a file looks like a plain file.
load helpers

setup() {
    cd "$BATS_TEST_TMPDIR"
    mkdir outside
    printf 'outside\n' >outside/keep.txt
    out=$PWD/outside
}

is_link_to() { { [ -L "$1" ] && [ "$(readlink "$1")" = "$2" ]; } || fail "$3: $1 is no longer the link to $2"; }

# The archive of the first case: two entries through links, one beside them.
path_archive() { archive stored path.kirv 'link\evil.txt' 'sub/link/deep/evil.txt' good.txt; }

@test "a link to a folder outside, first in an entry's path or deeper down, is refused by name and stays" {
    mkdir -p path/sub
    ln -s "$out" path/link
    ln -s "$out" path/sub/link
    path_archive
    kirv_run extract -C path path.kirv
    expect_rc 1 "links in the path: extract"
    expect_err 'kirv: link\evil.txt: not extracted: path\link is a symbolic link or junction' "a link in the path"
    expect_err 'kirv: sub/link/deep/evil.txt: not extracted: path\sub\link is a symbolic link or junction' \
        "a link deeper in the path"
    [ -z "$(find outside -name '*evil*')" ] || fail "written through a link in the path: $(find outside -name '*evil*')"
    expect_file path/good.txt "the entry after links in the path"
    is_link_to path/link "$out" "a link in the path"
    is_link_to path/sub/link "$out" "a link deeper in the path"
}

# Wine shows a host link to a file as a plain file and a dangling one as nothing, so
# there the rename replaces the link itself: still nothing is written through it.
@test "a link at an entry's name, to a file outside or dangling: nothing is written through it" {
    mkdir name
    ln -s "$out/keep.txt" name/keep.txt
    ln -s "$out/new.txt" name/new.txt
    archive stored name.kirv keep.txt new.txt good.txt
    kirv_run extract -C name name.kirv
    if [ "$under_wine" = 0 ]; then
        expect_rc 1 "links at the names: extract"
        expect_err 'kirv: keep.txt: not extracted: name\keep.txt is a symbolic link or junction' "a link at the name"
        expect_err 'kirv: new.txt: not extracted: name\new.txt is a symbolic link or junction' "a dangling link at the name"
        is_link_to name/keep.txt "$out/keep.txt" "a link at the name"
        is_link_to name/new.txt "$out/new.txt" "a dangling link at the name"
    fi
    expect_eq "$(cat outside/keep.txt)" outside "the file outside behind a link at the name"
    expect_no_file outside/new.txt "written through a dangling link at the name"
    expect_file name/good.txt "the entry after links at the names"
    no_temporaries name "links at the names"
}

# The user chose it.
@test "the target folder itself may be a link" {
    mkdir real
    ln -s real chosen
    path_archive
    kirv_run extract -C chosen path.kirv good.txt
    expect_rc 0 "a link as the target folder"
    expect_file real/good.txt "a link as the target folder"
}

# Dangling links at the first temporary names, in the folder and in a sub-folder: the
# subshell's process number is the tool's once it execs the tool (under Wine the tool
# has a Windows process number of its own).
@test "dangling links at the temporary names are passed over and stay" {
    native_only "under Wine the tool has a Windows process number of its own"
    mkdir -p planted/sub
    archive stored planted.kirv a.txt 'sub\b.txt'
    rc=0
    (
        for n in 1 2 3; do ln -s "$out/planted$n" "planted/kirv$BASHPID-$n.tmp"; done
        ln -s "$out/planted5" "planted/sub/kirv$BASHPID-5.tmp"
        exec "${KIRV_COMMAND[@]}" extract -C planted planted.kirv >out.bin 2>err.txt
    ) || rc=$?
    clean_output
    expect_rc 0 "links at the temporary names"
    expect_eq "$(cat planted/a.txt)" "data of a.txt" "links at the temporary names: a.txt"
    expect_eq "$(cat planted/sub/b.txt)" 'data of sub\b.txt' "links at the temporary names: sub/b.txt"
    [ ! -L planted/a.txt ] || fail "a link at a temporary name was renamed to the entry's name"
    [ -z "$(find outside -name 'planted*')" ] || fail "written through a link at a temporary name: $(find outside -name 'planted*')"
    [ "$(find planted -type l | wc -l)" = 4 ] || fail "the links at the temporary names did not stay: $(find planted -type l)"
}
