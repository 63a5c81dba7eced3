#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need.
# Idempotent: when everything is present it only checks and returns.
# The runtime libraries line lists what GLFW loads with dlopen while the game
# runs (cursors, input, monitors); nothing links them, so nothing pulls them in.
# xfonts-base gives an X server without fonts of its own (Xvfb) the core font
# that the error message box draws its text with.
# xdg-utils gives the system opener (xdg-open) that opens the menu's links.
# With --tests it also installs clang and its sanitizer and libFuzzer runtimes,
# which the test command's sanitized builds and the fuzz targets need
# (scripts/test.sh, scripts/fuzz.sh), and llvm for llvm-symbolizer: the leak
# checker names the frames of a leak with it, to match its suppressions and to
# print a report, and without it warns on standard error at every exit.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git lld
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-serialization-dev
  libboost-random-dev libboost-stacktrace-dev
  liblog4cplus-dev libbox2d-dev libglfw3-dev python3-glad libfreetype-dev zlib1g-dev
  libcurl4-openssl-dev libimgui-dev libstb-dev libsodium-dev libtinyxml2-dev libcpptoml-dev
  rapidjson-dev nlohmann-json3-dev libcereal-dev libtclap-dev libfmt-dev libglm-dev
  libutfcpp-dev libconcurrentqueue-dev libpcg-cpp-dev libgtest-dev libgmock-dev libbenchmark-dev
  libdw-dev libx11-dev libxrandr-dev libsdl2-dev libxtst-dev
  libopenal-dev libopenal1 libopenal-data libsndfile1-dev
  libgl1 libegl1 libxcursor1 libxi6 libxinerama1 libx11-xcb1 libxrender1 libxxf86vm1
  xvfb xauth libgl1-mesa-dri mesa-utils fonts-dejavu-core xfonts-base
  libwpewebkit-1.1-dev libwpebackend-fdo-1.0-dev libwpe-1.0-dev libwayland-dev libglib2.0-dev
  libsoup-3.0-dev
  libwpewebkit-1.1-0 libwpe-1.0-1 libwpebackend-fdo-1.0-1 libegl-mesa0
  xdg-utils
)
if [ "${1:-}" = "--tests" ]; then
  PACKAGES+=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another apt (e.g. the daily update right after boot) may hold its locks:
# wait for them. Installing waits by itself (DPkg::Lock::Timeout); the package
# lists' lock is not covered by it, so the update is retried while it is held.
APT_OPTIONS=(-o DPkg::Lock::Timeout=600)
for attempt in $(seq 120); do
  if output="$($SUDO apt-get "${APT_OPTIONS[@]}" update -qq 2>&1)"; then
    break
  fi
  if [ "$attempt" -eq 120 ] || ! grep -q "Could not get lock" <<<"$output"; then
    echo "$output" >&2
    exit 1
  fi
  [ "$attempt" -eq 1 ] && echo "setup: waiting for another package manager to finish"
  sleep 5
done
$SUDO apt-get "${APT_OPTIONS[@]}" install -y -qq --no-install-recommends "${missing[@]}"
