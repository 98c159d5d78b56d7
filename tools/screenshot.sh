#!/bin/sh
# Makes docs/window.png, the README's picture of the main window in split mode, offscreen.
#     tools/screenshot.sh [build folder]     (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target talvosplit_screenshot
# The trees show the files' surroundings. Where the system allows a private mount namespace,
# an empty /tmp is mounted for the picture, so it shows nothing of this machine's folders.
shot() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/.runtime"
  XDG_RUNTIME_DIR="$work/.runtime" TMPDIR="$work" QT_QPA_PLATFORM=offscreen "$build/bin/talvosplit_screenshot" "$root/docs/window.png" "$work"
}
if [ "${TALVO_SHOT_PRIVATE:-}" = 1 ]; then
  mount -t tmpfs tmpfs /tmp
  shot
elif unshare --mount --map-root-user true 2>/dev/null; then
  TALVO_SHOT_PRIVATE=1 unshare --mount --map-root-user "$0" "$build"
  exit
else
  shot
fi
echo "wrote docs/window.png"
