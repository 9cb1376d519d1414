#!/usr/bin/env python3
# quelvane.exe end to end under Wine, on the run's Xvfb display with openbox: the window of the
# configured size with its icon, empty but answering (no WebView2 runtime under Wine), the
# log lines of config.ini on standard output, and exit code 0 when the window is closed.
# Usage: client_e2e.py WINE QUELVANE_EXE WINDOW_PROBE_EXE   (WINEPREFIX from the environment)
import os
import shutil
import sys
import tempfile
import unittest

import wine_desktop

WINE, CLIENT, PROBE = sys.argv[1:4]
LOG_6 = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 6"
LOG_5 = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 5"


class Client(wine_desktop.Client):
    """quelvane.exe started under Wine in a folder of its own, optionally with config.ini."""

    def __init__(self, display, config):
        self.folder = tempfile.mkdtemp(prefix="quelvane-e2e-")
        if config is not None:
            with open(os.path.join(self.folder, "config.ini"), "wb") as f:
                f.write(config)
        super().__init__(display, WINE, CLIENT, self.folder)

    def probe(self, *size):
        return wine_desktop.probe_window(self.display, WINE, PROBE, *size)

    def cleanup(self):
        super().cleanup()
        shutil.rmtree(self.folder, ignore_errors=True)


class ClientUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = wine_desktop.Display()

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
