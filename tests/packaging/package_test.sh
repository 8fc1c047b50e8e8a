#!/bin/bash
# The Debian package, as a user gets it. One step per ctest test; "build" makes the package
# once into BUILD/package-test and the other steps use that file.
#   build     CPack makes sheetmere_<version>_<arch>.deb
#   unpacked  dpkg-deb -x into a temporary root: --version, a demo export, the help pages, the
#             manual page (renders without warnings, names every argument), bash completion
#   validate  desktop-file-validate, appstreamcli, lintian (errors), versions of the release notes
#   apt       (root in CI only) apt-get install, sheetmere from PATH, dpkg -L, apt-get remove
set -u
step=${1:?step}
build=${2:?build tree}
source=${3:?source tree}
version=${4:?version}
cpack=${5:-cpack}
out="$build/package-test"
deb="$out/sheetmere_${version}_$(dpkg --print-architecture).deb"
fail() { echo "FAILED: $*"; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

case $step in
build)
    rm -rf "$out"
    (cd "$build" && "$cpack" -G DEB -B "$out") > "$build/package-test.log" 2>&1 ||
        fail "cpack: $(tail -20 "$build/package-test.log")"
    [ -f "$deb" ] || fail "no $deb; made: $(ls "$out"/*.deb 2>/dev/null)"
    dpkg-deb -f "$deb" Package Version Section Priority Depends
    for field in Section Priority Depends; do
        [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control file has no $field"
    done
    # Dependencies come from the linked libraries (dpkg-shlibdeps), not from a list kept by hand.
    dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the linked Qt library"
    echo "made $deb"
    ;;

unpacked)
    [ -f "$deb" ] || fail "no package (the build step failed)"
    tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
    root="$tmp/root"
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
    exe="$root/usr/bin/sheetmere"
    [ "$("$exe" --version)" = "sheetmere $version" ] || fail "--version says: $("$exe" --version)"
    # The unpacked program finds its own help pages, wherever the package was unpacked.
    help=$("$exe" --help) || fail "--help"
    grep -qF "the help pages in $root/usr/share/sheetmere/help/index.html" <<<"$help" ||
        fail "--help does not name the unpacked help pages: $(tail -2 <<<"$help")"
    [ -f "$root/usr/share/doc/sheetmere/help/index.html" ] || fail "the user guide's help link is broken"
    [ -f "$root/usr/share/doc/sheetmere/copyright" ] || fail "no copyright file"

    # The demo export, from the examples the package ships.
    demo="$tmp/demo"
    mkdir -p "$demo"
    examples="$root/usr/share/doc/sheetmere/examples"
    : > "$demo/demo.db"
    (cd "$demo" && "$exe" dbtype=SQLite database=demo.db sql="$examples/demo.sql" logfile=demo.log) ||
        fail "loading demo.sql: $(cat "$demo/demo.log")"
    for session in orders.uld top_customers.ulq sales.uls shop.ula; do
        cp "$examples/$session" "$demo/"
        (cd "$demo" && "$exe" session="$demo/$session" logfile=demo.log quiet=1) ||
            fail "$session: $(tail -20 "$demo/demo.log")"
    done
    ls "$demo"/*.xlsx > /dev/null 2>&1 || fail "the demo wrote no workbook"
    for book in "$demo"/*.xlsx; do
        /usr/bin/python3 -c 'import openpyxl, sys; wb = openpyxl.load_workbook(sys.argv[1]); assert any(ws.max_row > 1 for ws in wb)' \
            "$book" || fail "openpyxl cannot read $book"
    done

    # The manual page renders without warnings and names every argument --help lists.
    man="$root/usr/share/man/man1/sheetmere.1.gz"
    page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$man" 2> "$tmp/man.err") || fail "man -l failed"
    [ ! -s "$tmp/man.err" ] || fail "man -l warns: $(cat "$tmp/man.err")"
    for name in $(sed -n 's/^  \([a-z_]*\)=.*/\1/p' <<<"$help"); do
        grep -qE "(^|[^a-z_])$name=" <<<"$page" || fail "the manual page does not describe $name="
    done
    for switch in $(sed -n 's/^  \(--[a-z]*\) .*/\1/p' <<<"$help"); do
        grep -qF -- "$switch" <<<"$page" || fail "the manual page does not describe $switch"
    done
    for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
        grep -qx "$section" <<<"$page" || fail "the manual page has no $section section"
    done
    grep -qF "$root" <<<"$page" && fail "the manual page names the unpacking folder"
    grep -qF "/usr/share/sheetmere/help" <<<"$page" || fail "the manual page does not name the help pages"

    # Bash completion, as shipped, with the unpacked program first on PATH.
    bash "$source/tests/packaging/completion_test.sh" \
        "$root/usr/share/bash-completion/completions/sheetmere" "$root/usr/bin" || fail "completion"
    echo "unpacked package works"
    ;;

