# Windows programs under Wine on the run's X display (scripts/build-windows.sh starts it
# with openbox before Wine): the display, and the client started in a folder and closed.
import os
import subprocess
import tempfile
import time

WAIT = 60  # seconds for anything the client or Wine does; a slow machine still makes it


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


def probe_window(display, wine, probe, *size):
    """Runs window_probe on the window "Quelvane" of class "DesktopApp", waiting for the
    outer size when one is given; returns its exit code and the facts it printed."""
    result = display.run(wine, probe, "DesktopApp", "Quelvane", str(WAIT * 1000),
                         *map(str, size))
    facts = dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)
    return result.returncode, facts


def read_message_box(display, wine, probe, title="Quelvane"):
    """Waits for a message box of that title, reads it and presses OK: {"text", "owner"},
    the text's line ends as "\\n"; None when none came."""
    result = display.run(wine, probe, "--message-box", title, str(WAIT * 1000))
    if result.returncode != 0:
        return None
    return dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)


def windows_path(path):
    """The path of a file of this machine as a Windows program under Wine names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Client:
    """An executable started under Wine in the given folder, its standard output kept
    outside that folder. `env` adds to the environment; `argv` is what Wine starts
    instead of the executable alone."""

    def __init__(self, display, wine, exe, folder, env=None, argv=None):
        self.display = display
        self.output = tempfile.TemporaryFile()
        environment = dict(display.env, **(env or {}))
        self.process = subprocess.Popen([wine] + (argv or [exe]), cwd=folder, env=environment,
                                        stdout=self.output, stderr=subprocess.DEVNULL)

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
