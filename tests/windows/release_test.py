#!/usr/bin/env python3
# The Windows release under Wine: the portable archive unpacked and run, and the setup
# program installing, starting from its shortcut and uninstalling silently. Wine has no
# WebView2 runtime, so the released client (with the real loader) tells the player so and
# ends with 2; the setup shows its runtime page unless the registry says it is installed,
# starts the client from its last page, and does nothing while the client runs.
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
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_desktop  # noqa: E402

RELEASE_FILES = ["quelvane.exe", "WebView2Loader.dll", "config.ini", "README.txt"]
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelvane"
INSTALL_DIR = r"C:\Program Files\Quelvane"
SHORTCUT = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Quelvane.lnk"
# The shipped config.ini loads whole and leaves url to its default, which the reader logs.
CONFIG_READ_LINE = "[BaseIniConfig::GetStringValue] fail, key: << url, ret: 8"
NO_RUNTIME_LINE = "[BrowserHost] no WebView2 runtime, ret: 0x80070002"
RUNTIME_MISSING = ("Quelvane cannot show the game: the Microsoft Edge WebView2 Runtime is not "
                   "installed on this computer.")
SETUP_TITLE = "Quelvane Setup"
RUNTIME_PAGE = "This computer does not have the Microsoft Edge WebView2 Runtime"
RUNTIME_CLIENT = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_KEYS = [r"HKLM\SOFTWARE\WOW6432Node" + "\\" + RUNTIME_CLIENT,
                r"HKCU\Software" + "\\" + RUNTIME_CLIENT]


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
    the outer size and tells, in its message box, that the runtime is missing; once that is
    dismissed it ends with 2, having printed the lines out and the runtime's line."""
    display = wine_desktop.Display()
    client = wine_desktop.Client(display, wine, os.path.join(folder, "quelvane.exe"), folder)
    try:
        code, facts = wine_desktop.probe_window(display, wine, probe, *size)
        assert code == 0, facts
        check_no_runtime_box(display, wine, probe)
        assert client.process.wait(wine_desktop.WAIT) == 2, "exit code"
        lines = client.stdout().replace("\r\n", "\n").splitlines()
        assert lines == list(out) + [NO_RUNTIME_LINE], "output %r" % lines
    finally:
        client.cleanup()


def check_no_runtime_box(display, wine, probe):
    box = wine_desktop.read_message_box(display, wine, probe)
    assert box is not None, "no message box"
    assert box["text"].startswith(RUNTIME_MISSING), box
    assert box["owner"] == "DesktopApp", box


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
        assert int(entry.get("EstimatedSize", "0"), 16) >= 500, entry.get("EstimatedSize")

        check_update_keeps_the_players_config(wine, stage, setup)
        check_client_runs(wine, probe, unix_path(folder))
        check_nothing_changes_while_the_client_runs(wine, probe, setup, folder)
        check_interactive_setup(wine, probe, setup)

        # The uninstaller runs on from a copy of itself in the temporary folder.
        subprocess.run([wine, uninstaller, "/S"], check=True)
        wine_desktop.Display().until(lambda: installed_files() is None, "the uninstall")
        assert not os.path.exists(unix_path(SHORTCUT)), "shortcut left"
        assert registry_values(wine, UNINSTALL_KEY) is None, "uninstall entry left"
        assert read_bytes(players_file) == b"the player's", "browser data touched"
    finally:
        os.remove(players_file)
        os.rmdir(browser_data)


def check_update_keeps_the_players_config(wine, stage, setup):
    """Installing over an install, as an update does, replaces the program but keeps the
    config.ini the player edited; the shipped one is put back for the checks that follow."""
    config = os.path.join(unix_path(INSTALL_DIR), "config.ini")
    uncomment_config(config, {"win_width": "1000", "win_height": "700"})
    edited = read_bytes(config)
    program = os.path.join(unix_path(INSTALL_DIR), "quelvane.exe")
    with open(program, "wb") as f:
        f.write(b"an older client")
    subprocess.run([wine, setup, "/S"], check=True)
    assert read_bytes(program) == read_bytes(os.path.join(stage, "quelvane.exe")), "not updated"
    assert read_bytes(config) == edited, "the player's config.ini was replaced"
    with open(config, "wb") as f:
        f.write(read_bytes(os.path.join(stage, "config.ini")))


