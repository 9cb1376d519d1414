#!/usr/bin/env python3
# quelvane.exe end to end under Wine, on the run's Xvfb display with openbox, as a player
# meets it: over the stand-in WebView2 runtime (a copy of the client beside the stand-in's
# WebView2Loader.dll) the browser is made in a single-threaded apartment, covers the client
# area, opens config.ini's address and has the keys; it hides while minimised, follows
# moves and sizes, is closed before the process ends and comes back after its processes
# fail. Without a runtime (the stand-in's modes, and the real loader, as Wine has none) the
# player is told in a message box and the client ends with 2. Closing lets the page leave
# first (its beforeunload may keep the window), the page's window.close() closes, and its
# full screen makes the window cover the monitor and come back.
# Usage: client_e2e.py WINE QUELVANE_EXE WINDOW_PROBE_EXE STANDIN_DLL REAL_LOADER_DLL
# (WINEPREFIX and DISPLAY from scripts/build-windows.sh)
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import wine_desktop

WINE, CLIENT, PROBE, STANDIN, REAL_LOADER = sys.argv[1:6]
LOG_6 = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 6"
LOG_5 = "[BaseIniConfig::Load] Load fail, inifile: config.ini, ret: 5"
URL = "http://127.0.0.1:9/game"
CONFIG = b"[window]\r\nwin_width=900\r\nwin_height=600\r\nurl=" + URL.encode() + b"\r\n"
DOWNLOAD_PAGE = "https://developer.microsoft.com/microsoft-edge/webview2/#download-section"
RUNTIME_MISSING = ("Quelvane cannot show the game: the Microsoft Edge WebView2 Runtime is not "
                   "installed on this computer.")
CLOSES = "Quelvane will now close."


# What the client asks of each browser made, before its first navigation: the watch on its
# processes (a completed navigation ends a hang), the page's own controls and the report of
# its colour (the tokens of the first browser).
PAGE_CONTROLS = [
    "add_ProcessFailed", "add_NavigationCompleted token=2", "add_NavigationStarting token=3",
    "add_NavigationCompleted token=4", "add_WindowCloseRequested token=5",
    "AddScriptToExecuteOnDocumentCreated N characters handler",
    "add_ContainsFullScreenElementChanged token=6",
    "AddScriptToExecuteOnDocumentCreated N characters handler",
    "add_WebMessageReceived token=7"]
# The two document scripts' additions completing; only then the address opens.
SCRIPTS_IN_PLACE = ["invoke AddScriptToExecuteOnDocumentCreatedCompletedHandler 0x00000000 id=1",
                    "invoke AddScriptToExecuteOnDocumentCreatedCompletedHandler 0x00000000 id=2"]
NOT_IN_PLACE = "navigated with"


def counted(call):
    """A call with its script length and tokens left out, to compare calls of browsers."""
    return re.sub(r" token=\d+$", "", re.sub(r" \d+ characters", " N characters", call))


def no_browser(code):
    return "Quelvane cannot show the game: its browser could not be started (error %s)." % code


