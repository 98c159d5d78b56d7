#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a scratch root with dpkg-deb -x and checks what an
# installation gets: the file list, the dependencies, the program run from the unpacked root
# (which finds its window module and stubs in lib/talvosplit/), the desktop entry, MIME
# package, metainfo, manual page and bash completion as the desktop's own tools read them, and
# lintian's verdict.
#   package_test.sh CPackConfig.cmake build-bin-folder scratch-folder
# Exit status 77 (a skip for CTest) when a tool it needs is missing.
set -uo pipefail
config=$1
buildbin=$2
scratch=$3

tools=(
  cpack:cmake dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file
  desktop-file-validate:desktop-file-utils update-desktop-database:desktop-file-utils
  appstreamcli:appstream lintian:lintian update-mime-database:shared-mime-info
  xdg-mime:xdg-utils man:man-db
)
for entry in "${tools[@]}"; do
  if ! command -v "${entry%%:*}" >/dev/null; then
    echo "SKIP: ${entry%%:*} is not installed (Debian package ${entry#*:})"
    exit 77
  fi
done
completion_library=/usr/share/bash-completion/bash_completion
if [ ! -f "$completion_library" ]; then
  echo "SKIP: $completion_library is not installed (Debian package bash-completion)"
  exit 77
fi

status=0
fail() {
  echo "FAIL: $*"
  status=1
}

rm -rf "$scratch"
mkdir -p "$scratch"
if ! cpack --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
debs=("$scratch"/out/talvosplit_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${#debs[@]} packages named talvosplit_*.deb: ${debs[*]}"
  exit 1
fi
deb=${debs[0]}
root=$scratch/root
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }

# ----- Control data: the libraries come from dpkg-shlibdeps, the Qt plugins are named; no ------
# maintainer scripts (the desktop's caches follow through their packages' triggers)
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '^(\./)?(preinst|postinst|prerm|postrm|config)$' | tr '\n' ' ')
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends lacks $package"
done

# ----- Exactly these files, nothing outside /usr ---------------------------------------------
expected=(
  usr/bin/talvosplit
  usr/lib/talvosplit/libtalvosplit-window.so
  usr/lib/talvosplit/talvostub.exe
  usr/share/applications/talvosplit.desktop
  usr/share/bash-completion/completions/talvosplit
  usr/share/doc/talvosplit/changelog.gz
  usr/share/doc/talvosplit/copyright
  usr/share/man/man1/talvosplit.1.gz
  usr/share/metainfo/org.example.talvosplit.metainfo.xml
  usr/share/mime/packages/talvosplit.xml
)
[ -f "$buildbin/talvostub-win64.exe" ] && expected+=(usr/lib/talvosplit/talvostub-win64.exe)
for size in 16 32 48; do
  expected+=(usr/share/icons/hicolor/${size}x${size}/apps/talvosplit.png
             usr/share/icons/hicolor/${size}x${size}/mimetypes/application-x-talvosplit.png)
done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) \
  || fail "the package's files differ from the list above (< expected, > packaged)"
# The stubs are copied in front of every self-uniting set's header: the package carries them
# byte for byte as the build made them (a stripping install must leave them alone).
for stub in talvostub.exe talvostub-win64.exe; do
  [ -f "$buildbin/$stub" ] || continue
  cmp -s "$buildbin/$stub" "$root/usr/lib/talvosplit/$stub" || fail "the packaged $stub differs from the built one"
done

# ----- The installed program, run from the scratch root, without a display ------------------
program=$root/usr/bin/talvosplit
work=$scratch/work
mkdir -p "$work/set" "$work/back" "$work/home"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
help=$("$program" --help) || fail "--help exited with $?"
[[ $help == *"/split "* && $help == *"/unite "* ]] || fail "--help tells no grammar: $help"
version=$("$program" --version) || fail "--version exited with $?"
[ "$version" = "talvosplit $(dpkg-deb -f "$deb" Version)" ] || fail "--version says '$version' in package $(dpkg-deb -f "$deb" Version)"
release=$(grep -o '<release version="[^"]*"' "$root/usr/share/metainfo/org.example.talvosplit.metainfo.xml" | head -1 | cut -d'"' -f2)
[ "$version" = "talvosplit $release" ] || fail "the metainfo's newest release is '$release', the program is '$version'"
# 250,000 bytes that differ from place to place: three blocks of 100,000, the last short.
seq 1 60000 | head -c 250000 >"$work/data.bin"
"$program" /split "$work/data.bin" "$work/set" 100000 /crc || fail "/split exited with $?"
(cd "$work/set" && ls) | tr '\n' ' ' | grep -qx 'data.001 data.002 data.crc data.sfv data.tvo ' \
  || fail "/split wrote: $(cd "$work/set" && ls | tr '\n' ' ')"
"$program" /verify "$work/set/data.tvo" >/dev/null || fail "/verify exited with $?"
"$program" /unite "$work/set/data.tvo" "$work/back" || fail "/unite exited with $?"
cmp -s "$work/data.bin" "$work/back/data.bin" || fail "the united file differs from the original"

