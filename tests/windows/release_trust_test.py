#!/usr/bin/env python3
# What lets a player trust the Windows release: two package builds in fresh folders give the
# same bytes and a true SHA256SUMS; given a key, the package step signs quelvane.exe, the
# setup program and the uninstaller it writes, and nothing else.
# Usage: release_trust_test.py BUILD_WINDOWS_SH BUILD_DIR VERSION OSSLSIGNCODE OPENSSL WINE
#        (reproducible | signed)
# Both build in folders beside BUILD_DIR's own files; "signed" signs the second folder that
# "reproducible" wrote and compares with the first. WINEPREFIX and DISPLAY come from
# scripts/build-windows.sh.
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signing_fixtures  # noqa: E402
import wine_desktop  # noqa: E402
from release_test import INSTALL_DIR, installed_files, read_bytes, unix_path  # noqa: E402

# Of different lengths, so that a build folder's path showing in a file is caught.
FRESH = ("release-check", "release-check-again")
UNSIGNED_LINE = "Unsigned release: QUELVANE_SIGN_PKCS12 names no key"
SIGNED_LINE = "Signing quelvane.exe, uninstall.exe and the setup program with "
# Blanks and quotes: the password must reach osslsigncode as it is.
PASSWORD = "throwaway 'key' \"pass\""


class Release:
    """The files the package step writes into a build folder."""

    def __init__(self, folder, version):
        self.folder = folder
        self.exe = os.path.join(folder, "windows-package", "quelvane.exe")
        self.dll = os.path.join(folder, "windows-package", "WebView2Loader.dll")
        self.zip = os.path.join(folder, "quelvane-%s-win64.zip" % version)
        self.setup = os.path.join(folder, "quelvane-%s-setup.exe" % version)
        self.sums = os.path.join(folder, "SHA256SUMS")


