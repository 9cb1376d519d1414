#!/usr/bin/env python3
# quelvane.exe end to end under Wine, on the run's Xvfb display with openbox: the window of the
# configured size with its icon, empty but answering (no WebView2 runtime under Wine), the
# log lines of config.ini on standard output, and exit code 0 when the window is closed.
# Usage: client_e2e.py WINE QUELVANE_EXE WINDOW_PROBE_EXE   (WINEPREFIX from the environment)
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

WINE, CLIENT, PROBE = sys.argv[1:4]
WAIT = 60  # seconds for anything the client or Wine does; a slow machine still makes it
LOG_6 = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 6"
LOG_5 = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 5"


class Display:
    """The X display of the run (scripts/build-windows.sh starts it with openbox before
    Wine, whose desktop takes its screen size from it)."""

    def __init__(self):
        if not os.environ.get("DISPLAY"):
            raise AssertionError("no DISPLAY: run through scripts/build-windows.sh test")
        self.env = dict(os.environ)
        self.until(lambda: self.run("wmctrl", "-m").returncode == 0, "a window manager")

    def run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=WAIT)

    def until(self, condition, what):
        deadline = time.monotonic() + WAIT
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for " + what)
            time.sleep(0.1)

    def window(self):
        """The visible X window titled Quelvane, or None."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", "^Quelvane$")
        ids = found.stdout.split()
        return ids[0] if len(ids) == 1 else None


class Client:
    """quelvane.exe started under Wine in a folder of its own, optionally with config.ini."""

    def __init__(self, display, config):
        self.display = display
        self.folder = tempfile.mkdtemp(prefix="quelvane-e2e-")
        if config is not None:
            with open(os.path.join(self.folder, "config.ini"), "wb") as f:
                f.write(config)
        self.output = open(os.path.join(self.folder, "stdout.txt"), "w+b")
        self.process = subprocess.Popen([WINE, CLIENT], cwd=self.folder, env=display.env,
                                        stdout=self.output, stderr=subprocess.DEVNULL)

    def probe(self, *size):
        result = self.display.run(WINE, PROBE, "DesktopApp", "Quelvane", str(WAIT * 1000),
                                  *map(str, size))
        facts = dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)
        return result.returncode, facts

    def stdout(self):
        self.output.seek(0)
        return self.output.read().decode("latin-1")

    def close(self):
        """Closes the window as a user does and returns the client's exit code."""
        window = self.display.window()
        self.display.run("wmctrl", "-i", "-c", window)
        return self.process.wait(WAIT)

    def cleanup(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(WAIT)
        self.output.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class ClientUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    def start(self, config):
        client = Client(self.display, config)
        self.addCleanup(client.cleanup)
        self.display.until(lambda: self.display.window() is not None, "the Quelvane window")
        return client

    def test_configured_window_stays_empty_answers_and_closes_with_0(self):
        client = self.start(b"[window]\r\nwin_width=900\r\nwin_height=600\r\n"
                            b"url=http://127.0.0.1:9/\r\n")
        code, facts = client.probe(900, 600)
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["size"], "900 600")
        self.assertEqual(facts["responsive"], "1")
        self.assertEqual(facts["windows"], "1", "a message box or a second window")
        # Wine hands the class's icons to X; the window manager shows them.
        icon = self.display.run("xprop", "-id", self.display.window(), "_NET_WM_ICON")
        self.assertIn("_NET_WM_ICON(CARDINAL) =", icon.stdout)

        # The user moves and resizes it: the program's loop takes the new size.
        window = self.display.window()
        self.display.run("xdotool", "windowmove", window, "40", "30")
        self.display.run("xdotool", "windowsize", window, "700", "500")
        self.display.until(lambda: client.probe()[1].get("size") not in (None, "900 600"),
                           "the window to take its new size")
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["responsive"], "1")
        self.assertEqual(facts["windows"], "1")

        self.assertEqual(client.close(), 0)
        self.assertEqual(client.stdout(), "")

    def test_without_config_ini_logs_code_6(self):
        client = self.start(None)
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["size"], "1226 720")
        self.display.until(lambda: LOG_6 in client.stdout(), "the code 6 line")
        self.assertEqual(client.close(), 0)
        self.assertEqual(client.stdout().replace("\r\n", "\n"), LOG_6 + "\n")

    def test_bad_line_logs_its_code_and_keeps_the_defaults(self):
        client = self.start(b"[window]\r\nwin_width=800\r\nno equals sign\r\n")
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["size"], "1226 720")
        self.display.until(lambda: LOG_5 in client.stdout(), "the code 5 line")
        self.assertEqual(client.close(), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
