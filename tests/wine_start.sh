# Sourced by the tests that run Windows programs under Wine. Each test starts a Wine prefix of
# its own in a folder of its own, removed with the prefix's server at the end, and is skipped
# (exit status 77) only when Wine cannot start here.
#   wine_work TAG [TOOL...]  checks for wine and the tools; makes the folder $work (the current
#                            folder from then on) and sets the prefix's environment, with no
#                            display (a test that needs one sets DISPLAY after this)
#   wine_boot                makes the prefix and keeps its server up for the rest of the test
# A test with more to undo at the end defines wine_test_cleanup.

skip() { echo "SKIPPED: $*"; exit 77; }

wine_cleanup() {
  if declare -F wine_test_cleanup >/dev/null; then wine_test_cleanup || true; fi
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  rm -rf "$work"
}

wine_work() {
  local tag=$1 tool
  shift
  for tool in wine wineserver wineboot "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (tools/setup.sh installs it)"
  done
  work=$(mktemp -d "/tmp/talvo-$tag.XXXXXX")
  trap wine_cleanup EXIT
  unset DISPLAY WAYLAND_DISPLAY
  export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine takes its OEM code page, in which its cmd reads batch files, from this (437).
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  mkdir -p "$HOME"
  cd "$work" || exit 1
}

wine_boot() {
  timeout 300 wineboot -i >/dev/null 2>&1 || skip "Wine cannot start here (wineboot failed)"
  # The server wineboot started ends a few seconds after it, and a program that reached it then
  # would fail: the test's own server starts once that one is gone.
  timeout 60 wineserver -w || true
  wineserver -p 60 >/dev/null 2>&1 || true
}
