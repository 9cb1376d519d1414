#!/usr/bin/env bash
# Installs the Debian packages that building and running need: "client" for the
# client alone, "test" for everything the test command drives as well.
set -euo pipefail

client_packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev fonts-dejavu-core
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev valgrind
  xvfb xauth xdotool openbox wmctrl x11-utils imagemagick python3
  libinih-dev libsimpleini-dev libboost-dev
  desktop-file-utils dpkg-dev file
)

packages=("${client_packages[@]}")
if [ "${1:-client}" = "test" ]; then packages+=("${test_packages[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