def check_nothing_changes_while_the_client_runs(wine, probe, setup, folder):
    """With the client's window open, a silent setup and a silent uninstall (run in place,
    so that its own exit code is seen) fail with 2 and leave everything as it was."""
    display = wine_desktop.Display()
    client = wine_desktop.Client(display, wine, os.path.join(unix_path(folder), "quelvane.exe"),
                                 unix_path(folder))
    try:
        code, facts = wine_desktop.probe_window(display, wine, probe)
        assert code == 0, facts
        before = installed_files()
        uninstaller = INSTALL_DIR + r"\uninstall.exe"
        # "_?=" is seen only unquoted, and Wine quotes an argument with a space: the short
        # name of the folder has none.
        for argv in ([setup, "/S"], [uninstaller, "/S", r"_?=C:\PROGRA~1\Quelvane"]):
            ran = subprocess.run([wine] + argv, capture_output=True, timeout=wine_desktop.WAIT)
            assert ran.returncode == 2, "%s: %d" % (argv, ran.returncode)
            assert installed_files() == before, installed_files()
            assert registry_values(wine, UNINSTALL_KEY) is not None, "entry gone"
        check_no_runtime_box(display, wine, probe)
        assert client.process.wait(wine_desktop.WAIT) == 2
    finally:
        client.cleanup()


def page_texts(wine, probe_exe):
    shown = wine_desktop.Display().run(wine, probe_exe, "--texts", SETUP_TITLE,
                                       str(wine_desktop.WAIT * 1000))
    return shown.stdout


def click(wine, probe_exe, *labels):
    """Clicks the first of the buttons that appears on the setup's page."""
    display = wine_desktop.Display()
    deadline = time.monotonic() + wine_desktop.WAIT
    while time.monotonic() < deadline:
        for label in labels:
            if display.run(wine, probe_exe, "--click", SETUP_TITLE, label, "300").returncode == 0:
                return
    raise AssertionError("no button " + " or ".join(labels))


def check_interactive_setup(wine, probe_exe, setup):
    """The setup as a player clicks through it: without the runtime's registry keys the
    runtime page comes after the folder, and "Start Quelvane" on the last page has the shell
    start the client, in the install folder; with either key (machine or user) there is no runtime page."""
    display = wine_desktop.Display()
    # Wine's process trace names who starts what: the setup hands the shortcut to the shell.
    traced = dict(display.env, WINEDEBUG="-all,+process")
    with tempfile.TemporaryFile("w+") as trace:
        running = subprocess.Popen([wine, setup], env=traced, stderr=trace)
        try:
            click(wine, probe_exe, "Next >", "Install")
            display.until(lambda: RUNTIME_PAGE in page_texts(wine, probe_exe),
                          "the runtime page")
            assert "https://developer.microsoft.com/microsoft-edge/webview2/" in page_texts(
                wine, probe_exe)
            click(wine, probe_exe, "Install")
            display.until(lambda: "Start Quelvane" in page_texts(wine, probe_exe),
                          "the last page")
            # A size of its own shows that the client reads the installed config.ini.
            uncomment_config(unix_path(INSTALL_DIR + r"\config.ini"),
                             {"win_width": "1000", "win_height": "700"})
            click(wine, probe_exe, "Finish")  # "Start Quelvane" is ticked
            assert running.wait(wine_desktop.WAIT) == 0
            code, facts = wine_desktop.probe_window(display, wine, probe_exe, 1000, 700)
            assert code == 0, "the client did not start: %r" % facts
            check_no_runtime_box(display, wine, probe_exe)
            display.until(lambda: display.run(wine, probe_exe, "DesktopApp", "Quelvane",
                                              "300").returncode != 0, "the client to end")
        finally:
            if running.poll() is None:
                running.kill()
        trace.seek(0)
        check_started_by_the_shell(trace.read())

    for key in RUNTIME_KEYS:
        subprocess.run([wine, "reg", "add", key, "/v", "pv", "/d", "120.0.2210.61", "/f"],
                       check=True, capture_output=True)
        try:
            running = subprocess.Popen([wine, setup], env=display.env)
            click(wine, probe_exe, "Next >", "Install")
            # Straight on to the last page: a runtime page would have no such box.
            click(wine, probe_exe, "Start Quelvane")
            click(wine, probe_exe, "Finish")
            assert running.wait(wine_desktop.WAIT) == 0
        finally:
            if running.poll() is None:
                running.kill()
            subprocess.run([wine, "reg", "delete", key, "/f"], capture_output=True)


def check_started_by_the_shell(trace):
    """In Wine's process trace, the setup starts explorer.exe on the Start-menu shortcut,
    and another thread than the setup's, the shell's, starts the client."""
    starts = re.findall(r'^([0-9a-f]+):trace:process:CreateProcessInternalW .* cmdline L"(.*)"$',
                        trace, re.MULTILINE)
    starts = [(thread, line.replace("\\\\", "\\")) for thread, line in starts]
    setup = [thread for thread, line in starts
             if "explorer.exe" in line and line.endswith('\\Quelvane.lnk\\"')]
    assert setup, "no explorer.exe on the shortcut: %r" % starts
    client = [thread for thread, line in starts if r"Quelvane\quelvane.exe" in line]
    assert client and setup[0] not in client, "the client started by the setup: %r" % starts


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