def fresh_folder(build, name):
    """An empty build folder beside build's files, sharing its restored WebView2 SDK."""
    folder = os.path.join(build, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    sdk = os.path.join(build, "webview2-sdk")
    if os.path.isdir(sdk):  # else the package step restores one of its own
        os.symlink(sdk, os.path.join(folder, "webview2-sdk"))
    return folder


def package(script, folder, **signing):
    """Runs the package step on folder with the signing variables given and no others;
    returns its exit code and its output."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUELVANE_SIGN_")}
    env.update(signing, QUELVANE_WINDOWS_BUILD=folder)
    done = subprocess.run([script, "package"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, errors="replace")
    return done.returncode, done.stdout


def signing_lines(output):
    return [line for line in output.splitlines() if "sign" in line.lower()]


def has_signature(path):
    """Whether the PE file carries an Authenticode signature: its certificate table, data
    directory 4 of the PE32+ optional header, is not empty."""
    data = read_bytes(path)
    optional_header = int.from_bytes(data[0x3C:0x40], "little") + 24
    assert data[optional_header:optional_header + 2] == b"\x0b\x02", path + ": not PE32+"
    table = optional_header + 112 + 4 * 8
    return int.from_bytes(data[table + 4:table + 8], "little") != 0


def check_sums(release):
    """SHA256SUMS lists the zip and the setup program as sha256sum does."""
    expected = "".join("%s  %s\n" % (hashlib.sha256(read_bytes(path)).hexdigest(),
                                     os.path.basename(path))
                       for path in (release.zip, release.setup))
    assert read_bytes(release.sums).decode("ascii") == expected, read_bytes(release.sums)


def test_reproducible(script, build, version):
    releases = []
    for name in FRESH:
        code, output = package(script, fresh_folder(build, name))
        assert code == 0, output
        assert signing_lines(output) == [UNSIGNED_LINE], signing_lines(output)
        release = Release(os.path.join(build, name), version)
        for path in (release.exe, release.setup):
            assert not has_signature(path), path + ": signed"
        check_sums(release)
        releases.append(release)
    first, second = releases
    for kind in ("exe", "zip", "setup", "sums"):
        assert read_bytes(getattr(first, kind)) == read_bytes(getattr(second, kind)), (
            "%s differs between %s and %s" % (kind, first.folder, second.folder))


def make_key(openssl, folder):
    """A self-signed code-signing certificate and its PKCS#12 file under PASSWORD."""
    cert, key = signing_fixtures.self_signed_certificate(
        openssl, folder, "code-signing", "/CN=Quelvane test signing", "codeSigning")
    p12 = os.path.join(folder, "code-signing.p12")
    subprocess.run([openssl, "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12,
                    "-passout", "env:P12_PASSWORD"], check=True,
                   env=dict(os.environ, P12_PASSWORD=PASSWORD))
    return cert, p12


def recording_signer(osslsigncode, folder):
    """A folder for the front of PATH whose osslsigncode logs its arguments, one call a line,
    and runs the real one; returns the folder and the log."""
    bin_folder, log = os.path.join(folder, "bin"), os.path.join(folder, "osslsigncode.log")
    os.makedirs(bin_folder)
    shim = os.path.join(bin_folder, "osslsigncode")
    with open(shim, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\nexec "%s" "$@"\n' % (log, osslsigncode))
    os.chmod(shim, 0o755)
    return bin_folder, log


def flipped_copy(path, folder):
    """A copy of path with one byte in its middle changed."""
    data = bytearray(read_bytes(path))
    data[len(data) // 2] ^= 0xFF
    copy = os.path.join(folder, "changed-" + os.path.basename(path))
    with open(copy, "wb") as f:
        f.write(data)
    return copy


def check_installed_uninstaller(wine, setup, check):
    """Installs setup silently, checks the uninstall.exe it wrote, uninstalls."""
    uninstaller = INSTALL_DIR + r"\uninstall.exe"
    subprocess.run([wine, setup, "/S"], check=True)
    try:
        check(unix_path(uninstaller))
    finally:
        subprocess.run([wine, uninstaller, "/S"], check=True)
        wine_desktop.Display().until(lambda: installed_files() is None,
                                     "the uninstall")


def test_signed(script, build, version, osslsigncode, openssl, wine):
    release = Release(os.path.join(build, FRESH[1]), version)
    unsigned = Release(os.path.join(build, FRESH[0]), version)
    with tempfile.TemporaryDirectory() as keys, \
            signing_fixtures.TimestampServer(openssl, keys) as timestamps:
        cert, p12 = make_key(openssl, keys)
        bin_folder, log = recording_signer(osslsigncode, keys)
        key = dict(PATH=bin_folder + os.pathsep + os.environ["PATH"], QUELVANE_SIGN_PKCS12=p12)
        trusted = ("-CAfile", cert, "-TSA-CAfile", timestamps.cert)

        def verify(path, trust=trusted):
            return subprocess.run([osslsigncode, "verify", *trust, "-in", path],
                                  capture_output=True, text=True)

        def check_verified(path):
            checked = verify(path)
            assert checked.returncode == 0, path + ": " + checked.stdout + checked.stderr
            assert "Timestamp Server Signature verification: ok" in checked.stdout, path

        # A wrong password fails the step and leaves no program that could pass for signed;
        # no timestamp server is asked unless one is named.
        code, output = package(script, release.folder, QUELVANE_SIGN_PASSWORD="not this", **key)
        assert code != 0, output
        assert "not this" not in output, output
        for path in (release.exe, release.zip, release.setup):
            assert not os.path.exists(path), path + " left"
        with open(log) as f:
            assert "-ts" not in f.read().split(), "a timestamp server asked for"

        os.remove(log)
        code, output = package(script, release.folder, QUELVANE_SIGN_PASSWORD=PASSWORD,
                               QUELVANE_SIGN_TIMESTAMP_URL=timestamps.url, **key)
        assert code == 0, output
        assert signing_lines(output) == [SIGNED_LINE + p12], signing_lines(output)
        assert PASSWORD not in output, "password shown"
        # quelvane.exe, the uninstaller and the setup program, each timestamped; never the
        # password among the arguments.
        with open(log) as f:
            calls = f.read().splitlines()
        assert len(calls) == 3 and all("-readpass" in call for call in calls), calls
        assert all("-ts " + timestamps.url in call for call in calls), calls
        assert not any(PASSWORD in call for call in calls), "password on a command line"
        assert timestamps.requests == 3, timestamps.requests

        for path in (release.exe, release.setup):
            check_verified(path)
            assert verify(flipped_copy(path, keys)).returncode != 0, path + ": change not seen"
        # Only the certificate given vouches for it, not the machine's authorities.
        assert verify(release.exe, trust=()).returncode != 0, "trusted without the certificate"
        # Signing adds the signature and nothing else.
        unsigned_copy = os.path.join(keys, "unsigned.exe")
        subprocess.run([osslsigncode, "remove-signature", "-in", release.exe,
                        "-out", unsigned_copy], check=True, capture_output=True)
        assert read_bytes(unsigned_copy) == read_bytes(unsigned.exe), "signing changed the program"
        with zipfile.ZipFile(release.zip) as archive:
            assert archive.read("quelvane.exe") == read_bytes(release.exe), "zip's exe unsigned"
        # The loader keeps Microsoft's signature: it ships as the SDK has it.
        assert read_bytes(release.dll) == read_bytes(os.path.join(build, "WebView2Loader.dll"))
        check_sums(release)

        check_installed_uninstaller(wine, release.setup, check_verified)


def main(argv):
    script, build, version, osslsigncode, openssl, wine, kind = argv[1:8]
    if kind == "reproducible":
        test_reproducible(script, build, version)
    elif kind == "signed":
        test_signed(script, build, version, osslsigncode, openssl, wine)
    else:
        raise SystemExit("unknown test " + kind)
    print(kind + ": ok")


if __name__ == "__main__":
    main(sys.argv)
