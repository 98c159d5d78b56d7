#!/usr/bin/env bash
# Installs what Talvo split needs on Debian 12 (skipping what is there), then configures and
# builds it in ./build. Run as root or as a user with sudo.
#   tools/setup.sh run    what building and running need; builds without the tests, then starts
#                         talvosplit (needs a display)
#   tools/setup.sh test   that and what the tests need; builds, then runs every test (no display
#                         needed)
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running: the compilers and build tools, Qt 6 with its platform plugins, the
# engine's OpenSSL and ISA-L (zlib where ISA-L is missing), FLTK and the X client libraries the
# stub links statically or asks for, mingw-w64 for the Windows stub that a self-uniting set for
# Windows starts with, fonts to draw the windows' text, and the desktop tools the window calls
# (the MIME and desktop databases of the file associations, xdg-open for "Open Folder").
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libssl-dev libisal-dev zlib1g-dev
  libfltk1.3-dev libx11-dev libxext-dev libxft-dev libfontconfig-dev libxinerama-dev
  libxcursor-dev libxfixes-dev libxrender-dev
  g++-mingw-w64-x86-64
  fontconfig fonts-dejavu-core
  shared-mime-info xdg-utils desktop-file-utils
)
# The tests besides: GoogleTest; clang and its libFuzzer for the readers' fuzz target; the
# tools our sets are checked against (cksfv, rhash, par2, 7-Zip); Wine for the Windows stub and the
# batch files; a virtual X server and xdotool for the stub's windows; a session bus for the
# desktop notification; gio for the associations; and what the package test checks the
# Debian package with.
test_packages=(
  libgtest-dev libgmock-dev
  clang libclang-rt-dev
  cksfv rhash par2 p7zip-full
  wine wine64
  xvfb xdotool
  dbus-daemon libglib2.0-bin
  dpkg-dev file lintian appstream man-db bash-completion
)

case "${1:-}" in
  run)  packages=("${run_packages[@]}"); build_tests=OFF ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}"); build_tests=ON ;;
  *)
    echo "usage: tools/setup.sh run|test" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests need GoogleTest, which only "test" installs: "run" builds without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_TESTS="$build_tests"
cmake --build build

if [ "$1" = run ]; then
  exec ./build/bin/talvosplit
fi
exec ctest --test-dir build --output-on-failure -j"$(nproc)"