class Client(wine_desktop.Client):
    """A copy of quelvane.exe started under Wine in a folder of its own beside `loader`
    (the stand-in's by default), optionally with config.ini; `mode` and `failure` choose
    the stand-in's runtime and process failure, `beforeunload` what its page answers when
    left (leave, stay-once, no-answer); `minimised` starts it as a shortcut set to
    "Minimized" does."""

    def __init__(self, display, config, loader=STANDIN, mode=None, failure=None,
                 beforeunload=None, minimised=False):
        self.folder = tempfile.mkdtemp(prefix="quelvane-e2e-")
        exe = os.path.join(self.folder, "quelvane.exe")
        shutil.copy(CLIENT, exe)
        shutil.copy(loader, os.path.join(self.folder, "WebView2Loader.dll"))
        if config is not None:
            with open(os.path.join(self.folder, "config.ini"), "wb") as f:
                f.write(config)
        self.record = os.path.join(self.folder, "standin.log")
        env = {"QUELVANE_STANDIN_LOG": wine_desktop.windows_path(self.record),
               "QUELVANE_STANDIN_MODE": mode or "installed",
               "QUELVANE_STANDIN_PROCESS_FAILURE": failure or "",
               "QUELVANE_STANDIN_BEFOREUNLOAD": beforeunload or "leave"}
        argv = [PROBE, "--start-minimised", wine_desktop.windows_path(exe)] if minimised else None
        super().__init__(display, WINE, exe, self.folder, env, argv)

    def probe(self, *size):
        return wine_desktop.probe_window(self.display, WINE, PROBE, *size)

    def ask_page(self, request):
        """Has the stand-in's page run window.close() or enter or leave full screen."""
        asked = self.display.run(WINE, PROBE, "--page", request, str(wine_desktop.WAIT * 1000))
        if asked.returncode != 0:
            raise AssertionError("the page was not asked: " + asked.stdout)

    def ask_to_close(self, how):
        """Closes the window as a player does, by the close button or Alt+F4, without
        waiting for the client to end."""
        window = self.display.window()
        if how == "alt+F4":
            self.display.run("xdotool", "windowactivate", "--sync", window)
            self.display.run("xdotool", "key", "alt+F4")
        else:
            self.display.run("wmctrl", "-i", "-c", window)

    def calls(self):
        """The stand-in's record: [(apartment, call)]."""
        if not os.path.exists(self.record):
            return []
        with open(self.record, encoding="utf-8") as f:
            return [tuple(line.rstrip("\n").split(" ", 1)) for line in f]

    def names(self):
        return [call for _, call in self.calls()]

    def until_called(self, prefix, count=1):
        self.display.until(lambda: len(self.matching(prefix)) >= count, "the call " + prefix)

    def matching(self, prefix, since=0):
        return [call for call in self.names()[since:] if call.startswith(prefix)]

    def index(self, prefix, since=0):
        """Where the first call from `since` on that starts with `prefix` is, or -1."""
        names = self.names()
        return next((i for i in range(since, len(names)) if names[i].startswith(prefix)), -1)

    def exit_code(self):
        return self.process.wait(wine_desktop.WAIT)

    def cleanup(self):
        super().cleanup()
        shutil.rmtree(self.folder, ignore_errors=True)


def local_app_data():
    shown = subprocess.run([WINE, "cmd", "/c", "echo", "%LOCALAPPDATA%"], capture_output=True,
                           text=True, check=True)
    return shown.stdout.strip()


class ClientUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = wine_desktop.Display()

    def start(self, config=CONFIG, **options):
        client = Client(self.display, config, **options)
        self.addCleanup(client.cleanup)
        return client

    def hosted(self, config=CONFIG, **options):
        """A client whose browser is set up and has the focus."""
        client = self.start(config, **options)
        self.display.until(lambda: self.display.window() is not None, "the Quelvane window")
        client.until_called("MoveFocus")
        return client

    def client_bounds(self, client):
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        width, height = facts["client"].split()
        return "put_Bounds 0,0,%s,%s" % (width, height)

    def test_start_up_in_an_apartment_with_the_profile_folder_bounds_address_and_focus(self):
        client = self.hosted()
        code, facts = client.probe(900, 600)
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["windows"], "1", "a message box or a second window")
        calls = client.calls()
        self.assertTrue(calls[0][1].startswith("GetAvailableCoreWebView2BrowserVersionString"))
        self.assertEqual(
            calls[1][1], "CreateCoreWebView2EnvironmentWithOptions folder=(null) userData=%s"
            "\\Quelvane options=(null)" % local_app_data())
        self.assertEqual({apartment for apartment, _ in calls}, {"STA"}, calls)
        made = client.names()
        made = made[made.index("invoke ControllerCompletedHandler 0x00000000 controller") + 1:]
        made = [counted(call) if "characters" in call else call for call in made]
        self.assertEqual(made[:made.index("browser window got the focus") + 1], [
            "get_CoreWebView2", "get_Settings", "put_IsScriptEnabled 1",
            "put_AreDefaultScriptDialogsEnabled 1", "put_IsWebMessageEnabled 1",
            "add_ProcessFailed token=1", PAGE_CONTROLS[1], self.client_bounds(client)] +
            PAGE_CONTROLS[2:] +
            SCRIPTS_IN_PLACE + ["Navigate " + URL, "MoveFocus 0", "browser window got the focus"])
        self.assertEqual(client.matching(NOT_IN_PLACE), [])
        self.assertEqual(client.stdout(), "")
        self.assertEqual(client.close(), 0)

    def test_keys_reach_the_page_without_a_click_and_again_after_another_window(self):
        client = self.hosted()
        window = self.display.window()
        self.display.run("xdotool", "windowactivate", "--sync", window)
        self.display.run("xdotool", "key", "x")
        client.until_called("browser window char x")

        other = subprocess.Popen(["xmessage", "-name", "Other", "another window"],
                                 env=self.display.env)
        self.addCleanup(other.wait)
        self.addCleanup(other.kill)
        self.display.until(lambda: self.display.run(
            "xdotool", "search", "--onlyvisible", "--name", "^Other$").stdout.strip(),
            "the other window")
        other_id = self.display.run("xdotool", "search", "--onlyvisible", "--name",
                                    "^Other$").stdout.split()[0]
        self.display.run("xdotool", "windowactivate", "--sync", other_id)
        client.until_called("browser window lost the focus")
        self.display.run("xdotool", "windowactivate", "--sync", window)
        self.display.run("xdotool", "key", "y")
        client.until_called("browser window char y")
        self.assertEqual(client.close(), 0)

    def test_sizes_maximise_and_moves_are_followed_and_close_closes_the_browser(self):
        client = self.hosted()
        window = self.display.window()
        self.display.run("xdotool", "windowsize", window, "700", "500")
        self.display.until(lambda: client.probe()[1].get("size") not in (None, "900 600"),
                           "the window to take its new size")
        client.until_called(self.client_bounds(client))

        self.display.run("wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz")
        self.display.until(lambda: int(client.probe()[1].get("size", "0 0").split()[0]) > 900,
                           "the maximised size")
        client.until_called(self.client_bounds(client))
        self.display.run("wmctrl", "-i", "-r", window, "-b",
                         "remove,maximized_vert,maximized_horz")

        moved = len(client.matching("NotifyParentWindowPositionChanged"))
        self.display.run("xdotool", "windowmove", window, "60", "50")
        client.until_called("NotifyParentWindowPositionChanged", moved + 1)

        self.assertEqual(client.close(), 0)
        names = client.names()
        self.assertIn("Close", names)
        self.assertLess(names.index("Close"), names.index("controller released"))

    def test_minimised_the_browser_is_hidden_and_shown_again_on_restore(self):
        client = self.hosted()
        window = self.display.window()
        self.display.run("xdotool", "windowminimize", window)
        client.until_called("put_IsVisible 0")
        self.display.run("wmctrl", "-F", "-a", "Quelvane")
        client.until_called("put_IsVisible 1")
        self.assertEqual(client.close(), 0)

    def test_started_minimised_the_browser_is_made_hidden_and_shown_when_restored(self):
        client = self.start(minimised=True)
        client.until_called("MoveFocus")
        names = client.names()
        self.assertEqual(client.probe()[1].get("minimised"), "1")
        self.assertLess(names.index("put_IsVisible 0"), names.index("Navigate " + URL))
        self.display.run("wmctrl", "-F", "-a", "Quelvane")
        client.until_called("put_IsVisible 1")
        self.display.until(lambda: self.display.window() is not None, "the restored window")
        client.until_called(self.client_bounds(client))
        self.assertEqual(client.close(), 0)

    def test_an_ended_browser_process_makes_the_browser_again(self):
        client = self.start(failure="browser:300:1")
        client.until_called("Navigate " + URL, 2)
        names = client.names()
        failed = names.index("raise ProcessFailed kind=0 handlers=1")
        self.assertEqual(names[failed + 1], "Close")
        self.assertEqual(len(client.matching("CreateCoreWebView2EnvironmentWithOptions")), 2)
        client.until_called("MoveFocus", 2)
        # The new browser gets the page's controls again, before it opens the address.
        names = client.names()
        again = names[failed:names.index("Navigate " + URL, failed)]
        controls = [counted(call) for call in again if counted(call) in map(counted, PAGE_CONTROLS)]
        self.assertEqual(controls, [counted(call) for call in PAGE_CONTROLS])
        self.assertEqual(client.matching(NOT_IN_PLACE), [])
        self.assertEqual(client.close(), 0)

    def test_a_page_that_hangs_is_reloaded_once_and_the_client_goes_on(self):
        # The runtime reports a hanging page every few seconds until it answers.
        client = self.start(failure="hang:200:6")
        client.until_called("raise ProcessFailed kind=2", 6)
        self.assertEqual(len(client.matching("Reload")), 1)
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["windows"], "1", "a message box or a second window")
        self.assertEqual(client.close(), 0)

    def test_a_page_that_never_answers_ends_in_the_message_box(self):
        # Each reload outlasted by ten more reports: three tries, then the player is told.
        client = self.start(failure="hang:100:31")
        self.check_message_box(
            client, "Quelvane cannot show the game: its browser stopped working several times "
            "in a row (error 0x8007042B).", "0x8007042B")
        self.assertEqual(len(client.matching("Reload")), 3)

    def test_an_ended_page_process_reloads_the_page(self):
        client = self.start(failure="render:300:1")
        client.until_called("Reload")
        self.assertEqual(len(client.matching("CreateCoreWebView2Controller")), 1)
        self.display.until(lambda: self.display.window() is not None, "the Quelvane window")
        self.assertEqual(client.close(), 0)

    def check_message_box(self, client, what, code):
        box = wine_desktop.read_message_box(self.display, WINE, PROBE)
        self.assertIsNotNone(box, "no message box")
        self.assertEqual(box["owner"], "DesktopApp")
        text = box["text"].split("\\n")
        self.assertEqual(text[0], what)
        self.assertIn(DOWNLOAD_PAGE, text)
        self.assertEqual(text[-1], CLOSES)
        self.assertEqual(client.exit_code(), 2)
        log = "no WebView2 runtime" if what == RUNTIME_MISSING else "no browser"
        self.assertEqual(client.stdout().replace("\r\n", "\n"),
                         "[BrowserHost] %s, ret: %s\n" % (log, code))

    def test_repeated_browser_failures_end_in_the_message_box(self):
        client = self.start(failure="browser:300:-1")
        self.check_message_box(
            client, "Quelvane cannot show the game: its browser stopped working several times "
            "in a row (error 0x8007042B).", "0x8007042B")
        self.assertEqual(len(client.matching("invoke ControllerCompletedHandler")), 4)

    def test_without_a_browser_the_player_is_told_and_the_client_ends_with_2(self):
        cases = [
            ("stand-in without runtime", {"mode": "no-runtime"}, RUNTIME_MISSING, "0x80070002"),
            ("environment fails", {"mode": "environment-fails"}, no_browser("0x80070005"),
             "0x80070005"),
            ("controller fails", {"mode": "controller-fails"}, no_browser("0x80004005"),
             "0x80004005"),
            ("the real loader, Wine has no runtime", {"loader": REAL_LOADER}, RUNTIME_MISSING,
             "0x80070002"),
        ]
        for name, options, what, code in cases:
            with self.subTest(name):
                client = self.start(**options)
                self.check_message_box(client, what, code)
                self.assertEqual(client.matching("put_Bounds"), [])

    def test_configured_window_with_its_icon_answers_while_moved_and_resized(self):
        client = self.hosted()
        code, facts = client.probe(900, 600)
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["responsive"], "1")
        # Wine hands the class's icons to X; the window manager shows them.
        icon = self.display.run("xprop", "-id", self.display.window(), "_NET_WM_ICON")
        self.assertIn("_NET_WM_ICON(CARDINAL) =", icon.stdout)
        window = self.display.window()
        self.display.run("xdotool", "windowmove", window, "40", "30")
        self.display.run("xdotool", "windowsize", window, "700", "500")
        self.display.until(lambda: client.probe()[1].get("size") not in (None, "900 600"),
                           "the window to take its new size")
        code, facts = client.probe()
        self.assertEqual(facts["responsive"], "1")
        self.assertEqual(facts["windows"], "1")
        self.assertEqual(client.close(), 0)

    def test_without_config_ini_logs_code_6(self):
        client = self.hosted(None)
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["size"], "1226 720")
        self.assertEqual(client.close(), 0)
        self.assertEqual(client.stdout().replace("\r\n", "\n"), LOG_6 + "\n")

    def test_bad_line_logs_its_code_and_keeps_the_defaults(self):
        client = self.hosted(b"[window]\r\nwin_width=800\r\nno equals sign\r\n")
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual(facts["size"], "1226 720")
        self.assertIn(LOG_5, client.stdout())
        self.assertEqual(client.close(), 0)

    # ---- The page's own controls ------------------------------------------------------

    def assert_left_before_closed(self, client, since=0):
        """The view left for about:blank, and its leaving completed, before Close."""
        names = client.names()
        leave = client.index("Navigate about:blank", since)
        self.assertNotEqual(leave, -1, names)
        started = client.index("raise NavigationStarting id=", leave)
        self.assertNotEqual(started, -1, names)
        self.assertTrue(names[started].endswith(" about:blank handlers=1"), names[started])
        completed = client.index("raise NavigationCompleted id=", started)
        self.assertNotEqual(completed, -1, names)
        self.assertIn(" success=1 ", names[completed])
        self.assertLess(completed, client.index("Close", leave))

    def test_closing_lets_the_page_leave_before_the_window_goes(self):
        for how in ("close button", "alt+F4"):
            with self.subTest(how):
                client = self.hosted()
                client.until_called("raise NavigationCompleted id=1 success=1")
                client.ask_to_close(how)
                self.assertEqual(client.exit_code(), 0)
                self.assert_left_before_closed(client)

    def test_staying_keeps_the_window_and_the_next_close_leaves(self):
        client = self.hosted(beforeunload="stay-once")
        client.until_called("raise NavigationCompleted id=1 success=1")
        client.ask_to_close("close button")
        client.until_called("raise NavigationCompleted id=2 success=0 status=14")
        code, facts = client.probe()
        self.assertEqual(code, 0, facts)
        self.assertEqual((facts["responsive"], facts["windows"]), ("1", "1"))
        self.assertEqual(client.matching("raise NavigationStarting id=2"), [])
        self.assertEqual(client.matching("Close"), [])
        stayed = len(client.names())
        self.assertEqual(client.close(), 0)
        self.assert_left_before_closed(client, stayed)

    def test_a_page_that_never_answers_does_not_hold_the_close(self):
        client = self.hosted(beforeunload="no-answer")
        client.until_called("raise NavigationCompleted id=1 success=1")
        asked = time.monotonic()
        client.ask_to_close("close button")
        self.assertEqual(client.exit_code(), 0)
        self.assertLess(time.monotonic() - asked, 15, "the close waited past its bound")
        self.assertIn("beforeunload does not answer navigation 2", client.names())
        self.assertEqual(client.matching("raise NavigationCompleted id=2"), [])
        self.assertIn("Close", client.names())

    def test_window_close_of_the_page_ends_the_client_with_0(self):
        client = self.hosted()
        client.until_called("raise NavigationCompleted id=1 success=1")
        client.ask_page("window-close")
        self.assertEqual(client.exit_code(), 0)
        asked = client.index("raise WindowCloseRequested handlers=1")
        self.assertNotEqual(asked, -1, client.names())
        self.assert_left_before_closed(client, asked)

    def window_facts(self, client, wanted, what):
        """The probe's facts once `wanted(facts)` holds."""
        found = {}

        def holds():
            code, facts = client.probe()
            found.update(facts)
            return code == 0 and wanted(facts)
        self.display.until(holds, what)
        return found

    def test_full_screen_covers_the_monitor_without_frame_and_comes_back(self):
        client = self.hosted()
        window = self.display.window()
        self.display.run("xdotool", "windowmove", window, "60", "50")
        moved = self.window_facts(client, lambda f: f["rect"].split()[:2] != ["0", "0"],
                                  "the window to move")
        before = self.client_bounds(client)
        self.assertEqual(moved["frame"], "1")

        client.ask_page("full-screen-on")
        full = self.window_facts(
            client, lambda f: f["rect"] == f["monitor"] and f["frame"] == "0",
            "the window to cover its monitor without frame")
        left, top, right, bottom = map(int, full["monitor"].split())
        client.until_called("put_Bounds 0,0,%d,%d" % (right - left, bottom - top))
        self.assertIn("get_ContainsFullScreenElement -> 1", client.names())

        since = len(client.names())
        client.ask_page("full-screen-off")
        back = self.window_facts(
            client, lambda f: f["rect"] == moved["rect"] and f["frame"] == "1",
            "the window's size, place and frame back")
        self.assertEqual(back["size"], moved["size"])
        self.assertEqual(self.client_bounds(client), before)
        self.display.until(lambda: client.index(before, since) != -1, "the bounds back")
        self.assertEqual(client.close(), 0)

    def test_the_colour_the_page_reports_paints_the_browser_and_the_window_until_a_new_page(self):
        client = self.hosted()
        client.until_called("raise NavigationCompleted id=1 success=1")
        client.ask_page("post-colour")
        client.until_called("window background")
        posted = client.index("raise WebMessageReceived handlers=1")
        self.assertNotEqual(posted, -1, client.names())
        self.assertEqual(client.names()[posted + 1:posted + 3], [
            "put_DefaultBackgroundColor 255,32,48,64", "window background 32,48,64"])
        # The next document has no colour yet: WebView2's white and the class's own brush
        # (COLOR_WINDOW) come back.
        client.ask_page("post-no-colour")
        client.until_called("window background system colour")
        reset = client.index("raise WebMessageReceived handlers=1", posted + 1)
        self.assertNotEqual(reset, -1, client.names())
        self.assertEqual(client.names()[reset + 1:reset + 3], [
            "put_DefaultBackgroundColor 255,255,255,255", "window background system colour 5"])
        self.assertEqual(client.close(), 0)


if __name__ == "__main__":
    # Arguments after the five name tests to run, as unittest takes them.
    unittest.main(argv=sys.argv[:1] + sys.argv[6:], verbosity=2)
