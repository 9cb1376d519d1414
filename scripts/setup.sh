#!/usr/bin/env bash
# Installs the Debian packages that building and running need: "client" for the
# client alone, "test" for everything the test command drives as well, "bench" for the
# start-up benchmark's peer (chromium --app) besides.
set -euo pipefail
# shellcheck source=packages.sh
source "$(dirname "$0")/packages.sh"

client_packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev fonts-dejavu-core
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev valgrind
  xvfb xauth xdotool openbox wmctrl x11-utils imagemagick python3 openssl
  libinih-dev libsimpleini-dev libboost-dev
  desktop-file-utils dpkg-dev file
  locales
)

bench_packages=(chromium)

packages=("${client_packages[@]}")
if [ "${1:-client}" = "test" ]; then packages+=("${test_packages[@]}"); fi
if [ "${1:-client}" = "bench" ]; then packages+=("${test_packages[@]}" "${bench_packages[@]}"); fi

install_missing_packages "${packages[@]}"

# The INI library's tests check that numbers do not follow a German locale.
if [ "${1:-client}" = "test" ] && ! locale -a 2>/dev/null | grep -ix 'de_DE.utf-\?8' >/dev/null; then
  "${as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
