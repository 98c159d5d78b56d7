#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (skipping what is there), then configures and
# builds Talvo split in ./build. Run as root or as a user with sudo.
#   tools/setup.sh run    build, then start talvosplit (needs a display)
#   tools/setup.sh test   build, then run every test (no display needed)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev
  clang libclang-rt-dev
  fontconfig fonts-dejavu-core
  shared-mime-info xdg-utils desktop-file-utils libglib2.0-bin
  libisal-dev zlib1g-dev libssl-dev cksfv rhash par2
  libfltk1.3-dev libx11-dev libxext-dev libxft-dev libfontconfig-dev libxinerama-dev
  libxcursor-dev libxfixes-dev libxrender-dev
  xvfb xdotool g++-mingw-w64-x86-64 wine wine64
  dbus-daemon
  dpkg-dev file lintian appstream man-db bash-completion
)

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

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

case "${1:-}" in
  run)
    exec ./build/bin/talvosplit
    ;;
  test)
    exec ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
  *)
    echo "usage: tools/setup.sh run|test" >&2
    exit 2
    ;;
esac