# A self-uniting set starts with the stub the program finds in lib/talvosplit/.
stubs=(/sub:talvostub.exe)
[ -f "$root/usr/lib/talvosplit/talvostub-win64.exe" ] && stubs+=(/sub:windows:talvostub-win64.exe)
for entry in "${stubs[@]}"; do
  switch=${entry%:*} stub=$root/usr/lib/talvosplit/${entry##*:}
  rm -rf "$work/sub" && mkdir "$work/sub"
  "$program" /split "$work/data.bin" "$work/sub" 100000 "$switch" || fail "/split $switch exited with $?"
  cmp -s -n "$(stat -c %s "$stub")" "$stub" "$work/sub/data.exe" \
    || fail "the first block of a /split $switch set does not start with $stub"
done

# The window module is loaded from lib/talvosplit/: with a platform that does not exist, the
# toolkit inside the module is the one that refuses to start.
window_err=$(ulimit -c 0; QT_QPA_PLATFORM=talvo-no-such-platform "$program" 2>&1 >/dev/null)
[[ $window_err == *talvo-no-such-platform* ]] || fail "the window module was not loaded: $window_err"

# ----- Desktop entry, metainfo, MIME package, as the desktop's tools read them ----------------
desktop=$root/usr/share/applications/talvosplit.desktop
output=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$output" ] || fail "desktop-file-validate: $output"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$root/usr/bin/$exec_program" ] || fail "the desktop entry starts '$exec_program', which is not in /usr/bin"
metainfo=$root/usr/share/metainfo/org.example.talvosplit.metainfo.xml
output=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $output"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] || fail "the metainfo launches '$launchable', which is not installed"

# What the package's triggers build on a real system, built here from a copy: ".tvo" is our
# type, and the desktop's default application for it is our desktop entry.
share=$scratch/share
cp -r "$root/usr/share" "$share"
output=$(XDG_DATA_DIRS=$share update-mime-database "$share/mime" 2>&1) && [ -z "$output" ] || fail "update-mime-database: $output"
grep -q ':application/x-talvosplit:\*\.tvo$' "$share/mime/globs2" || fail "the MIME database has no *.tvo glob"
update-desktop-database "$share/applications" || fail "update-desktop-database exited with $?"
default=$(XDG_DATA_DIRS=$share XDG_CURRENT_DESKTOP= xdg-mime query default application/x-talvosplit)
[ "$default" = talvosplit.desktop ] || fail "xdg-mime's default for application/x-talvosplit is '$default'"

# ----- Manual page: groff has nothing to say about it -----------------------------------------
output=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
         "$root/usr/share/man/man1/talvosplit.1.gz" 2>&1 >/dev/null)
[ -z "$output" ] || fail "man --warnings: $output"
# Every switch --help lists is in the manual page.
manual=$(MANWIDTH=200 man -l "$root/usr/share/man/man1/talvosplit.1.gz" 2>/dev/null)
switches=$(sed -n 's|^  \(/[a-z0-9:]*[A-Z]*\) .*|\1|p' <<<"$help")
[ -n "$switches" ] || fail "no switches found in --help"
for switch in $switches; do
  [[ $manual == *"$switch"* ]] || fail "the manual page does not tell $switch"
done

# ----- Bash completion: words typed so far -> the completions offered ------------------------
mkdir -p "$work/comp/dir" && touch "$work/comp/film.tvo" "$work/comp/notes.txt"
complete_words() {
  (cd "$work/comp" && bash -c '
    source "$1"; source "$2"; shift 2
    compopt() { :; }
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
    _talvosplit talvosplit "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
    _ "$completion_library" "$root/usr/share/bash-completion/completions/talvosplit" "$@")
}
completion_cases=(
  "talvosplit /sp|/split "
  "talvosplit -ve|-verify "
  "talvosplit /SPLIT film.tvo d|dir "
  "talvosplit /split film.tvo dir cd|cd650 cd700 "
  "talvosplit /split film.tvo dir pie|pieces: "
  "talvosplit /split film.tvo dir 1M /su|/sub /sub:windows "
  "talvosplit /split film.tvo dir 1M -n|-name: "
  "talvosplit /unite f|film.tvo "
  "talvosplit /unite film.tvo -|- "
  "talvosplit /verify film.tvo /q|/quiet "
)
for entry in "${completion_cases[@]}"; do
  read -r -a words <<<"${entry%%|*}"
  got=$(complete_words "${words[@]}")
  [ "$got" = "${entry#*|}" ] || fail "completing '${entry%%|*}' offers '$got', not '${entry#*|}'"
done

# ... after a /split's size, every switch --help lists for /split; after a /unite's folder,
# those it lists for /unite.
split_switches=$(sed -n '/^\/split /,/^\/unite /s|^  \(/[a-z0-9:]*[A-Z]*\) .*|\1|p' <<<"$help")
got=$(complete_words talvosplit /split film.tvo dir 1M /)
wanted=$(sed 's/:[A-Z]*$/:/' <<<"$split_switches" | sort | tr '\n' ' ')
[ "$got" = "$wanted" ] || fail "the switches completed after a size are '$got', --help lists '$wanted'"
unite_switches=$(sed -n '/^\/unite /,/^\/verify /s|^  \(/[a-z0-9:]*\) .*|\1|p' <<<"$help")
[ -n "$unite_switches" ] || fail "--help lists no switch of /unite"
got=$(complete_words talvosplit /unite film.tvo dir /)
for switch in $unite_switches; do
  [[ " $got" == *" $switch "* ]] || fail "the switches completed after a /unite's folder are '$got', without $switch"
done

# ----- lintian: no errors; its warnings are shown --------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | tee "$scratch/lintian.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reported errors"

[ $status -eq 0 ] && echo "The package installs and works: $(basename "$deb")"
exit $status
