#!/bin/sh
# Makes docs/window.png, the README's picture of the main window in split mode, offscreen.
#     tools/screenshot.sh [build folder]     (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target talvosplit_screenshot
# The trees show the files' surroundings: keep them in an empty folder of their own.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bin/talvosplit_screenshot" "$root/docs/window.png" "$work"
echo "wrote docs/window.png"
