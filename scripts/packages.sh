# Sourced by setup.sh and build-windows.sh: installs those of the Debian packages given that
# are not installed yet, through sudo unless run as root. Defines as_root for other steps.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# install_missing_packages PACKAGE...: asks apt only when one of them is missing; waits for
# another apt's lock (the machine may be shared) up to ten minutes.
install_missing_packages() {
  local missing=() package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
}
