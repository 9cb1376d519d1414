#!/usr/bin/env bash
# Signs one program of the Windows release in place with Authenticode (SHA-256, osslsigncode)
# when the release is given a key; without one it leaves the file as it is.
# Usage: sign.sh FILE
# QUELVANE_SIGN_PKCS12   the PKCS#12 file holding the certificate and its private key
# QUELVANE_SIGN_PASSWORD its password (may be empty, must be set)
# QUELVANE_SIGN_TIMESTAMP_URL  an RFC 3161 timestamp server; none unless named
set -euo pipefail
file=$1
[ -n "${QUELVANE_SIGN_PKCS12:-}" ] || exit 0

# A file that could not be signed is removed, so that an unsigned program never passes for
# a signed one.
fail() {
  rm -f "$file"
  echo "Could not sign $file: $1" >&2
  exit 1
}
[ -n "${QUELVANE_SIGN_PASSWORD+set}" ] || fail "QUELVANE_SIGN_PASSWORD is not set"
[ -r "$QUELVANE_SIGN_PKCS12" ] || fail "no key file $QUELVANE_SIGN_PKCS12"

timestamp=()
[ -z "${QUELVANE_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$QUELVANE_SIGN_TIMESTAMP_URL")
signed="$file.signed"
trap 'rm -f "$signed"' EXIT

# The password reaches osslsigncode through a pipe, never through its command line, which
# any user of the machine can read.
osslsigncode sign -pkcs12 "$QUELVANE_SIGN_PKCS12" \
  -readpass <(printf '%s' "$QUELVANE_SIGN_PASSWORD") -h sha256 -n Quelvane \
  "${timestamp[@]}" -in "$file" -out "$signed" >/dev/null || fail "osslsigncode failed"
mv "$signed" "$file"
