#!/usr/bin/env bash
# Cross-builds the Windows client in build-windows/ and runs its tests under Wine:
# sets up the machine, restores the WebView2 SDK through NuGet, configures, builds, tests.
# The release, quelvane-<version>-win64.zip and quelvane-<version>-setup.exe with their
# SHA256SUMS, comes out of every build; the step "package" sets up, restores, configures and
# writes it alone, signed when QUELVANE_SIGN_PKCS12 names a key (docs/windows.md).
# Usage: build-windows.sh [all | STEP...] with the steps setup restore configure build
# package test. QUELVANE_GAME_HOST=<host> (for configure and package) builds a release that
# opens the game's server; without it the host is the placeholder quelvane.example.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# QUELVANE_WINDOWS_BUILD names another build folder (the release tests build a second one).
build="${QUELVANE_WINDOWS_BUILD:-$root/build-windows}"
sdk_root="$build/webview2-sdk"
# The machine is shared with other builds: six jobs at most unless told otherwise.
jobs=${QUELVANE_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}

# Tried in this order: the newest the package source serves first.
webview2_versions=(1.0.4314.35 1.0.4258.31 1.0.4191.47)

windows_packages=(
  cmake g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 googletest python3 nsis osslsigncode openssl
  xvfb xauth xdotool openbox wmctrl x11-utils
)

# shellcheck source=packages.sh
source "$root/scripts/packages.sh"

setup() {
  install_missing_packages "${windows_packages[@]}"
  command -v dotnet >/dev/null || { echo "dotnet is needed to restore the WebView2 SDK" >&2; exit 1; }
}

# The folder of the restored package, for WEBVIEW2_SDK_DIR.
sdk_dir_of() { echo "$sdk_root/packages/microsoft.web.webview2/$1"; }

restored_sdk_dir() {
  local version
  for version in "${webview2_versions[@]}"; do
    if [ -f "$(sdk_dir_of "$version")/build/native/include/WebView2.h" ]; then
      sdk_dir_of "$version"
      return 0
    fi
  done
  return 1
}

restore() {
  restored_sdk_dir >/dev/null && return 0
  mkdir -p "$sdk_root"
  cp "$root/cmake/webview2/webview2-sdk.csproj" "$sdk_root/"
  local framework version
  export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
  framework="net$(dotnet --version | cut -d. -f1).0"
  for version in "${webview2_versions[@]}"; do
    echo "Restoring Microsoft.Web.WebView2 $version"
    if dotnet restore "$sdk_root/webview2-sdk.csproj" --packages "$sdk_root/packages" \
        -p:QuelvaneTargetFramework="$framework" -p:WebView2Version="$version" --nologo; then
      return 0
    fi
  done
  echo "The WebView2 SDK could not be restored" >&2
  return 1
}

configure() {
  local sdk
  sdk=$(restored_sdk_dir) || { echo "No restored WebView2 SDK; run restore first" >&2; exit 1; }
  cmake -S "$root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUELVANE_BUILD_TESTS=ON -DWEBVIEW2_SDK_DIR="$sdk" \
    -DQUELVANE_GAME_HOST="${QUELVANE_GAME_HOST:-quelvane.example}"
}

build_all() {
  cmake --build "$build" -j "$jobs"
}

# The release is written afresh, so that a key given now signs all of it, and the zip takes
# the date of the commit configured.
package_release() {
  rm -f "$build/windows-package/quelvane.exe" "$build"/quelvane-*-win64.zip \
    "$build"/quelvane-*-setup.exe "$build/SHA256SUMS"
  if [ -n "${QUELVANE_SIGN_PKCS12:-}" ]; then
    # The signer runs in several folders of the build.
    QUELVANE_SIGN_PKCS12=$(realpath -m "$QUELVANE_SIGN_PKCS12")
    echo "Signing quelvane.exe, uninstall.exe and the setup program with $QUELVANE_SIGN_PKCS12"
  else
    echo "Unsigned release: QUELVANE_SIGN_PKCS12 names no key"
  fi
  cmake --build "$build" -j "$jobs" --target windows_package
  echo "Written: $(cd "$build" && ls quelvane-*-win64.zip quelvane-*-setup.exe SHA256SUMS |
    tr '\n' ' ')"
}

# An X display for the whole run, with openbox managing its windows: Wine's desktop
# takes its screen from the display it first starts on, so it must exist before Wine.
# The screen is larger than the client's default window, which would otherwise be cut.
start_display() {
  local display_file="$build/xvfb-display"
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  local waited=0
  until [ -s "$display_file" ]; do
    [ $waited -lt 300 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1; waited=$((waited + 1))
  done
  export DISPLAY=":$(cat "$display_file")"
  openbox --sm-disable >/dev/null 2>&1 &
  openbox_pid=$!
}

stop_display() {
  kill "${openbox_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
}

# One wineserver for the whole run, so that each test program starts quickly. The
# prefix is made once; Mono and Gecko are not asked for.
start_wine() {
  # A UTF-8 locale gives Wine the code page 1252 that the path tests expect.
  export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LC_ALL=C.UTF-8
  mkdir -p "$WINEPREFIX"
  # A server of this prefix left by an interrupted run would not take the display.
  wineserver --kill >/dev/null 2>&1 || true
  wineserver --persistent
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
}

run_tests() {
  trap 'wineserver --kill || true; stop_display' EXIT
  start_display
  start_wine
  (cd "$build" && ctest --output-on-failure -j "$jobs")
}

# Steps run in the order given, so that the test command can build early and test late.
[ $# -gt 0 ] || set -- all
for step in "$@"; do
  case "$step" in
    all) setup; restore; configure; build_all; run_tests ;;
    setup) setup ;;
    restore) restore ;;
    configure) configure ;;
    build) build_all ;;
    package) setup; restore; configure; package_release ;;
    test) run_tests ;;
    *) echo "usage: $0 [all | setup restore configure build package test ...]" >&2; exit 2 ;;
  esac
done