validate)
    [ -f "$deb" ] || fail "no package (the build step failed)"
    tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
    dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x"
    desktop-file-validate "$tmp"/root/usr/share/applications/*.desktop || fail "desktop-file-validate"
    grep -qx 'Categories=Office;Database;' "$tmp"/root/usr/share/applications/*.desktop || fail "Categories"
    # --no-net: the validator would otherwise fetch the URLs it checks.
    appstreamcli validate-tree --no-net "$tmp/root" || fail "appstreamcli validate-tree"
    appstreamcli validate --no-net "$tmp"/root/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
    grep -q "<release version=\"$version\"" "$tmp"/root/usr/share/metainfo/*.metainfo.xml ||
        fail "the AppStream releases do not list $version"
    zcat "$tmp/root/usr/share/doc/sheetmere/changelog.gz" | head -1 | grep -qF "sheetmere ($version)" ||
        fail "the changelog's newest entry is not $version"
    lintian --fail-on error "$deb" 2>&1 | tee "$tmp/lintian.txt"
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"
    grep -q '^E:' "$tmp/lintian.txt" && fail "lintian reports errors"
    echo "validators pass"
    ;;

apt)
    # Installing changes the machine: only as root in CI, never on a developer's machine.
    [ "$(id -u)" -eq 0 ] || skip "not root"
    [ "${CI:-}" = true ] || skip "installs only in CI (CI=true)"
    [ -f "$deb" ] || fail "no package (the build step failed)"
    tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
    # apt reads the file as its own unprivileged user.
    chmod 755 "$tmp"
    cp "$deb" "$tmp/"
    apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"; }
    apt_get install "$tmp/$(basename "$deb")" > "$tmp/install.log" 2>&1 || fail "apt-get install: $(tail -20 "$tmp/install.log")"
    found=$(command -v sheetmere)
    [ "$found" = /usr/bin/sheetmere ] || { apt_get remove sheetmere > /dev/null 2>&1; fail "sheetmere on PATH is $found"; }
    got=$(sheetmere --version)
    dpkg -L sheetmere > "$tmp/listing"
    apt_get remove sheetmere > "$tmp/remove.log" 2>&1 || fail "apt-get remove: $(tail -20 "$tmp/remove.log")"
    [ "$got" = "sheetmere $version" ] || fail "sheetmere --version from PATH says: $got"
    for f in /usr/bin/sheetmere /usr/share/man/man1/sheetmere.1.gz /usr/share/applications/com.quorvane.Sheetmere.desktop \
        /usr/share/metainfo/com.quorvane.Sheetmere.metainfo.xml /usr/share/icons/hicolor/scalable/apps/sheetmere.svg \
        /usr/share/icons/hicolor/48x48/apps/sheetmere.png /usr/share/bash-completion/completions/sheetmere \
        /usr/share/sheetmere/help/index.html /usr/share/doc/sheetmere/copyright /usr/share/doc/sheetmere/command-line.md; do
        grep -qx "$f" "$tmp/listing" || fail "dpkg -L does not list $f"
    done
    # Nothing of the package is left: no file, link or folder of its own, no package state.
    left=""
    while read -r f; do
        [ -e "$f" ] || [ -L "$f" ] || continue
        [ -d "$f" ] && [ ! -L "$f" ] && dpkg -S "$f" > /dev/null 2>&1 && continue  # a folder other packages share
        left="$left $f"
    done < "$tmp/listing"
    [ -z "$left" ] || fail "left behind after apt-get remove:$left"
    status=$(dpkg-query -W -f='${db:Status-Status}' sheetmere 2>/dev/null)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still knows sheetmere: $status"
    echo "installed, ran and removed cleanly"
    ;;

*) fail "unknown step $step" ;;
esac
