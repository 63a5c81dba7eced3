#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-serialization-dev
  libboost-random-dev libboost-stacktrace-dev
  liblog4cplus-dev libbox2d-dev libglfw3-dev python3-glad libfreetype-dev zlib1g-dev
  libcurl4-openssl-dev libimgui-dev libstb-dev libsodium-dev libtinyxml2-dev libcpptoml-dev
  rapidjson-dev nlohmann-json3-dev libcereal-dev libtclap-dev libfmt-dev libglm-dev
  libutfcpp-dev libconcurrentqueue-dev libpcg-cpp-dev libgtest-dev libgmock-dev libbenchmark-dev
  libdw-dev libx11-dev libxrandr-dev
  libopenal-dev libopenal1 libopenal-data libsndfile1-dev
  xvfb xauth libgl1-mesa-dri mesa-utils fonts-dejavu-core
)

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
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
