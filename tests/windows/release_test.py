#!/usr/bin/env python3
# The Windows release under Wine: the portable archive unpacked and run, and the setup
# program installing, starting from its shortcut and uninstalling silently.
# Usage: release_test.py WINE WINDOW_PROBE_EXE STAGE archive ZIP
#        release_test.py WINE WINDOW_PROBE_EXE STAGE setup SETUP_EXE VERSION
# STAGE is the folder the release was made from, to compare files against; WINEPREFIX
# and DISPLAY come from scripts/build-windows.sh.
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop  # noqa: E402

RELEASE_FILES = ["quelvane.exe", "WebView2Loader.dll", "config.ini", "README.txt"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelvane"
INSTALL_DIR = r"C:\Program Files\Quelvane"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Quelvane.lnk"
# The shipped config.ini loads whole and leaves url to its default, which the reader logs.
CONFIG_READ_LINE = "[BaseIniConfig::GetStringValue] fail, key: << url, ret: 8"


def unix_path(windows_path):
    drive, rest = windows_path.split(":", 1)
    assert drive.upper() == "C", windows_path
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    return os.path.join(prefix, "drive_c", *[part for part in rest.split("\\") if part])


def windows_environment(wine, name):
    shown = subprocess.run([wine, "cmd", "/c", "echo", "%" + name + "%"],
                           capture_output=True, text=True, check=True)
    return shown.stdout.strip()


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def check_windows_text(path):
    text = read_bytes(path)
    assert b"\n" in text and text.count(b"\n") == text.count(b"\r\n"), path + ": not CRLF"


def check_client_runs(wine, probe, folder, size=(1226, 720), out=(CONFIG_READ_LINE,)):
    """Runs the client of folder: its window "Quelvane" of class "DesktopApp" comes up with
    the outer size, it prints the lines out and ends with 0 when the window is closed."""
    display = wine_desktop.Display()
    client = wine_desktop.Client(display, wine, os.path.join(folder, "quelvane.exe"), folder)
    try:
        display.until(lambda: display.window() is not None, "the Quelvane window")
        code, facts = wine_desktop.probe_window(display, wine, probe, *size)
        assert code == 0, facts
        assert client.close() == 0, "exit code"
        lines = client.stdout().replace("\r\n", "\n").splitlines()
        assert lines == list(out), "output %r" % lines
    finally:
        client.cleanup()


def uncomment_config(path, values):
    """Removes the "#" before every key of the shipped config.ini, as its comment tells a
    player to, giving the keys in values their new value."""
    with open(path, "rb") as f:
        lines = f.read().decode("ascii").split("\r\n")
    for i, line in enumerate(lines):
        match = re.fullmatch(r"#(\w+) = (.*)", line)
        if match:
            lines[i] = "%s = %s" % (match.group(1), values.get(match.group(1), match.group(2)))
    with open(path, "wb") as f:
        f.write("\r\n".join(lines).encode("ascii"))


def test_archive(wine, probe, stage, archive):
    with zipfile.ZipFile(archive) as release:
        assert sorted(release.namelist()) == sorted(RELEASE_FILES), release.namelist()
        with tempfile.TemporaryDirectory() as fresh:
            release.extractall(fresh)
            for name in RELEASE_FILES:
                unpacked = os.path.join(fresh, name)
                assert read_bytes(unpacked) == read_bytes(os.path.join(stage, name)), name
            check_windows_text(os.path.join(fresh, "config.ini"))
            check_windows_text(os.path.join(fresh, "README.txt"))
            check_client_runs(wine, probe, fresh)

            # Every key the file names is one the client reads: the address is found, and
            # the window takes the size given.
            uncomment_config(os.path.join(fresh, "config.ini"),
                             {"win_width": "1000", "win_height": "700"})
            check_client_runs(wine, probe, fresh, size=(1000, 700), out=())


def shortcut_target_and_folder(path):
    """The target path and working folder of a shell link (.lnk) file."""
    data = read_bytes(path)
    flags = struct.unpack_from("<I", data, 0x14)[0]
    position = 0x4C
    if flags & 0x1:  # an item id list first
        position += 2 + struct.unpack_from("<H", data, position)[0]
    target = None
    if flags & 0x2:  # link info, holding the local path of the target
        info = data[position:]
        base = struct.unpack_from("<I", info, 16)[0]
        target = info[base:info.index(b"\0", base)].decode("latin-1")
        position += struct.unpack_from("<I", info, 0)[0]
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, position)[0]
            position += 2
            strings[name] = data[position:position + 2 * count].decode("utf-16-le").rstrip("\0")
            position += 2 * count
    return target, strings.get("folder")


def registry_values(wine, key):
    """The string and number values of a registry key, or None when it does not exist."""
    query = subprocess.run([wine, "reg", "query", key], capture_output=True, text=True)
    if query.returncode != 0:
        return None
    values = {}
    for line in query.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) == 3 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2]
    return values


def installed_files():
    folder = unix_path(INSTALL_DIR)
    return sorted(os.listdir(folder)) if os.path.isdir(folder) else None


def test_setup(wine, probe, stage, setup, version):
    browser_data = unix_path(windows_environment(wine, "LOCALAPPDATA") + r"\Quelvane")
    os.makedirs(browser_data, exist_ok=True)
    players_file = os.path.join(browser_data, "Cookies")
    with open(players_file, "w") as f:
        f.write("the player's")
    try:
        subprocess.run([wine, setup, "/S"], check=True)

        assert installed_files() == sorted(RELEASE_FILES + ["uninstall.exe"]), installed_files()
        for name in RELEASE_FILES:
            assert read_bytes(os.path.join(unix_path(INSTALL_DIR), name)) == read_bytes(
                os.path.join(stage, name)), name
        target, folder = shortcut_target_and_folder(unix_path(SHORTCUT))
        assert target == INSTALL_DIR + r"\quelvane.exe", target
        assert folder == INSTALL_DIR, folder

        entry = registry_values(wine, UNINSTALL_KEY)
        assert entry is not None, "no uninstall entry"
        uninstaller = INSTALL_DIR + r"\uninstall.exe"
        expected = {
            "DisplayName": "Quelvane",
            "DisplayVersion": version,
            "DisplayIcon": INSTALL_DIR + r"\quelvane.exe,0",
            "UninstallString": '"%s"' % uninstaller,
            "QuietUninstallString": '"%s" /S' % uninstaller,
        }
        for name, value in expected.items():
            assert entry.get(name) == value, "%s: %r" % (name, entry.get(name))

        check_client_runs(wine, probe, unix_path(folder))

        # The uninstaller runs on from a copy of itself in the temporary folder.
        subprocess.run([wine, uninstaller, "/S"], check=True)
        wine_desktop.Display().until(lambda: installed_files() is None, "the uninstall")
        assert not os.path.exists(unix_path(SHORTCUT)), "shortcut left"
        assert registry_values(wine, UNINSTALL_KEY) is None, "uninstall entry left"
        assert read_bytes(players_file) == b"the player's", "browser data touched"
    finally:
        os.remove(players_file)
        os.rmdir(browser_data)


def main(argv):
    wine, probe, stage, kind = argv[1:5]
    if kind == "archive":
        test_archive(wine, probe, stage, argv[5])
    elif kind == "setup":
        test_setup(wine, probe, stage, argv[5], argv[6])
    else:
        raise SystemExit("unknown test " + kind)
    print(kind + ": ok")


if __name__ == "__main__":
    main(sys.argv)
